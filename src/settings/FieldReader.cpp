/*
 * Turns typed text into numbers in two ways: a lenient read that takes the leading digits and
 * cannot fail, and strict parsers that accept the entire trimmed text or nothing. FieldReader runs
 * the strict ones over a form's fields and remembers the first failure, after which its calls
 * return 0 without parsing. A caller therefore reads the fields in the order errors should be
 * reported, and checks Error() before using the values.
 */
#include "settings/FieldReader.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace kestal {

namespace {

std::string_view Trimmed(std::string_view text) {
    constexpr std::string_view blanks = " \t\r\n\f\v";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// from_chars takes a minus sign but no plus sign.
std::string_view WithoutPlus(std::string_view text) {
    // A second sign keeps the plus in place, so that from_chars refuses "+-5" rather than reading
    // it as -5.
    if (text.size() > 1 && text.front() == '+' && text[1] != '-' && text[1] != '+') text.remove_prefix(1);
    return text;
}

}  // namespace

std::int32_t LeadingInteger(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // One above the int32 maximum, which is the magnitude of the minimum. Capping at each digit
    // keeps the int64 sum from overflowing however long the text is: "99999999999" ends as
    // 2147483647, and with a minus sign as -2147483648.
    constexpr std::int64_t limit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    std::int64_t value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
        value = std::min(limit, value * 10 + (text[i] - '0'));
    value = negative ? -value : std::min(value, limit - 1);
    return static_cast<std::int32_t>(value);
}

std::string IntegerRangeMessage(int low, int high) {
    return "Please enter an integer between " + std::to_string(low) + " and " + std::to_string(high) + ".";
}

std::string OneByteRangeMessage(int low, int high) {
    return "This value is kept in one byte. " + IntegerRangeMessage(low, high);
}

std::optional<int> ParseInteger(std::string_view text) {
    text = WithoutPlus(Trimmed(text));
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Digits followed by anything else, as in "12 34", leave end short of the text's end; a value
    // beyond int is an error too.
    if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<double> ParseNumber(std::string_view text) {
    text = WithoutPlus(Trimmed(text));
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars also reads "inf" and "nan", which the finite test refuses.
    if (text.empty() || error != std::errc{} || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

void FieldReader::Fail(int field, std::string message) {
    if (!error_) error_ = FieldError{field, std::move(message)};
}

int FieldReader::Integer(int field, std::string_view text) {
    if (error_) return 0;
    const auto value = ParseInteger(text);
    if (!value) Fail(field, std::string(EnterIntegerMessage));
    return value.value_or(0);
}

int FieldReader::Integer(int field, std::string_view text, int low, int high) {
    const int value = Integer(field, text);
    // After a failed parse the value is a placeholder 0 that must not be tested against the range.
    if (error_) return 0;
    if (value < low || value > high) Fail(field, IntegerRangeMessage(low, high));
    return error_ ? 0 : value;
}

double FieldReader::Number(int field, std::string_view text) {
    if (error_) return 0;
    const auto value = ParseNumber(text);
    if (!value) Fail(field, std::string(EnterNumberMessage));
    return value.value_or(0);
}

int FieldReader::Byte(int field, int value, int low) {
    if (error_) return 0;
    if (value < low || value > 255) Fail(field, OneByteRangeMessage(low, 255));
    return error_ ? 0 : value;
}

}  // namespace kestal

#include "settings/FieldReader.h"

#include <charconv>
#include <cmath>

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
    if (text.size() > 1 && text.front() == '+' && text[1] != '-' && text[1] != '+') text.remove_prefix(1);
    return text;
}

}  // namespace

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
    if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<double> ParseNumber(std::string_view text) {
    text = WithoutPlus(Trimmed(text));
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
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

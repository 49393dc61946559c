/*
 * Translates between a typed module list and an array of 0/1 flags, one per module, and sets the
 * switches of the first filter. ParseModuleList reads the text one character at a time and hands
 * numbers to Select, which trims them to 1 up to MaxModules. FormatModuleList writes the flags
 * back as a list that parses to the same selection.
 */
#include "log/LogWindowRules.h"

#include <algorithm>

namespace kestal {

namespace {

void Select(std::int32_t (&selected)[MaxModules], long first, long last) {
    for (long m = std::max(first, 1L); m <= std::min(last, long{MaxModules}); ++m) selected[m - 1] = 1;
}

// Beyond every module: as a single number or a range's start it selects nothing.
constexpr long NoModule = 1'000'000;

// A token of digits as a module number, leading zeros and all; an empty one selects nothing.
long TokenNumber(const std::string& token) {
    const std::size_t first = token.find_first_not_of('0');
    if (token.empty()) return NoModule;
    if (first == std::string::npos) return 0;
    // At most six digits reach stol, so it cannot overflow, and the largest, 999999, stays below
    // NoModule.
    if (token.size() - first > 6) return NoModule;
    return std::stol(token.substr(first));
}

}  // namespace

bool ParseModuleList(std::string_view text, std::int32_t (&moduleSelected)[MaxModules]) {
    std::fill(std::begin(moduleSelected), std::end(moduleSelected), 0);
    std::string token;
    bool range = false;
    long rangeStart = 0;
    for (const char c : text) {
        if (c >= '0' && c <= '9') {
            token += c;
            continue;
        }
        if (c != ',' && c != '-') return false;
        // A range's start is selected at once and the next number closes it: "5-" leaves 5, "9-6"
        // leaves 9, and "1-3-5" is the range 1-3 and then 5.
        if (range) {
            if (!token.empty())
                Select(moduleSelected, rangeStart, TokenNumber(token));  // an empty end: nothing
            range = false;
        } else {
            range = c == '-';
            rangeStart = TokenNumber(token);
            Select(moduleSelected, rangeStart, rangeStart);
        }
        token.clear();
    }
    // The last number has no separator after it, so it is taken here.
    if (!token.empty()) {
        const long n = TokenNumber(token);
        Select(moduleSelected, range ? rangeStart : n, n);
    }
    return true;
}

std::string FormatModuleList(const std::int32_t (&moduleSelected)[MaxModules]) {
    std::string text;
    for (int m = 0; m < MaxModules;) {
        if (!moduleSelected[m]) {
            ++m;
            continue;
        }
        int last = m;
        while (last + 1 < MaxModules && moduleSelected[last + 1]) ++last;
        if (!text.empty()) text += ',';
        text += std::to_string(m + 1);
        // A run of two is also written as a range: 1, 2 and 7 give "1-2,7".
        if (last > m) text += '-' + std::to_string(last + 1);
        m = last + 1;
    }
    return text;
}

void ForceFirstOpenFilter(LogFilter& f) {
    f.useConditions = 1;
    f.fromOn = 1;
    f.toOn = 0;
    f.minDurationOn = 1;
    f.frequencyOn = 0;
    f.typeOn = 0;
    f.selectedModulesOn = 0;
}

std::uint8_t StoredColumnWidth(int pixels) {
    return static_cast<std::uint8_t>(std::clamp(pixels, 0, 255));
}

}  // namespace kestal

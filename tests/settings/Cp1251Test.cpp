/*
 * Checks the conversion between CP1251 and UTF-8 both ways: single bytes, known names, and text
 * that must be refused.
 */
#include "settings/Cp1251.h"

#include <gtest/gtest.h>

namespace kestal {
namespace {

TEST(Cp1251, EveryByteRoundTripsThroughUtf8) {
    for (int b = 1; b < 256; ++b) {
        if (b == 0x98) continue;  // the one byte without a character
        const std::string byte(1, static_cast<char>(b));
        EXPECT_EQ(Utf8ToCp1251(Cp1251ToUtf8(byte)), byte) << "byte " << b;
    }
    // 0x98 becomes U+FFFD, the replacement character, so it cannot make the round trip.
    EXPECT_EQ(Cp1251ToUtf8("\x98"), "\xEF\xBF\xBD");
}

TEST(Cp1251, CyrillicNamesAndTheirBytes) {
    struct Case {
        const char* utf8;
        const char* bytes;
    };
    const Case cases[] = {
        {"North", "North"},
        {"\xD0\xA1\xD0\xB5\xD0\xB2\xD0\xB5\xD1\x80", "\xD1\xE5\xE2\xE5\xF0"},  // Север
        {"\xD0\x81\xD1\x91", "\xA8\xB8"},                                      // Ёё
        {"\xE2\x84\x96 7", "\xB9 7"},                                          // № 7
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Cp1251ToUtf8(c.bytes), c.utf8);
        EXPECT_EQ(Utf8ToCp1251(c.utf8), std::string(c.bytes));
    }
}

TEST(Cp1251, RefusesWhatHasNoByteOrIsNotUtf8) {
    // The first three are valid UTF-8 for characters CP1251 lacks. The rest are malformed: a lead
    // byte alone, a byte UTF-8 does not use, and a stray continuation byte.
    for (const char* text : {"\xE4\xB8\xAD", "\xC3\xA9", "\xF0\x9F\x93\xA1", "\xD0", "\xFF", "a\x80"})
        EXPECT_FALSE(Utf8ToCp1251(text).has_value()) << text;
}

}  // namespace
}  // namespace kestal

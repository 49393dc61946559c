// Text from outside on a terminal: nothing in it may act on the terminal, and nothing is lost
// from sight but what the length says.
#include "text/TerminalText.h"

#include <gtest/gtest.h>

#include <string>

namespace kestal {
namespace {

struct Shown {
    std::string in;
    std::string out;
};

TEST(TerminalText, ControlsAndBrokenUtf8AreShownEscapedTheRestAsItIs) {
    const Shown cases[] = {
        {"protocol.dat", "protocol.dat"},
        {"Модуль 3 — склад", "Модуль 3 — склад"},
        {"\x1b]0;owned\x07\x1b[2J", "\\e]0;owned\\x07\\e[2J"},
        {"a\tb\r\nc", "a\\tb\\r\\nc"},
        {std::string("n\0l", 3), "n\\x00l"},
        {"del\x7f", "del\\x7F"},
        {"csi\xc2\x9b"
         "31m",
         "csi\\u009B31m"},  // C1 CSI in UTF-8
        {"\xe2\x80\xae"
         "txt.exe",
         "\\u202Etxt.exe"},  // right-to-left override
        {"\xff\xfe", "\\xFF\\xFE"},
        {"\x80", "\\x80"},                             // a continuation byte alone
        {"\xc0\xaf", "\\xC0\\xAF"},                    // overlong '/'
        {"\xed\xa0\x80", "\\xED\\xA0\\x80"},           // a surrogate
        {"\xf4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},  // beyond U+10FFFF
        {"cut \xe2\x82", "cut \\xE2\\x82"},            // a sequence cut short
        {"\xf0\x9f\x93\xbb", "\xf0\x9f\x93\xbb"},      // four bytes, valid
        {"C:\\logs\\x1b", "C:\\logs\\x1b"},            // a backslash stays
    };
    for (const Shown& c : cases) {
        EXPECT_EQ(TerminalText(c.in), c.out) << c.out;
        EXPECT_EQ(TerminalText(TerminalText(c.in)), c.out) << "escaped twice: " << c.out;
    }
}

TEST(TerminalText, ALongValueIsCutAtACharacterWithItsLength) {
    const Shown cases[] = {
        {std::string(300, 'a'), std::string(10, 'a') + "... (300 bytes)"},
        {"ЖЖЖ", "Ж... (6 bytes)"},         // 3 bytes hold one letter and a half
        {"\x1b\x1b", "\\e... (2 bytes)"},  // nor is an escape split
        {"exactly10!", "exactly10!"},
    };
    const std::size_t limits[] = {10, 3, 3, 10};
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(TerminalText(cases[i].in, limits[i]), cases[i].out) << i;
}

}  // namespace
}  // namespace kestal

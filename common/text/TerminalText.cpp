/*
 * Makes text fit for a terminal by walking it one unit at a time. Each step decodes a UTF-8
 * sequence, decides whether it may appear as it is, and otherwise forms an escape. The unit's size
 * is checked against the limit before it is appended, so a cut never splits a character or an
 * escape.
 */
#include "text/TerminalText.h"

#include <cstdint>
#include <cstdio>

namespace kestal {

namespace {

// Length of the valid UTF-8 sequence at the start of s, 0 when there is none.
std::size_t Utf8Length(std::string_view s, char32_t& code) {
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    // Reads the first byte unchecked, so s must not be empty; TerminalText calls only while bytes
    // remain.
    const unsigned char lead = b(0);
    if (lead < 0x80) {
        code = lead;
        return 1;
    }
    std::size_t n;
    unsigned char low = 0x80, high = 0xBF;  // the second byte's range
    if (lead >= 0xC2 && lead <= 0xDF) {
        n = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        n = 3;
        if (lead == 0xE0) low = 0xA0;   // no overlong forms
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        n = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;  // nothing beyond U+10FFFF
    } else {
        return 0;
    }
    // The size is tested first, so a sequence cut off at the end of the text is refused without
    // reading past it.
    if (s.size() < n || b(1) < low || b(1) > high) return 0;
    // Keeps the lead byte's payload bits: five for n = 2, four for 3, three for 4. C3 A9 gives 3,
    // then 3 << 6 | 0x29 = 0xE9.
    code = lead & (0xFF >> (n + 1));
    for (std::size_t i = 1; i < n; ++i) {
        if ((b(i) & 0xC0) != 0x80) return 0;
        code = code << 6 | (b(i) & 0x3F);
    }
    return n;
}

bool Shown(char32_t c) {
    if (c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F)) return false;
    return !((c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069));
}

std::string Escaped(char32_t c) {
    switch (c) {
        case '\t':
            return "\\t";
        case '\n':
            return "\\n";
        case '\r':
            return "\\r";
        case 0x1B:
            return "\\e";
        default:
            break;
    }
    // Only codes that Shown refuses come here, the highest being 0x2069, so four hex digits are
    // enough.
    char text[12];
    if (c < 0x80)
        std::snprintf(text, sizeof text, "\\x%02X", static_cast<unsigned>(c));
    else
        std::snprintf(text, sizeof text, "\\u%04X", static_cast<unsigned>(c));
    return text;
}

}  // namespace

std::string TerminalText(std::string_view text, std::size_t limit) {
    std::string out;
    out.reserve(text.size() < limit ? text.size() : limit);
    std::size_t pos = 0;
    while (pos < text.size()) {
        char32_t code = 0;
        const std::size_t n = Utf8Length(text.substr(pos), code);
        std::string unit;
        if (n == 0) {
            char byte[8];
            std::snprintf(byte, sizeof byte, "\\x%02X", static_cast<unsigned char>(text[pos]));
            unit = byte;
        } else if (!Shown(code)) {
            unit = Escaped(code);
        }
        // An empty unit means the character is copied as it is. With a limit of 5, "abcd" and a
        // line feed stop before the two-byte escape, as 4 + 2 > 5, and the length note is added
        // beyond the limit.
        const std::size_t unitBytes = unit.empty() ? n : unit.size();
        if (limit != NoTextLimit && out.size() + unitBytes > limit) {
            out += "... (" + std::to_string(text.size()) + " bytes)";
            return out;
        }
        if (unit.empty())
            out.append(text.substr(pos, n));
        else
            out += unit;
        // After a bad byte only that byte is skipped, so a valid character right behind it is
        // still shown.
        pos += n == 0 ? 1 : n;
    }
    return out;
}

}  // namespace kestal

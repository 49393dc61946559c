/*
 * Converts text between Windows-1251 bytes and UTF-8, with a Unicode code point as the middle step
 * in both directions. Bytes to text cannot fail, while text to bytes gives up at the first
 * character that is malformed or has no byte. ASCII passes unchanged, the main Cyrillic run is
 * computed by offset, and one table, indexed one way and searched the other, covers the rest.
 */
#include "settings/Cp1251.h"

#include <array>
#include <cstdint>

namespace kestal {
namespace {

// Code points of the bytes 0x80..0xBF; 0xC0..0xFF are U+0410..U+044F in order. 0: no character.
constexpr std::array<char16_t, 64> HighHalf = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0000, 0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
};

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        // Three bytes reach U+FFFF, enough for the values passed in: table entries, U+0410..U+044F
        // and U+FFFD. U+20AC gives E2 82 AC.
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Decodes one UTF-8 character at text[i], advancing i; none on a malformed sequence.
std::optional<char32_t> NextCodePoint(std::string_view text, std::size_t& i) {
    const auto lead = static_cast<unsigned char>(text[i++]);
    if (lead < 0x80) return lead;
    // A continuation byte (0x80..0xBF) in the lead position gives -1 and is refused.
    int more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
    if (more < 0 || lead > 0xF4) return std::nullopt;
    // The mask keeps the lead's payload bits: 0x1F, 0x0F or 0x07 for one, two or three more bytes.
    // D0 96 gives 0x10, then 0x10 << 6 | 0x16 = U+0416.
    char32_t c = lead & (0x3F >> more);
    for (; more > 0; --more) {
        if (i >= text.size()) return std::nullopt;
        const auto next = static_cast<unsigned char>(text[i++]);
        if ((next & 0xC0) != 0x80) return std::nullopt;
        c = (c << 6) | (next & 0x3F);
    }
    return c;
}

std::optional<char> ByteOf(char32_t c) {
    if (c < 0x80) return static_cast<char>(c);
    // U+0416 lies 6 past U+0410 and becomes 0xC6.
    if (c >= 0x0410 && c <= 0x044F) return static_cast<char>(0xC0 + (c - 0x0410));
    for (std::size_t k = 0; k < HighHalf.size(); ++k)
        if (HighHalf[k] != 0 && HighHalf[k] == c) return static_cast<char>(0x80 + k);
    return std::nullopt;
}

}  // namespace

std::string Cp1251ToUtf8(std::string_view bytes) {
    std::string out;
    // Two bytes suit Cyrillic letters; a text with many three-byte signs just makes the string
    // grow.
    out.reserve(bytes.size() * 2);
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if (b < 0x80)
            out += ch;
        else if (b >= 0xC0)
            AppendUtf8(out, 0x0410 + (b - 0xC0));
        else
            AppendUtf8(out, HighHalf[b - 0x80] ? HighHalf[b - 0x80] : char32_t{0xFFFD});
    }
    return out;
}

std::optional<std::string> Utf8ToCp1251(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = NextCodePoint(text, i);
        // One bad character drops the whole text, so no partial result gets out. Empty text gives
        // an empty string, not none.
        if (!c) return std::nullopt;
        const auto byte = ByteOf(*c);
        if (!byte) return std::nullopt;
        out += *byte;
    }
    return out;
}

}  // namespace kestal

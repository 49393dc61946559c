// Command frames for the tests, written out byte by byte as the console sends them.
#pragma once

#include <array>
#include <cstdint>

namespace kestal::test {

// Designated initializers must follow the order of declaration, so reordering these fields breaks
// the callers. With the Range flag alarmFreq carries the upper bound and rangeLow the lower one.
struct OrderFields {
    int moduleCount = 2;
    std::uint8_t flags = 0;
    std::uint16_t start = 0;
    std::uint8_t span = 128;
    std::uint8_t gain = 0;
    std::uint8_t margin = 36;
    std::uint16_t alarmFreq = 0;
    std::uint8_t alarmModule = 0;
    std::uint16_t rangeLow = 0;
};

inline std::array<std::uint8_t, 13> MakeOrder(const OrderFields& f) {
    std::array<std::uint8_t, 13> b{};
    b[0] = static_cast<std::uint8_t>(f.moduleCount);
    b[1] = f.flags;
    b[2] = static_cast<std::uint8_t>(f.start);
    b[3] = static_cast<std::uint8_t>(f.start >> 8);
    b[4] = f.span;
    b[5] = f.gain;
    b[6] = f.margin;
    b[7] = static_cast<std::uint8_t>(f.alarmFreq);
    b[8] = static_cast<std::uint8_t>(f.alarmFreq >> 8);
    b[9] = f.alarmModule;
    b[10] = static_cast<std::uint8_t>(f.rangeLow);
    b[11] = static_cast<std::uint8_t>(f.rangeLow >> 8);
    unsigned sum = 0;
    // Byte 0 is left out, so the module count can change without a new checksum. The cast keeps
    // the sum modulo 256.
    for (int i = 1; i < 12; ++i) sum += b[i];
    b[12] = static_cast<std::uint8_t>(sum);
    return b;
}

// The initial frame: the module count, then twelve zero bytes.
inline std::array<std::uint8_t, 13> InitialOrder(int moduleCount) {
    std::array<std::uint8_t, 13> b{};
    // The other bytes sum to 0, so the zero in byte 12 is a valid checksum for any module count.
    b[0] = static_cast<std::uint8_t>(moduleCount);
    return b;
}

// Each flag is a single bit, so they can be joined with |.
constexpr std::uint8_t Detect = 0x01, Adapt = 0x02, NewAdapt = 0x04, Range = 0x08, Correction = 0x20,
                       Scan = 0x40, Params = 0x80;

}  // namespace kestal::test

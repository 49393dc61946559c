// The link as the base station sees it: the console's 13-byte orders in, 530-byte blocks out.
// Written from this side on purpose; nothing here comes from the console's own code.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kestal::sim {

constexpr std::size_t OrderSize = 13;
constexpr std::size_t BlockSize = 530;
constexpr std::size_t SweepPoints = 512;
constexpr int StationSlots = 32;

// Bits of order byte 1.
enum OrderBits : std::uint8_t {
    OrderDetect = 0x01,
    OrderAdapt = 0x02,
    OrderNewAdapt = 0x04,
    OrderRange = 0x08,
    OrderCorrection = 0x20,
    OrderScan = 0x40,
    OrderParams = 0x80,
};

// Where each value sits in a module's block.
namespace at {
constexpr std::size_t Index = 0;
constexpr std::size_t Dc = 1;
constexpr std::size_t Ac = 2;
constexpr std::size_t SignalType = 3;
constexpr std::size_t Width = 4;
constexpr std::size_t AlarmOff = 5;  // 2 bytes
constexpr std::size_t Counts = 7;
constexpr std::size_t Power = 8;
constexpr std::size_t Frequency = 9;  // 2 bytes
constexpr std::size_t Scanner = 11;
constexpr std::size_t Zero = 12;
constexpr std::size_t Fill = 13;   // 2 bytes
constexpr std::size_t Sweep = 15;  // SweepPoints bytes
constexpr std::size_t Kind = 527;  // 252/253 templates, otherwise the high byte of the sweep tag
constexpr std::size_t TagLow = 528;
constexpr std::size_t TableMarker = 16;  // 4 bytes, inside the sweep
constexpr std::size_t TableValues = 20;  // 36 × 2 bytes
}  // namespace at

constexpr std::uint8_t DynamicTemplateKind = 252;
constexpr std::uint8_t MainTemplateKind = 253;
constexpr std::uint32_t TableMarker = 0x67E318AC;
constexpr int TableValueCount = 36;
constexpr std::uint8_t EndBlockIndex = 0xFF;  // any index of 32 and up ends an answer
constexpr std::uint8_t PowerMains = 255;

// Sweep tags count 0..TagWrap-1, so that the tag's high byte never reads as a template kind.
constexpr int TagWrap = DynamicTemplateKind * 256;

// One order, decoded.
struct Order {
    int moduleCount = 0;
    std::uint8_t bits = 0;
    std::uint16_t sweepStart = 0;  // full frequency code
    std::uint8_t sweepSpan = 0;    // codes per point
    bool gainX4 = false;
    std::uint8_t receiverMargin = 0;  // quarter-dB
    std::uint16_t alarmFreq = 0;      // coarse; a range order's upper bound
    std::uint8_t alarmModule = 0;
    std::uint16_t rangeLow = 0;  // coarse
};

inline std::uint16_t Le16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

inline void PutLe16(std::uint8_t* p, unsigned v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

// False when the checksum (bytes 1..11 modulo 256, in byte 12) does not match.
inline bool DecodeOrder(const std::uint8_t* b, Order& order) {
    unsigned sum = 0;
    for (std::size_t i = 1; i < 12; ++i) sum += b[i];
    if ((sum & 0xFF) != b[12]) return false;
    order.moduleCount = b[0];
    order.bits = b[1];
    order.sweepStart = Le16(b + 2);
    order.sweepSpan = b[4];
    order.gainX4 = b[5] != 0;
    order.receiverMargin = b[6];
    order.alarmFreq = Le16(b + 7);
    order.alarmModule = b[9];
    order.rangeLow = Le16(b + 10);
    return true;
}

// Frequency arithmetic of the scanning receiver: 65536 codes over 70..1200 MHz, coarse = code / 32.
constexpr double BandLowMHz = 70.0;
constexpr double BandWidthMHz = 1130.0;
constexpr int CoarseSteps = 2048;

inline int MHzToCoarse(double mhz) {
    return static_cast<int>((mhz - BandLowMHz) * CoarseSteps / BandWidthMHz);
}
inline double CodeToMHz(long code) {
    return BandLowMHz + static_cast<double>(code) * BandWidthMHz / 65536.0;
}
// Level codes: dB = min(code, 190) × 50 / 190.
inline double LevelDb(int code) {
    return (code < 190 ? code : 190) * 50.0 / 190.0;
}

}  // namespace kestal::sim

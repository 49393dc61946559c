// The two messages on the base-station link, byte for byte.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kestal {

// Console to base station, 13 bytes.
struct CommandFrame {
    std::uint8_t moduleCount;       // not covered by the checksum
    std::uint8_t flags;             // CommandFlags
    std::uint8_t spectrumStart[2];  // full frequency code, little-endian
    std::uint8_t spectrumSpan;
    std::uint8_t spectrumGain;
    std::uint8_t receiverMargin;  // quarter-dB
    std::uint8_t alarmFreq[2];    // coarse frequency; in a range frame the upper bound
    std::uint8_t alarmModule;
    std::uint8_t rangeLow[2];  // range frame only
    std::uint8_t checksum;     // bytes 1..11 modulo 256
};
static_assert(sizeof(CommandFrame) == 13);
static_assert(offsetof(CommandFrame, flags) == 1);
static_assert(offsetof(CommandFrame, spectrumStart) == 2);
static_assert(offsetof(CommandFrame, spectrumSpan) == 4);
static_assert(offsetof(CommandFrame, spectrumGain) == 5);
static_assert(offsetof(CommandFrame, receiverMargin) == 6);
static_assert(offsetof(CommandFrame, alarmFreq) == 7);
static_assert(offsetof(CommandFrame, alarmModule) == 9);
static_assert(offsetof(CommandFrame, rangeLow) == 10);
static_assert(offsetof(CommandFrame, checksum) == 12);

enum CommandFlags : std::uint8_t {
    CMD_DETECT = 0x01,
    CMD_ADAPT = 0x02,
    CMD_NEW_ADAPT = 0x04,
    CMD_RANGE = 0x08,
    CMD_CORRECTION = 0x20,
    CMD_SCAN = 0x40,
    CMD_PARAMS = 0x80,
};

// Base station to console, 530 bytes per module, ended by a terminator block.
constexpr std::size_t ModuleReportSize = 530;
constexpr std::size_t SpectrumPoints = 512;

struct ModuleReport {
    std::uint8_t moduleIndex;  // 32 and up: the terminator block
    std::uint8_t levelDc;      // quarter-dB
    std::uint8_t levelAc;      // quarter-dB
    std::uint8_t signalType;
    std::uint8_t widthCode;  // 0.6 MHz units; non-zero: the scanning receiver found a signal
    std::uint8_t alarmOffFreq[2];
    std::uint8_t counts;        // two 4-bit counts
    std::uint8_t powerCode;     // 255 mains, else battery code
    std::uint8_t frequency[2];  // coarse frequency
    std::uint8_t levelScanner;
    std::uint8_t levelZero;
    std::uint8_t fillFraction[2];  // 65536 = 100 %
    std::uint8_t spectrum[SpectrumPoints];
    std::uint8_t kind;  // 252 dynamic template, 253 main template, else high byte of the tag
    std::uint8_t tagLow;
    std::uint8_t unused;
};
static_assert(sizeof(ModuleReport) == ModuleReportSize);
static_assert(offsetof(ModuleReport, alarmOffFreq) == 5);
static_assert(offsetof(ModuleReport, counts) == 7);
static_assert(offsetof(ModuleReport, powerCode) == 8);
static_assert(offsetof(ModuleReport, frequency) == 9);
static_assert(offsetof(ModuleReport, levelScanner) == 11);
static_assert(offsetof(ModuleReport, levelZero) == 12);
static_assert(offsetof(ModuleReport, fillFraction) == 13);
static_assert(offsetof(ModuleReport, spectrum) == 15);
static_assert(offsetof(ModuleReport, kind) == 527);
static_assert(offsetof(ModuleReport, tagLow) == 528);

constexpr std::uint8_t NoReportMarker = 100;
constexpr std::uint8_t TerminatorIndex = 32;  // a first byte of 32 or more ends the reports
constexpr std::uint8_t KindDynamicTemplate = 252;
constexpr std::uint8_t KindMainTemplate = 253;
constexpr std::uint8_t PowerMains = 255;

// A correction table travels inside the spectrum bytes of a report.
constexpr std::uint32_t CorrectionMarker = 0x67E318AC;
constexpr std::size_t CorrectionMarkerOffset = 16;
constexpr std::size_t CorrectionValuesOffset = 20;
constexpr int CorrectionValueCount = 36;
constexpr std::uint16_t CorrectionInvalidValue = 0xFFFF;

inline std::uint16_t Le16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline void PutLe16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

}  // namespace kestal

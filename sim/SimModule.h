// One simulated module: what it senses, what it has learned, and its 530-byte block.
#pragma once

#include <array>
#include <cstdint>

#include "sim/RadioModel.h"
#include "sim/Scenario.h"
#include "sim/StationWire.h"

namespace kestal::sim {

constexpr int MaxExcludedRanges = 16;
constexpr int MaxAlarmOffReports = 10;  // reports of one ended alarm frequency
constexpr int AlarmOffMemory = 16;

struct SweepRequest {
    std::uint16_t start = 0;  // full frequency code
    std::uint8_t span = 128;  // codes per point
    bool gainX4 = false;
    bool operator==(const SweepRequest&) const = default;
};

// What the station passes to every block of one answer.
struct BlockContext {
    Millis now = 0;
    bool detecting = false;
    std::uint8_t receiverMargin = 0;  // quarter-dB
    SweepRequest sweep;
    bool correction = false;  // the answer carries the correction tables
    int namedModule = -1;     // the alarm frequency the order named, and its module
    std::uint16_t namedFreq = 0;
    int adaptMs = 0;
};

struct SimSignal {
    bool on = false;
    double mhz = 0.0;
    std::uint16_t coarse = 0;
    int width = 0;
    int level = 0;
};

struct CoarseRange {
    std::uint16_t low = 0, high = 0;
};

struct SimModule {
    int index = 0;
    bool inAir = false;       // switched on and within reach
    bool registered = false;  // the station knows it (found at power-up or by a scan)
    Millis lostAt = 0;

    int raiseDc = 0, raiseAc = 0;  // quarter-dB above the background
    Ident ident = Ident::None;
    SimSignal signal;

    bool mains = true;
    int batteryCode = 0;
    Millis batterySince = 0;

    Millis learnedMs = 0;  // time spent in Adaptation since the last new adaptation

    std::array<CoarseRange, MaxExcludedRanges> ranges{};
    int rangeCount = 0;

    std::uint16_t reportedFreq = 0;  // what the scanning receiver reported in the last block
    std::uint16_t justEnded = 0;     // an alarm frequency that ended and is not yet reported
    struct OffReport {
        std::uint16_t freq = 0;
        int count = 0;
    };
    std::array<OffReport, AlarmOffMemory> offReports{};
    int offCursor = 0;

    int sweepTag = 0;
    int blocksSent = 0;

    bool Answers() const { return inAir && registered; }
    bool Excluded(std::uint16_t coarse) const;
    void AddRange(CoarseRange r);

    // 0..65535, 65536 = 100 %; rises during the adaptation and then stays exactly constant.
    std::uint16_t Fill(int adaptMs) const;
    int PowerCode(Millis now) const;

    // Writes the module's block for this answer and advances what a block advances.
    void WriteBlock(std::uint8_t* block, const BlockContext& ctx, Noise& noise);

  private:
    int TemplateLevel(long code, int adaptMs) const;
    bool ScannerFinds(const BlockContext& ctx) const;
    std::uint16_t AlarmOffFor(const BlockContext& ctx, std::uint16_t current);
    OffReport& OffReportOf(std::uint16_t freq);
    void WriteSweep(std::uint8_t* points, const BlockContext& ctx, Noise& noise) const;
    void WriteTemplate(std::uint8_t* points, const BlockContext& ctx, int extra) const;
};

}  // namespace kestal::sim

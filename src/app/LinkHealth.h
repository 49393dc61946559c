// The link's health at a glance: how fast the poll cycles come, how many modules answer, how
// long the link has been down, how often it was reopened, and which zones are not watched.
// Kept by the frame on the window thread from what timer 1 and timer 2 see. Times are
// milliseconds of a steady clock, but for the reopen's time of day (seconds since 1970).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "settings/SettingsBlock.h"

namespace kestal {

// One module as the health sees it at a tick of timer 2.
struct ModuleWatch {
    bool inService = false;  // within the module count and not taken offline
    bool hidden = false;     // its panel was hidden by Escape: no passes, its zone is not watched
    std::int32_t missedReports = 0;
};

struct LinkHealthReport {
    bool opened = false;            // the device was opened at least once
    bool up = false;                // polling
    double cyclesPerSecond = -1.0;  // over the last minute, or since the link came up; -1: no cycle ended yet
    int answering = 0;              // modules in service that answered in the last cycle
    int inService = 0;
    int notWatched = 0;
    std::int64_t downSeconds = 0;  // while down
    // Seconds since a poll cycle last completed (or since the first open), once that is longer
    // than two cycle times; 0 otherwise.
    std::int64_t stalledSeconds = 0;
    int reopens = 0;                // opens after the first
    std::int64_t lastReopenAt = 0;  // 0: none yet
    std::uint32_t badBlocks = 0;    // blocks of a bad length, cycles without a terminator
};

// Whether what the operator must know changed: the link opened, up or down, stalled or not, the
// modules answering, in service or not watched, a reopen, a bad block. Not the rate or the
// seconds counting on.
bool LinkHealthChanged(const LinkHealthReport& before, const LinkHealthReport& now);

// "Link: opening" before the first open, "Link: 2.0 cycles/s, 32/32 modules, last reopen
// 14:02:11", "Link: 18.7 s/cycle, 32/32 modules" below a cycle a second, "Link: up, 2/2
// modules" until its first cycle has ended, "Link: up, no cycle completed for 9 s" while the
// station is silent, or "Link: down for 8 s — reopening".
std::string LinkHealthLine(const LinkHealthReport& report);
// The tooltip of a late module's panel; empty while it answers.
std::string LateReportText(std::int64_t ageSeconds);

class LinkHealth {
  public:
    static constexpr int WindowSeconds = 60;
    // Before a cycle time is known, the first cycle is expected this long after the open, and
    // the time its answer takes on the line.
    static constexpr std::int64_t FirstCycleMs = 5000;

    // Timer 1: the link state as the frame observes it, with the worker's cycle count so far.
    void OnLinkState(std::int32_t state, std::uint64_t cycles, std::int64_t nowMs, std::int64_t wallSeconds);
    // Timer 2, once a second: the worker's counts so far and the modules.
    LinkHealthReport Sample(std::uint64_t cycles, std::uint32_t badBlocks,
                            std::span<const ModuleWatch> modules, std::int64_t nowMs);
    // Whole seconds since the module's last report as of the last sample; -1 before its first.
    std::int64_t ReportAge(int module, std::int64_t nowMs) const;

  private:
    struct CycleSample {
        std::int64_t at;
        std::uint64_t cycles;
    };

    void Record(std::uint64_t cycles, std::int64_t nowMs);
    void NoteCycles(std::uint64_t cycles, std::int64_t nowMs, double cyclesPerSecond);
    // Until a cycle time is known the first cycle may take FirstCycleMs and its answer's time
    // on a 9600-baud line (18 s for 32 modules); then two cycle times.
    std::int64_t StalledSeconds(std::int64_t nowMs, int modules) const;
    // Cycles a second between the first and the last end of a cycle within the window, so that a
    // slow line's few cycles are not measured against the window's edges; from the window's
    // start when it holds one end only.
    double WindowRate(std::uint64_t cycles, std::int64_t nowMs) const;

    bool up_ = false;
    bool seen_ = false;  // any state observed yet
    std::int64_t downSinceMs_ = 0;
    int opens_ = 0;
    std::uint64_t upCycles_ = 0;  // the worker's count when the link came up
    std::int64_t lastReopenAt_ = 0;
    // The last completed cycle as the samples saw it, kept across reopens: a station that
    // accepts the open but never answers is still silent.
    std::uint64_t lastCycles_ = 0;
    std::int64_t lastCycleMs_ = 0;  // the first sample that saw the count reached, or the first open
    std::int64_t cycleMs_ = 0;      // the usual cycle time; 0 until a rate was measured
    std::array<CycleSample, WindowSeconds + 1> samples_{};  // a ring, oldest at next_ once full
    int sampleCount_ = 0;
    int next_ = 0;
    std::array<std::int64_t, MaxModules> lastReportMs_{};
    std::array<bool, MaxModules> reported_{};
};

}  // namespace kestal

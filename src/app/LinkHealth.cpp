/*
 * Turns the link states and cycle counts seen by two timers into a health report and its text.
 * OnLinkState follows opens, losses and recoveries; Sample adds the current count to a ring of
 * samples, derives the rate from it, counts the modules and then judges whether the station has
 * fallen silent. The ring restarts whenever the link comes up, while the time of the last
 * completed cycle survives reopens. Both entry points share this state without locks, so they
 * belong on one thread, with times from the same steady clock.
 */
#include "app/LinkHealth.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "link/LinkState.h"

namespace kestal {

namespace {

constexpr std::int64_t LateAfterSeconds = 2;

// An answer's time on the line at the 9600 baud, 8N1, the driver opens the chip with: a lead
// byte, a block per module and the end block, 18.2 s for 32 modules.
std::int64_t AnswerLineMs(int modules) {
    // 8N1 puts ten bits on the line for each byte, hence 960 bytes a second. One module gives 1 +
    // 2 * 530 = 1061 bytes, or 1105 ms.
    constexpr std::int64_t BlockBytes = 530, BytesPerSecond = 960;
    return (1 + (modules + 1) * BlockBytes) * 1000 / BytesPerSecond;
}

std::string LocalClock(std::int64_t at) {
    const std::time_t t = static_cast<std::time_t>(at);
    std::tm local{};
    localtime_r(&t, &local);
    char text[16];
    std::strftime(text, sizeof text, "%H:%M:%S", &local);
    return text;
}

}  // namespace

bool LinkHealthChanged(const LinkHealthReport& a, const LinkHealthReport& b) {
    return a.opened != b.opened || a.up != b.up || (a.stalledSeconds != 0) != (b.stalledSeconds != 0) ||
           a.answering != b.answering || a.inService != b.inService || a.notWatched != b.notWatched ||
           a.reopens != b.reopens || a.badBlocks != b.badBlocks;
}

std::string LinkHealthLine(const LinkHealthReport& r) {
    char text[160];
    if (!r.opened) {
        if (r.downSeconds == 0) return "Link: opening";
        std::snprintf(text, sizeof text, "Link: opening for %lld s", static_cast<long long>(r.downSeconds));
        return text;
    }
    if (!r.up) {
        std::snprintf(text, sizeof text, "Link: down for %lld s \xE2\x80\x94 reopening",
                      static_cast<long long>(r.downSeconds));
        std::string line = text;
        // The station fell silent before this loss: the reopens in between brought no cycle.
        if (r.stalledSeconds > r.downSeconds)
            line += ", no cycle completed for " + std::to_string(r.stalledSeconds) + " s";
        return line;
    }
    // A stall is tested first because the window can still hold a rate from before the silence.
    // Below one cycle a second the rate is inverted: 0.05 reads as 20.0 s/cycle. A rate of exactly
    // 0 must not be divided by and falls to the last branch.
    if (r.stalledSeconds != 0)
        std::snprintf(text, sizeof text, "Link: up, no cycle completed for %lld s",
                      static_cast<long long>(r.stalledSeconds));
    else if (r.cyclesPerSecond < 0)
        std::snprintf(text, sizeof text, "Link: up, %d/%d modules", r.answering, r.inService);
    else if (r.cyclesPerSecond > 0 &&
             r.cyclesPerSecond < 1)  // a slow line: 18.7 s for 32 modules at 9600 baud
        std::snprintf(text, sizeof text, "Link: %.1f s/cycle, %d/%d modules", 1.0 / r.cyclesPerSecond,
                      r.answering, r.inService);
    else
        std::snprintf(text, sizeof text, "Link: %.1f cycles/s, %d/%d modules", r.cyclesPerSecond, r.answering,
                      r.inService);
    std::string line = text;
    if (r.lastReopenAt != 0) line += ", last reopen " + LocalClock(r.lastReopenAt);
    if (r.badBlocks != 0) line += ", bad blocks: " + std::to_string(r.badBlocks);
    if (r.notWatched != 0) line += ", not watched: " + std::to_string(r.notWatched);
    return line;
}

std::string LateReportText(std::int64_t ageSeconds) {
    // The -1 that ReportAge gives before a first report also ends here, with no text.
    if (ageSeconds < LateAfterSeconds) return {};
    return "Last report " + std::to_string(ageSeconds) + " s ago";
}

void LinkHealth::Record(std::uint64_t cycles, std::int64_t nowMs) {
    samples_[next_] = {nowMs, cycles};
    next_ = (next_ + 1) % static_cast<int>(samples_.size());
    sampleCount_ = std::min(sampleCount_ + 1, static_cast<int>(samples_.size()));
}

double LinkHealth::WindowRate(std::uint64_t cycles, std::int64_t nowMs) const {
    const int size = static_cast<int>(samples_.size());
    // Until the ring is full its oldest sample is at index 0, since OnLinkState resets both
    // counters; after that it is the one the next Record overwrites.
    const int oldest = sampleCount_ < size ? 0 : next_;
    auto at = [&](int i) -> const CycleSample& { return samples_[(oldest + i) % size]; };
    const CycleSample& first = at(0);
    // The counts are unsigned, so a count that has gone backwards would wrap to a huge difference
    // below.
    if (cycles < first.cycles) return -1.0;
    // The first and the last end of a cycle seen in the window, each to within a sample.
    int firstEnd = -1, lastEnd = -1;
    // With counts 5, 5, 6, 6, 7, 7 taken a second apart, firstEnd is 2 and lastEnd is 4: one cycle
    // in 2 s, a rate of 0.5. Measuring from edge to edge would give 2 in 5 s.
    for (int i = 1; i < sampleCount_; ++i) {
        if (firstEnd < 0 && at(i).cycles > first.cycles) firstEnd = i;
        if (lastEnd < 0 && at(i).cycles == cycles) lastEnd = i;
    }
    if (firstEnd >= 0 && lastEnd > firstEnd && cycles > at(firstEnd).cycles)
        return static_cast<double>(cycles - at(firstEnd).cycles) * 1000.0 /
               static_cast<double>(at(lastEnd).at - at(firstEnd).at);
    if (lastEnd > 0) {  // one end only: since the window began (the link came up, or a minute ago)
        return static_cast<double>(cycles - first.cycles) * 1000.0 /
               static_cast<double>(at(lastEnd).at - first.at);
    }
    return nowMs - first.at < 1000 ? -1.0 : 0.0;  // no cycle has ended for a minute
}

void LinkHealth::OnLinkState(std::int32_t state, std::uint64_t cycles, std::int64_t nowMs,
                             std::int64_t wallSeconds) {
    const bool up = state == LinkPolling;
    const bool opened = state == LinkOpened || (up && opens_ == 0);  // a first open seen only as polling
    if (opened && opens_ == 0) lastCycleMs_ = nowMs;                 // the first cycle is awaited from here
    // Only an open seen while the link is not up counts. The post-increment lets the first one
    // pass without a reopen time.
    if (opened && !up_ && opens_++ > 0) lastReopenAt_ = wallSeconds;
    // Going from closed to opened is still down, so downSinceMs_ keeps the start of the outage.
    // seen_ lets the very first state through even though up_ already reads false.
    if (seen_ && up == up_) return;
    seen_ = true;
    up_ = up;
    if (up) {
        sampleCount_ = next_ = 0;  // the rate counts from here
        upCycles_ = cycles;
        Record(cycles, nowMs);
    } else {
        downSinceMs_ = nowMs;
    }
}

void LinkHealth::NoteCycles(std::uint64_t cycles, std::int64_t nowMs, double cyclesPerSecond) {
    // An unchanged count leaves lastCycleMs_ alone, which is how silence grows. A rate of 0 or -1
    // keeps the cycle time measured earlier.
    if (cycles == lastCycles_) return;
    lastCycles_ = cycles;
    lastCycleMs_ = nowMs;
    if (cyclesPerSecond > 0) cycleMs_ = static_cast<std::int64_t>(1000.0 / cyclesPerSecond);
}

std::int64_t LinkHealth::StalledSeconds(std::int64_t nowMs, int modules) const {
    if (opens_ == 0) return 0;
    const std::int64_t silentMs = nowMs - lastCycleMs_;
    // With a 2 s cycle, 4 s of silence are allowed; before any rate is known, 32 modules get 5000
    // + 18219 ms. Silence past the allowance but under a second still gives 0, as whole seconds
    // are returned.
    const std::int64_t allowedMs = cycleMs_ > 0 ? 2 * cycleMs_ : FirstCycleMs + AnswerLineMs(modules);
    return silentMs > allowedMs ? silentMs / 1000 : 0;
}

LinkHealthReport LinkHealth::Sample(std::uint64_t cycles, std::uint32_t badBlocks,
                                    std::span<const ModuleWatch> modules, std::int64_t nowMs) {
    // Without an observed state, down time is counted from this first sample.
    if (!seen_) OnLinkState(LinkClosed, cycles, nowMs, 0);
    // Recorded before the rate is computed, because WindowRate looks for the current count among
    // the samples.
    if (up_) Record(cycles, nowMs);

    LinkHealthReport r;
    r.opened = opens_ > 0;
    r.up = up_;
    r.downSeconds = up_ ? 0 : std::max<std::int64_t>(0, nowMs - downSinceMs_) / 1000;
    r.reopens = std::max(0, opens_ - 1);
    r.lastReopenAt = lastReopenAt_;
    r.badBlocks = badBlocks;
    if (up_ && sampleCount_ > 1 && cycles != upCycles_) r.cyclesPerSecond = WindowRate(cycles, nowMs);
    // Must precede StalledSeconds, so that a cycle completed since the last sample ends the stall
    // in this same report.
    NoteCycles(cycles, nowMs, r.cyclesPerSecond);
    const int n = std::min<int>(static_cast<int>(modules.size()), MaxModules);
    for (int i = 0; i < n; ++i) {
        const ModuleWatch& m = modules[i];
        if (!m.inService) continue;
        ++r.inService;
        if (m.hidden) ++r.notWatched;
        // While the link is down a missed count of 0 is left over from earlier and proves no
        // answer, so the module's report time stays as it was.
        if (m.missedReports == 0 && up_) {
            ++r.answering;
            lastReportMs_[i] = nowMs;
            reported_[i] = true;
        }
    }
    r.stalledSeconds = StalledSeconds(nowMs, r.inService);
    return r;
}

std::int64_t LinkHealth::ReportAge(int module, std::int64_t nowMs) const {
    if (module < 0 || module >= MaxModules || !reported_[module]) return -1;
    return std::max<std::int64_t>(0, nowMs - lastReportMs_[module]) / 1000;
}

}  // namespace kestal

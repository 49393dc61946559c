/*
 * Builds the block that one module contributes to an answer. WriteBlock drives the rest: it writes
 * the detector levels, lets ScannerFinds decide whether a signal is in alarm, works out which
 * alarm has ended, and fills the sweep area with either a live sweep or a learned template. The
 * frequency last reported, the ended-alarm counts, the block count and the sweep tag carry over
 * from block to block, so it must be called once per block sent.
 */
#include "sim/SimModule.h"

#include <algorithm>
#include <cstring>

namespace kestal::sim {

namespace {

// About 45 %: the template of a quiet zone, well below the console's too-high-level limit.
constexpr std::uint16_t SettledFill = 29491;
constexpr int TemplateEvery = 8;  // every 8th block carries a template, main and dynamic in turn
constexpr int DynamicTemplateRise = 2;
constexpr Millis BatteryStepMs = 60000;  // a battery code falls by one a minute

std::uint8_t WithGain(int level, bool gainX4) {
    // With the gain on, levels from 64 up reach the limit: 63 gives 252, 64 gives 255.
    return ClampByte(gainX4 ? level * 4 : level);
}

long PointCode(const SweepRequest& s, int i) {
    // Computed as long because the window may run past 65535: start 65000 with span 128 reaches
    // 65640 at point 5.
    return static_cast<long>(s.start) + static_cast<long>(i) * s.span;
}

// The templates are kept per coarse step (32 codes). A window of 32 codes a point or more gets one
// byte a point; a narrower one gets its coarse steps, the first of them 5 bytes in (4 at span 16).
long TemplateCode(const SweepRequest& s, int byte) {
    constexpr int coarseStep = 32;
    if (s.span >= coarseStep) return PointCode(s, byte);
    const int lead = s.span == 16 ? 4 : 5;
    // At span 16, byte 4 is the start code and byte 5 lies 32 codes on. The bytes before the lead
    // lie below the start and can be negative, for which AirLevel returns its out-of-band level.
    return static_cast<long>(s.start) + static_cast<long>(byte - lead) * coarseStep;
}

std::uint16_t CorrectionValue(int module, int j) {
    // Neighbouring entries differ by 25, and the same entry in neighbouring modules by 3: module
    // 2, entry 3 gives 1081.
    return static_cast<std::uint16_t>(1000 + 25 * j + 3 * module);
}

}  // namespace

bool SimModule::Excluded(std::uint16_t coarse) const {
    for (int i = 0; i < rangeCount; ++i) {
        if (coarse >= ranges[i].low && coarse <= ranges[i].high) return true;
    }
    return false;
}

void SimModule::AddRange(CoarseRange r) {
    if (r.low > r.high) std::swap(r.low, r.high);
    // Once the table is full, further ranges are dropped, which keeps rangeCount within the array.
    if (rangeCount < MaxExcludedRanges) ranges[rangeCount++] = r;
}

std::uint16_t SimModule::Fill(int adaptMs) const {
    // Tested first, so that even with an adaptation time of 0 nothing is filled until some time
    // has been spent learning.
    if (learnedMs <= 0) return 0;
    if (adaptMs <= 0 || learnedMs >= adaptMs) return SettledFill;
    // Multiplies before dividing, in 64 bits: 2500 ms of 10000 ms gives 7372.
    return static_cast<std::uint16_t>(SettledFill * learnedMs / adaptMs);
}

int SimModule::PowerCode(Millis now) const {
    if (mains) return PowerMains;
    // Only whole minutes count: a code of 180 reads 178 after 150 s.
    const Millis fallen = (now - batterySince) / BatteryStepMs;
    return static_cast<int>(std::max<Millis>(0, batteryCode - fallen));
}

int SimModule::TemplateLevel(long code, int adaptMs) const {
    // Once settled, Fill equals SettledFill and the air level comes out unchanged; before that it
    // is scaled down in proportion.
    return static_cast<int>(static_cast<long>(AirLevel(index, code)) * Fill(adaptMs) / SettledFill);
}

bool SimModule::ScannerFinds(const BlockContext& ctx) const {
    if (!ctx.detecting || !signal.on || Excluded(signal.coarse)) return false;
    const double templateDb = LevelDb(TemplateLevel(static_cast<long>(signal.coarse) * 32, ctx.adaptMs));
    // The signal must exceed the learned level by more than the margin, which is in quarter-dB: 12
    // means 3 dB. The coarse step times 32 gives the full code of the template.
    return LevelDb(signal.level) > templateDb + ctx.receiverMargin / 4.0;
}

SimModule::OffReport& SimModule::OffReportOf(std::uint16_t freq) {
    for (OffReport& r : offReports) {
        if (r.freq == freq) return r;
    }
    // A frequency not yet held takes the next slot in turn. When the slots are used up this
    // overwrites the oldest entry, whose count is forgotten.
    OffReport& r = offReports[offCursor];
    offCursor = (offCursor + 1) % AlarmOffMemory;
    r = OffReport{freq, 0};
    return r;
}

// An alarm frequency the console still names for this module, or one that has just ended, is
// reported as ended, each at most MaxAlarmOffReports times.
std::uint16_t SimModule::AlarmOffFor(const BlockContext& ctx, std::uint16_t current) {
    std::uint16_t candidate = 0;
    // The frequency named by the console goes first; a different one that has just ended stays in
    // justEnded for a later block.
    if (ctx.namedModule == index && ctx.namedFreq != 0 && ctx.namedFreq != current) candidate = ctx.namedFreq;
    if (candidate == 0) candidate = justEnded;
    if (candidate == justEnded) justEnded = 0;
    if (candidate == 0) return 0;
    OffReport& r = OffReportOf(candidate);
    if (r.count >= MaxAlarmOffReports) return 0;
    ++r.count;
    return candidate;
}

void SimModule::WriteSweep(std::uint8_t* points, const BlockContext& ctx, Noise& noise) const {
    // A width of 3 reaches 0.9 MHz to either side, so a signal at 433.9 MHz covers 433.0 to 434.8.
    const double halfWidthMHz = signal.width * 0.6 / 2;
    for (int i = 0; i < static_cast<int>(SweepPoints); ++i) {
        const long code = PointCode(ctx.sweep, i);
        // The noise goes in before the maxima below, so a stronger carrier shows at its exact
        // level.
        int level = AirLevel(index, code) + noise.Between(-2, 2);
        if (signal.on && code <= 65535) {
            const double mhz = CodeToMHz(code);
            if (mhz >= signal.mhz - halfWidthMHz && mhz <= signal.mhz + halfWidthMHz)
                level = std::max(level, signal.level);
        }
        if (ident == Ident::Gsm && code <= 65535)
            level = std::max(level, GsmCarrierLevel(code, ctx.sweep.span));
        // Bursts are placed by point, not by frequency, and move because sweepTag advances after
        // each live sweep.
        if (ident == Ident::Dect) level = std::max(level, DectBurstLevel(i, sweepTag));
        points[i] = WithGain(level, ctx.sweep.gainX4);
    }
}

void SimModule::WriteTemplate(std::uint8_t* points, const BlockContext& ctx, int extra) const {
    // Before anything is learned the template stays all zero, so the dynamic one must not get its
    // rise either.
    const bool learned = Fill(ctx.adaptMs) != 0;
    for (int i = 0; i < static_cast<int>(SweepPoints); ++i) {
        const int level = TemplateLevel(TemplateCode(ctx.sweep, i), ctx.adaptMs) + (learned ? extra : 0);
        points[i] = WithGain(level, ctx.sweep.gainX4);
    }
}

void SimModule::WriteBlock(std::uint8_t* b, const BlockContext& ctx, Noise& noise) {
    // The caller provides BlockSize bytes; those not written below stay 0.
    std::memset(b, 0, BlockSize);
    b[at::Index] = static_cast<std::uint8_t>(index);
    b[at::Dc] = ClampByte(BackgroundDc(index) + raiseDc + noise.Between(-DetectorNoiseQdb, DetectorNoiseQdb));
    // An identified signal does not add to the raised background; the higher of the two counts.
    const int ac = std::max(BackgroundAc(index) + raiseAc, IdentPulseLevel(ident));
    b[at::Ac] = ClampByte(ac + noise.Between(-DetectorNoiseQdb, DetectorNoiseQdb));
    b[at::SignalType] = static_cast<std::uint8_t>(ident);

    const int zero = BackgroundZero(index) + noise.Between(-1, 1);
    const bool found = ScannerFinds(ctx);
    const std::uint16_t current = found ? signal.coarse : 0;
    // Must run before reportedFreq is overwritten. A change straight from one frequency to another
    // also ends the first.
    if (reportedFreq != 0 && reportedFreq != current) justEnded = reportedFreq;
    reportedFreq = current;
    if (found) OffReportOf(current).count = 0;  // a frequency in alarm again may end again
    b[at::Width] = found ? ClampByte(signal.width) : 0;
    PutLe16(b + at::Frequency, current);
    b[at::Scanner] = found ? ClampByte(signal.level) : ClampByte(zero + noise.Between(0, 3));
    b[at::Zero] = ClampByte(zero);
    PutLe16(b + at::AlarmOff, AlarmOffFor(ctx, current));

    // Capped at 15 because the count has only the low four bits; 16 would spill into the bit that
    // says a signal was found.
    b[at::Counts] = static_cast<std::uint8_t>((found ? 1 : 0) << 4 | std::min(rangeCount, 15));
    b[at::Power] = static_cast<std::uint8_t>(PowerCode(ctx.now));
    PutLe16(b + at::Fill, Fill(ctx.adaptMs));

    ++blocksSent;
    // Blocks 8 and 24 carry the dynamic template, 16 and 32 the main one. A template that falls on
    // a correction answer is skipped, not postponed.
    if (!ctx.correction && blocksSent % TemplateEvery == 0) {
        const bool main = blocksSent % (2 * TemplateEvery) == 0;
        WriteTemplate(b + at::Sweep, ctx, main ? 0 : DynamicTemplateRise);
        b[at::Kind] = main ? MainTemplateKind : DynamicTemplateKind;
        // Leaves before the tag is advanced, so templates use up no sweep number.
        return;
    }
    WriteSweep(b + at::Sweep, ctx, noise);
    if (ctx.correction) {
        b[at::TableMarker] = static_cast<std::uint8_t>(TableMarker);
        b[at::TableMarker + 1] = static_cast<std::uint8_t>(TableMarker >> 8);
        b[at::TableMarker + 2] = static_cast<std::uint8_t>(TableMarker >> 16);
        b[at::TableMarker + 3] = static_cast<std::uint8_t>(TableMarker >> 24);
        for (int j = 0; j < TableValueCount; ++j)
            PutLe16(b + at::TableValues + 2 * j, CorrectionValue(index, j));
    }
    // The byte that names the kind of a template holds the tag's high byte in a live sweep.
    b[at::Kind] = static_cast<std::uint8_t>(sweepTag >> 8);
    b[at::TagLow] = static_cast<std::uint8_t>(sweepTag);
    sweepTag = (sweepTag + 1) % TagWrap;
}

}  // namespace kestal::sim

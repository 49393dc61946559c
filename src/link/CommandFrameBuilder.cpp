/*
 * Turns the shared settings, the alarm list and pending requests into the next frame to send.
 * BuildPollFrame picks the alarm entry first, then lets a scan request go ahead of everything
 * else, and otherwise fills in parameters, mode and margin before a range step may take the frame
 * over. What a cycle consumes or sends is written back to the shared state, so each call depends
 * on the ones before it.
 */
#include "link/CommandFrameBuilder.h"

#include <cstring>

#include "link/Units.h"

namespace kestal {

namespace {

// The alarm-list entry for this cycle, walking from the cursor with wrap.
void ChooseAlarm(CommandFrame& frame, SharedSettings s, const FrameSources& src) {
    // If the whole list holds only zero frequencies, 0 goes out, the module stays as last sent and
    // the cursor does not move.
    s.sentAlarmFreq().store(0);
    std::uint32_t start = src.alarmListCursor % AlarmListSize;
    for (int n = 0; n < AlarmListSize; ++n) {
        const int i = static_cast<int>((start + n) % AlarmListSize);
        const std::uint16_t freq = src.alarmList.Frequency(i);
        if (freq == 0) continue;
        s.sentAlarmFreq().store(freq);
        s.sentAlarmModule().store(src.alarmList.Module(i));
        // The next cycle starts behind the entry just chosen, so the filled entries take turns.
        src.alarmListCursor = static_cast<std::uint32_t>((i + 1) % AlarmListSize);
        break;
    }
    PutLe16(frame.alarmFreq, s.sentAlarmFreq().load());
    frame.alarmModule = s.sentAlarmModule().load();
}

// Sends the highest enabled excluded range still to go; true when a range frame was built.
bool RangeWalkStep(CommandFrame& frame, SharedSettings s, const FrameSources& src) {
    // p is one more than the table index. From 3, with entry 2 disabled and entry 1 enabled, entry
    // 1 is sent and 1 is stored, leaving entry 0 for a later cycle.
    const int from = src.rangesToSend.load();
    for (int p = from; p >= 1; --p) {
        if (p > ExcludedRangeCount) continue;
        if (s.rangeEnabled(p - 1).load() == 0) continue;
        frame.flags = CMD_RANGE;
        PutLe16(frame.rangeLow, RangeLowerBound(s.rangeFromMHz(p - 1).load()));
        // The upper bound travels in the alarm frequency's bytes and replaces what ChooseAlarm put
        // there.
        PutLe16(frame.alarmFreq, RangeUpperBound(s.rangeToMHz(p - 1).load()));
        src.rangesToSend.store(p - 1);
        return true;
    }
    src.rangesToSend.store(0);
    return false;
}

}  // namespace

std::uint8_t FrameChecksum(const CommandFrame& frame) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&frame);
    unsigned sum = 0;
    // Byte 0, the module count, stays out of the sum. Only the low 8 bits are kept: a sum of 300
    // gives 44.
    for (int i = 1; i <= 11; ++i) sum += bytes[i];
    return static_cast<std::uint8_t>(sum);
}

std::uint16_t RangeLowerBound(std::int32_t fromMHz) {
    // The limits 70 here and 1200 in RangeUpperBound skip the conversion and give exactly 0 and
    // 2048.
    if (fromMHz == 70) return 0;
    return static_cast<std::uint16_t>(MHzToCode(fromMHz) / 32);
}

std::uint16_t RangeUpperBound(std::int32_t toMHz) {
    if (toMHz == 1200) return 2048;
    return static_cast<std::uint16_t>(MHzToCode(toMHz) / 32);
}

void BuildInitialFrame(CommandFrame& frame, std::uint8_t moduleCount) {
    std::memset(&frame, 0, sizeof frame);
    frame.moduleCount = moduleCount;
}

FrameKind BuildPollFrame(CommandFrame& frame, SharedSettings s, const FrameSources& src) {
    FrameKind kind = FrameKind::Ordinary;
    ChooseAlarm(frame, s, src);

    if (s.scanRequest().load() != 0) {
        // A scan frame leaves the clear request and the range walk for a later cycle.
        frame.flags = CMD_SCAN;
        s.scanRequest().store(0);
        kind = FrameKind::Scan;
    } else {
        std::uint8_t f = 0;
        const bool correctionPending = src.correction.pending.load() != 0;
        if (s.spectrumView().load() != 0 || correctionPending) {
            PutLe16(frame.spectrumStart, s.spectrumStart().load());
            frame.spectrumSpan = s.spectrumSpan().load();
            frame.spectrumGain = s.spectrumGain().load();
            // A pending correction request sends the spectrum parameters even while the spectrum
            // view is off.
            f = correctionPending ? (CMD_PARAMS | CMD_CORRECTION) : CMD_PARAMS;
        }
        // Read once, so that the flags sent and the decisions below rest on the same value.
        std::uint8_t mode = s.modeFlags().load();
        frame.flags = static_cast<std::uint8_t>(f | mode);
        const std::uint8_t margin = s.receiverMarginQdb().load();
        frame.receiverMargin = margin;
        s.sentReceiverMargin().store(margin);

        if (mode & ModeClearAdaptation) {
            // One frame carries the clear request; an operator's mode change meanwhile wins.
            s.modeFlags().compare_exchange_strong(mode, ModeAdaptation);
        } else if ((mode & ModeAdaptation) && src.rangesToSend.load() > 0) {
            if (RangeWalkStep(frame, s, src)) kind = FrameKind::Range;
        }
    }

    frame.moduleCount = static_cast<std::uint8_t>(s.ModuleCountBound());
    frame.checksum = FrameChecksum(frame);
    return kind;
}

}  // namespace kestal

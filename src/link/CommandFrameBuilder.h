// Fills the worker's one command frame buffer for each kind of frame.
#pragma once

#include <atomic>
#include <cstdint>

#include "link/AlarmList.h"
#include "link/CorrectionState.h"
#include "link/WireFormat.h"
#include "settings/SharedSettings.h"

namespace kestal {

enum class FrameKind { Scan, Range, Ordinary };  // the frames of a poll cycle

// What a poll frame is built from besides the settings.
struct FrameSources {
    const AlarmList& alarmList;
    std::uint32_t& alarmListCursor;           // CMainFrame::alarmListCursor, worker only
    std::atomic<std::int32_t>& rangesToSend;  // table entries 0..p-1 still to be looked at
    const CorrectionState& correction;
};

// Byte 0 = module count, bytes 1..12 zero.
void BuildInitialFrame(CommandFrame& frame, std::uint8_t moduleCount);

// One poll cycle's frame. Bytes a frame does not set keep their previous values.
// Consumes scanRequest, the one-shot clear bit of modeFlags and one step of the range walk.
FrameKind BuildPollFrame(CommandFrame& frame, SharedSettings s, const FrameSources& sources);

std::uint8_t FrameChecksum(const CommandFrame& frame);

// The coarse range bounds sent for an excluded range.
std::uint16_t RangeLowerBound(std::int32_t fromMHz);
std::uint16_t RangeUpperBound(std::int32_t toMHz);

}  // namespace kestal

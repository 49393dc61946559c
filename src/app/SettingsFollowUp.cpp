/*
 * Compares the excluded-ranges switch with its earlier value and, where a follow-up is due, scans
 * the ranges to set the send count and choose the message.
 */
#include "app/SettingsFollowUp.h"

#include "settings/SharedSettings.h"

namespace kestal {

std::optional<std::string> FollowUpExcludedRanges(SettingsBlock& s, bool rangesConfirmed,
                                                  std::int32_t excludeRangesOnBefore,
                                                  std::atomic<std::int32_t>& rangesToSend) {
    const bool rangesOn = s.excludeRangesOn != 0;
    // Returning here leaves rangesToSend as it was. With the switch off before and after, even
    // confirmed ranges end here.
    if (!(rangesConfirmed && rangesOn) && s.excludeRangesOn == excludeRangesOnBefore) return std::nullopt;
    bool anyInForce = false;
    const SharedSettings shared(s);
    for (int k = 0; k < ExcludedRangeCount; ++k) anyInForce |= shared.rangeEnabled(k).load() != 0;
    rangesToSend.store(anyInForce ? ExcludedRangeCount : 0);
    if (!anyInForce) return std::nullopt;
    const bool detecting = shared.modeFlags().load() == ModeDetecting;
    return std::string(detecting ? RangesChangedInDetectingMessage : RangesChangedMessage);
}

}  // namespace kestal

#include "app/SettingsFollowUp.h"

namespace kestal {

std::optional<std::string> FollowUpExcludedRanges(SettingsBlock& s, bool rangesConfirmed,
                                                  std::int32_t excludeRangesOnBefore,
                                                  std::atomic<std::int32_t>& rangesToSend) {
    const bool rangesOn = s.excludeRangesOn != 0;
    if (!(rangesConfirmed && rangesOn) && s.excludeRangesOn == excludeRangesOnBefore) return std::nullopt;
    bool anyInForce = false;
    for (ExcludedRange& range : s.excludedRange) anyInForce |= Shared(range.enabled).load() != 0;
    rangesToSend.store(anyInForce ? ExcludedRangeCount : 0);
    if (!anyInForce) return std::nullopt;
    const bool detecting = Shared(s.modeFlags).load() == ModeDetecting;
    return std::string(detecting ? RangesChangedInDetectingMessage : RangesChangedMessage);
}

}  // namespace kestal

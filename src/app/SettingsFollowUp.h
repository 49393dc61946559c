// What the "Settings" command does once its dialog has closed: whether the excluded ranges go
// out to the modules again, and what the operator is told about it.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "settings/SettingsBlock.h"

namespace kestal {

inline constexpr std::string_view RangesChangedInDetectingMessage =
    "Excluded frequencies have been changed. The changes will take place in the Adaptation Mode. In "
    "addition, we recommend clearing Adaptation Results in order to delete previous excluded frequencies "
    "from the template.";
inline constexpr std::string_view RangesChangedMessage =
    "Excluded frequencies have been changed. We recommend clearing Adaptation Results in order to delete "
    "previous excluded frequencies from the template.";

// After a confirmed excluded-ranges dialog with the ranges in use, or a change of their use:
// rangesToSend becomes 10 when some range is in force, else 0. Returns the information
// message when the ranges are to be sent.
std::optional<std::string> FollowUpExcludedRanges(SettingsBlock& s, bool rangesConfirmed,
                                                  std::int32_t excludeRangesOnBefore,
                                                  std::atomic<std::int32_t>& rangesToSend);

}  // namespace kestal

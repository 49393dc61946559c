// The picture of an event as its panel showed it on the pass that opened it: the spectrum plot
// when the spectrum display is on, else the meters.
#pragma once

#include <cstdint>

#include "log/EventPicture.h"
#include "monitor/EventDetection.h"
#include "monitor/ModuleState.h"
#include "settings/SettingsBlock.h"

namespace kestal {

// meters: what this pass's meters computed; none on a pass of a lost module, which computes
// none (the picture then holds the levels of the module's last report). subtractMode: the
// module's background subtraction after this pass.
void CaptureEventPicture(EventPicture& picture, const ModuleState& st, const SettingsBlock& s,
                         const MeterValues* meters, std::int32_t subtractMode, const PictureKey& key);

}  // namespace kestal

#pragma once

#include <functional>

#include "settings/SettingsBlock.h"

namespace kestal {

// Panel rectangles of the factory layout: columns of eight, from the primary screen height.
Rect FactoryPanelRect(int module, int screenHeight);

// Overwrites the block with the factory defaults. startAdaptation is the frame's StartAdaptation
// (thresholds, mode, adaptation counters, alarm list); clearCorrectionRequests clears the
// correction-table requests, which live outside the block.
void FactorySettings(SettingsBlock& s, int screenHeight, const std::function<void()>& startAdaptation,
                     const std::function<void()>& clearCorrectionRequests = {});

}  // namespace kestal

// The elements of the standard display, each drawn by the update pass at its own step.
#pragma once

#include "monitor/Canvas.h"
#include "monitor/EventDetection.h"
#include "monitor/ModuleState.h"
#include "monitor/PanelGeometry.h"
#include "settings/SettingsBlock.h"

namespace kestal {

// The frame pen: the lost-module cross.
inline constexpr Pen FramePen{colors::Red, 5};

void DrawLostModuleCross(Canvas& canvas, const PanelGeometry& g, const Pen& framePen);
void DrawEventCount(Canvas& canvas, const PanelGeometry& g, std::int32_t eventsOpened);
void DrawMeters(Canvas& canvas, const PanelGeometry& g, const ModuleState& st, const SettingsBlock& s,
                const MeterValues& meters);
void DrawIdentifiedSignal(Canvas& canvas, const PanelGeometry& g, const ModuleState& st,
                          const SettingsBlock& s);
void DrawZeroLevel(Canvas& canvas, const PanelGeometry& g, const ModuleState& st, const SettingsBlock& s,
                   bool blinkPhase);
void DrawFrequency(Canvas& canvas, const PanelGeometry& g, const ModuleState& st, const SettingsBlock& s,
                   const MeterValues& meters);
// The red box while the module has open events; spectrumView puts it in the level strip.
void DrawEventBox(Canvas& canvas, const PanelGeometry& g, const ModuleState& st, bool spectrumView,
                  bool blinkPhase);

// Battery cells shown for a smoothed battery code, at most 8 (may be negative).
int BatteryCells(std::int32_t batteryFiltered);
// The smoothing of the battery code, in every pass that shows the additional information.
void SmoothBattery(ModuleState& st);
void DrawAdditionalInfo(Canvas& canvas, const PanelGeometry& g, const ModuleState& st, bool blinkPhase);

}  // namespace kestal

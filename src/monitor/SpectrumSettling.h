// The part of the spectrum display's step that the pass needs before anything is drawn: the
// strip values and the settling after a change of the window. The plot itself is drawn elsewhere.
#pragma once

#include "monitor/ModuleState.h"
#include "settings/SettingsBlock.h"

namespace kestal {

// Gain factor g of the spectrum display.
int SpectrumGain(const SettingsBlock& s);

// Returns true while the spectrum is settling: the pass then ends (nothing drawn, no detection).
bool SettleSpectrum(ModuleState& st, const SettingsBlock& s);

}  // namespace kestal

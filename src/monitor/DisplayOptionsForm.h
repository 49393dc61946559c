// "Display" (CDlgStandart): the five display switches for all modules at once. It shows entry 32
// of each array; OK stores the ticks there and copies them to the 32 modules.
#pragma once

#include "settings/SettingsBlock.h"

namespace kestal {

struct DisplayOptionsForm {
    bool levelMeter = false;      // "meter of the current signal level"
    bool zeroLevel = false;       // "zero level"
    bool digitalSignals = false;  // "digital signals"
    bool frequency = false;       // "frequency of the continuous signal"
    bool additionalInfo = false;  // "additional information"
};

DisplayOptionsForm LoadDisplayOptionsForm(const SettingsBlock& s);
void ApplyDisplayOptionsForm(const DisplayOptionsForm& form, SettingsBlock& s);

}  // namespace kestal

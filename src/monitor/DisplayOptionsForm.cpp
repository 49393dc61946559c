/*
 * Moves five switches between a form and the settings, where the ForAll entry stands for all
 * modules. Loading reads that entry alone, so applying a form, even an unedited one, overwrites
 * whatever the modules' own entries held.
 */
#include "monitor/DisplayOptionsForm.h"

namespace kestal {

namespace {

constexpr int ForAll = DisplayOptionEntries - 1;

// Taking the array by reference makes its length part of the type.
void SetForAll(std::int32_t (&entries)[DisplayOptionEntries], bool on) {
    entries[ForAll] = on ? 1 : 0;
    for (int m = 0; m < MaxModules; ++m) entries[m] = entries[ForAll];
}

}  // namespace

DisplayOptionsForm LoadDisplayOptionsForm(const SettingsBlock& s) {
    return {s.showLevelMeter[ForAll] != 0, s.showZeroLevel[ForAll] != 0, s.showDigitalSignals[ForAll] != 0,
            s.showFrequency[ForAll] != 0, s.showAdditionalInfo[ForAll] != 0};
}

void ApplyDisplayOptionsForm(const DisplayOptionsForm& form, SettingsBlock& s) {
    SetForAll(s.showLevelMeter, form.levelMeter);
    SetForAll(s.showZeroLevel, form.zeroLevel);
    SetForAll(s.showDigitalSignals, form.digitalSignals);
    SetForAll(s.showFrequency, form.frequency);
    SetForAll(s.showAdditionalInfo, form.additionalInfo);
}

}  // namespace kestal

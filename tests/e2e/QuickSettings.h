// Settings with which a headless console leaves Adaptation on its own within seconds: no
// first-run question, no scan, and an adaptation complete after 31 stable passes.
#pragma once

#include "settings/FactorySettings.h"
#include "settings/SettingsBlock.h"

namespace kestal::e2e {

inline SettingsBlock QuickSettings() {
    SettingsBlock s{};
    FactorySettings(s, 768, [&] { s.modeFlags = ModeAdaptation; });
    s.firstRunDone = s.firstRunNoShow = 1;
    s.scanAtLaunch = s.periodicScan = 0;
    s.adaptationLength = 1;
    s.autoDetect = 1;
    return s;
}

}  // namespace kestal::e2e

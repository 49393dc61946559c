#include "monitor/PanelMenu.h"

#include "settings/SharedSettings.h"

namespace kestal {

namespace {

// The display switch of a command, or null.
std::int32_t* SwitchOf(SettingsBlock& s, int id) {
    switch (id) {
        case ID_PANEL_LEVEL_METER:
            return s.showLevelMeter;
        case ID_PANEL_ZERO_LEVEL:
            return s.showZeroLevel;
        case ID_PANEL_DIGITAL_SIGNALS:
            return s.showDigitalSignals;
        case ID_PANEL_FREQUENCY:
            return s.showFrequency;
        case ID_PANEL_ADDITIONAL_INFO:
            return s.showAdditionalInfo;
        default:
            return nullptr;
    }
}

}  // namespace

PanelPopup MakePanelPopup(SettingsBlock& s, int module) {
    const bool detecting = (SharedSettings(s).modeFlags().load() & ModeDetecting) != 0;
    PanelPopup popup;
    if (SharedSettings(s).spectrumView().load() != 0) {
        popup.items = SpectrumMenu;
        popup.checked[4] = !detecting;
        popup.checked[5] = detecting;
        return popup;
    }
    popup.items = RightMouseMenu;
    if (module >= 0 && module < MaxModules) {
        const std::int32_t* switches[] = {s.showLevelMeter, s.showZeroLevel, s.showDigitalSignals,
                                          s.showFrequency, s.showAdditionalInfo};
        for (std::size_t i = 0; i < std::size(switches); ++i) popup.checked[3 + i] = switches[i][module] != 0;
    }
    popup.checked[9] = !detecting;
    popup.checked[10] = detecting;
    return popup;
}

bool FlipDisplaySwitch(SettingsBlock& s, int module, int id) {
    std::int32_t* entries = SwitchOf(s, id);
    if (!entries || module < 0 || module >= MaxModules) return false;
    entries[module] = entries[module] ? 0 : 1;
    return true;
}

}  // namespace kestal

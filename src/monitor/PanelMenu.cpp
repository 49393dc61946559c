/*
 * Builds a panel's pop-up with its check marks, maps keys to commands, and flips display switches.
 * The spectrum view flag decides which of the two menus is used. Check marks go by position, so
 * the indexes here must move with the menu arrays. Only FlipDisplaySwitch changes the settings;
 * the other functions just read state or return a command for the caller to carry out.
 */
#include "monitor/PanelMenu.h"

#include "settings/SharedSettings.h"

namespace kestal {

namespace {

// The display switch of a command, or null.
std::int32_t* SwitchOf(SettingsBlock& s, int id) {
    // The result points to the first entry of an array with one entry per module, so the caller
    // must check the module index before using it.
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

// Whether the additions' switch of a command is on.
bool AdditionChecked(const ConsoleAdditions& a, const PanelAdditions& p, bool frozen, int id) {
    // The average and waterfall sizes each compare one stored number, so at most one item of each
    // group is checked. Separators and plain actions such as the peak search fall to the default.
    switch (id) {
        case ID_SPECTRUM_MAX_HOLD:
            return p.maxHold != 0;
        case ID_SPECTRUM_MIN_HOLD:
            return p.minHold != 0;
        case ID_SPECTRUM_AVERAGE_4:
            return p.averageSweeps == 4;
        case ID_SPECTRUM_AVERAGE_16:
            return p.averageSweeps == 16;
        case ID_SPECTRUM_AVERAGE_64:
            return p.averageSweeps == 64;
        case ID_SPECTRUM_PEAK_MARKER:
            return p.peakMarker != 0;
        case ID_SPECTRUM_DELTA_MARKER:
            return p.deltaMarker != 0;
        case ID_SPECTRUM_THRESHOLD:
            return p.thresholdLine != 0;
        case ID_SPECTRUM_BAND_MARKS:
            return a.bandMarks != 0;
        case ID_SPECTRUM_WATERFALL:
            return p.waterfall != 0;
        case ID_SPECTRUM_WATERFALL_32:
            return p.waterfallHistory == 32;
        case ID_SPECTRUM_WATERFALL_64:
            return p.waterfallHistory == 64;
        case ID_SPECTRUM_WATERFALL_128:
            return p.waterfallHistory == 128;
        case ID_SPECTRUM_FREEZE:
            return frozen;
        default:
            return false;
    }
}

PanelPopup MakePanelPopup(SettingsBlock& s, int module, const ConsoleAdditions* additions, bool frozen) {
    const bool detecting = (SharedSettings(s).modeFlags().load() & ModeDetecting) != 0;
    PanelPopup popup;
    if (SharedSettings(s).spectrumView().load() != 0) {
        popup.items = SpectrumMenu;
        // Positions 4 and 5 are Adaptation and Detecting; one mode bit drives both, so exactly one
        // is checked.
        popup.checked[4] = !detecting;
        popup.checked[5] = detecting;
        // Without additions or with a module out of range these items stay unchecked, "Freeze
        // trace" included, even when frozen is set.
        if (additions && module >= 0 && module < MaxModules)
            for (std::size_t i = 7; i < std::size(SpectrumMenu); ++i)
                popup.checked[i] =
                    AdditionChecked(*additions, additions->panel[module], frozen, SpectrumMenu[i].id);
        return popup;
    }
    popup.items = RightMouseMenu;
    if (module >= 0 && module < MaxModules) {
        // The order must follow items 3 to 7 of RightMouseMenu, since entry i sets check mark 3 +
        // i.
        const std::int32_t* switches[] = {s.showLevelMeter, s.showZeroLevel, s.showDigitalSignals,
                                          s.showFrequency, s.showAdditionalInfo};
        for (std::size_t i = 0; i < std::size(switches); ++i) popup.checked[3 + i] = switches[i][module] != 0;
    }
    popup.checked[9] = !detecting;
    popup.checked[10] = detecting;
    return popup;
}

// Letters must match the ones shown after the tab in SpectrumMenu, and lower case gives 0. Shift
// matters only for the arrows, whose negative codes cannot clash with a letter.
int SpectrumKeyCommand(int key, bool shift) {
    switch (key) {
        case 'H':
            return ID_SPECTRUM_MAX_HOLD;
        case 'L':
            return ID_SPECTRUM_MIN_HOLD;
        case 'R':
            return ID_SPECTRUM_RESET_HOLDS;
        case 'A':
            return ID_SPECTRUM_NEXT_AVERAGE;
        case 'M':
            return ID_SPECTRUM_PEAK_MARKER;
        case 'P':
            return ID_SPECTRUM_PEAK_SEARCH;
        case 'N':
            return ID_SPECTRUM_NEXT_PEAK;
        case 'D':
            return ID_SPECTRUM_DELTA_MARKER;
        case 'T':
            return ID_SPECTRUM_THRESHOLD;
        case 'B':
            return ID_SPECTRUM_BAND_MARKS;
        case 'W':
            return ID_SPECTRUM_WATERFALL;
        case 'F':
            return ID_SPECTRUM_FREEZE;
        case 'C':
            return ID_SPECTRUM_EXPORT_CSV;
        case 'S':
            return ID_SPECTRUM_EXPORT_PNG;
        case PanelKeyLeft:
            return shift ? ID_SPECTRUM_DELTA_FAR_LEFT : ID_SPECTRUM_DELTA_LEFT;
        case PanelKeyRight:
            return shift ? ID_SPECTRUM_DELTA_FAR_RIGHT : ID_SPECTRUM_DELTA_RIGHT;
        default:
            return 0;
    }
}

bool FlipDisplaySwitch(SettingsBlock& s, int module, int id) {
    std::int32_t* entries = SwitchOf(s, id);
    // Both checks come before the array is touched, so a false result leaves the settings
    // unchanged.
    if (!entries || module < 0 || module >= MaxModules) return false;
    // Any nonzero value counts as on and becomes 0; 0 becomes 1.
    entries[module] = entries[module] ? 0 : 1;
    return true;
}

}  // namespace kestal

// The module panel's pop-up menus and the commands of its own: "RightMouse" in the standard
// display, "Spectrum" in the spectrum display. The frame carries out the commands that act on all
// modules; a panel flips its own display switches.
#pragma once

#include <algorithm>
#include <array>
#include <span>
#include <string_view>

#include "settings/Additions.h"
#include "settings/SettingsBlock.h"

namespace kestal {

enum PanelCommandId : int {
    ID_PANEL_GOTO_SPECTRUM = 187,
    ID_PANEL_CHANGE_NAME = 145,
    ID_PANEL_LEVEL_METER = 181,
    ID_PANEL_ZERO_LEVEL = 194,
    ID_PANEL_DIGITAL_SIGNALS = 146,
    ID_PANEL_FREQUENCY = 147,
    ID_PANEL_ADDITIONAL_INFO = 148,
    ID_PANEL_ADAPTATION = 169,
    ID_PANEL_DETECTING = 164,
    ID_PANEL_CLEAR_ADAPTATION = 165,
    ID_PANEL_TAKE_OFFLINE = 149,
    ID_PANEL_GOTO_STANDARD = 185,
    ID_PANEL_DISPLAY_SETTINGS = 186,
    ID_SPECTRUM_ADAPTATION = 191,
    ID_SPECTRUM_DETECTING = 192,
    ID_SPECTRUM_CLEAR_ADAPTATION = 193,
    // The console's additions to the spectrum display.
    ID_SPECTRUM_MAX_HOLD = 301,
    ID_SPECTRUM_MIN_HOLD = 302,
    ID_SPECTRUM_RESET_HOLDS = 303,
    ID_SPECTRUM_AVERAGE_4 = 304,
    ID_SPECTRUM_AVERAGE_16 = 305,
    ID_SPECTRUM_AVERAGE_64 = 306,
    ID_SPECTRUM_PEAK_MARKER = 307,
    ID_SPECTRUM_PEAK_SEARCH = 308,
    ID_SPECTRUM_NEXT_PEAK = 309,
    ID_SPECTRUM_DELTA_MARKER = 310,
    ID_SPECTRUM_THRESHOLD = 311,
    ID_SPECTRUM_BAND_MARKS = 312,
    ID_SPECTRUM_WATERFALL = 313,
    ID_SPECTRUM_WATERFALL_32 = 314,
    ID_SPECTRUM_WATERFALL_64 = 315,
    ID_SPECTRUM_WATERFALL_128 = 316,
    ID_SPECTRUM_FREEZE = 317,
    ID_SPECTRUM_EXPORT_CSV = 318,
    ID_SPECTRUM_EXPORT_PNG = 319,
    // Keyboard only.
    ID_SPECTRUM_NEXT_AVERAGE = 320,
    ID_SPECTRUM_DELTA_LEFT = 321,
    ID_SPECTRUM_DELTA_RIGHT = 322,
    ID_SPECTRUM_DELTA_FAR_LEFT = 323,
    ID_SPECTRUM_DELTA_FAR_RIGHT = 324,
};

// One item; id 0 is a separator.
struct PanelMenuItem {
    int id;
    std::string_view text;
};

inline constexpr PanelMenuItem RightMouseMenu[] = {
    {ID_PANEL_GOTO_SPECTRUM, "Goto spectrum display view"},
    {0, {}},
    {ID_PANEL_CHANGE_NAME, "Change name"},
    {ID_PANEL_LEVEL_METER, "Display meter of the current signal level"},
    {ID_PANEL_ZERO_LEVEL, "Display zero level"},
    {ID_PANEL_DIGITAL_SIGNALS, "Display digital signals"},
    {ID_PANEL_FREQUENCY, "Display frequency of signal"},
    {ID_PANEL_ADDITIONAL_INFO, "Display additional information"},
    {0, {}},
    {ID_PANEL_ADAPTATION, "Adaptation"},
    {ID_PANEL_DETECTING, "Detecting"},
    {ID_PANEL_CLEAR_ADAPTATION, "Clear adaptation results"},
    {0, {}},
    {ID_PANEL_TAKE_OFFLINE, "Temporarily take modules offline"},
};

inline constexpr PanelMenuItem SpectrumMenu[] = {
    {ID_PANEL_GOTO_STANDARD, "Goto standart display view"},
    {0, {}},
    {ID_PANEL_DISPLAY_SETTINGS, "Display settings"},
    {0, {}},
    {ID_SPECTRUM_ADAPTATION, "Adaptation"},
    {ID_SPECTRUM_DETECTING, "Detecting"},
    {ID_SPECTRUM_CLEAR_ADAPTATION, "Clear adaptation results"},
    // The console's own, after the display's; the key after the tab works on the panel too.
    {0, {}},
    {ID_SPECTRUM_MAX_HOLD, "Max hold\tH"},
    {ID_SPECTRUM_MIN_HOLD, "Min hold\tL"},
    {ID_SPECTRUM_RESET_HOLDS, "Reset holds\tR"},
    {ID_SPECTRUM_AVERAGE_4, "Average over 4 sweeps\tA"},
    {ID_SPECTRUM_AVERAGE_16, "Average over 16 sweeps"},
    {ID_SPECTRUM_AVERAGE_64, "Average over 64 sweeps"},
    {0, {}},
    {ID_SPECTRUM_PEAK_MARKER, "Peak marker\tM"},
    {ID_SPECTRUM_PEAK_SEARCH, "Peak search\tP"},
    {ID_SPECTRUM_NEXT_PEAK, "Next peak\tN"},
    {ID_SPECTRUM_DELTA_MARKER, "Delta marker (arrows move it)\tD"},
    {ID_SPECTRUM_THRESHOLD, "Detection threshold\tT"},
    {ID_SPECTRUM_BAND_MARKS, "Band marks\tB"},
    {0, {}},
    {ID_SPECTRUM_WATERFALL, "Waterfall\tW"},
    {ID_SPECTRUM_WATERFALL_32, "Waterfall of 32 sweeps"},
    {ID_SPECTRUM_WATERFALL_64, "Waterfall of 64 sweeps"},
    {ID_SPECTRUM_WATERFALL_128, "Waterfall of 128 sweeps"},
    {0, {}},
    {ID_SPECTRUM_FREEZE, "Freeze trace\tF"},
    {ID_SPECTRUM_EXPORT_CSV, "Export trace as CSV...\tC"},
    {ID_SPECTRUM_EXPORT_PNG, "Export picture as PNG...\tS"},
};

constexpr std::size_t PanelMenuMaxItems = std::max(std::size(RightMouseMenu), std::size(SpectrumMenu));

// The pop-up of a panel as it opens: its items and their check marks, by position.
struct PanelPopup {
    std::span<const PanelMenuItem> items;
    std::array<bool, PanelMenuMaxItems> checked{};
};

// In the spectrum display the additions' switches of the module are checked, and "Freeze trace"
// while frozen.
PanelPopup MakePanelPopup(SettingsBlock& s, int module, const ConsoleAdditions* additions = nullptr,
                          bool frozen = false);

// The command of a key on a panel of the spectrum display (a letter in upper case, or one of
// the two below), 0 for none.
constexpr int PanelKeyLeft = -1;
constexpr int PanelKeyRight = -2;
int SpectrumKeyCommand(int key, bool shift);

// Flips the module's display switch of command id; false when id is no display switch.
bool FlipDisplaySwitch(SettingsBlock& s, int module, int id);

}  // namespace kestal

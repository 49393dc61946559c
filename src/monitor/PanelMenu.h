// The module panel's pop-up menus and the commands of its own: "RightMouse" in the standard
// display, "Spectrum" in the spectrum display. The frame carries out the commands that act on all
// modules; a panel flips its own display switches.
#pragma once

#include <array>
#include <span>
#include <string_view>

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
};

constexpr std::size_t PanelMenuMaxItems = std::size(RightMouseMenu);

// The pop-up of a panel as it opens: its items and their check marks, by position.
struct PanelPopup {
    std::span<const PanelMenuItem> items;
    std::array<bool, PanelMenuMaxItems> checked{};
};

PanelPopup MakePanelPopup(SettingsBlock& s, int module);

// Flips the module's display switch of command id; false when id is no display switch.
bool FlipDisplaySwitch(SettingsBlock& s, int module, int id);

}  // namespace kestal

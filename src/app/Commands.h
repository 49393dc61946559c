// Operator commands of the main menu and the tray menu, with their menu layouts.
#pragma once

#include <span>
#include <string_view>

namespace kestal {

// The numbers are set one by one and follow no order, so a new command needs a free value of its
// own. 0 is not available, as it marks a separator in the menu tables.
enum CommandId : int {
    ID_NEW_SCAN = 151,
    ID_TAKE_INACTIVE_OFFLINE = 178,
    ID_TAKE_ALL_ONLINE = 166,
    ID_SETTINGS = 167,
    ID_LOAD_SETTINGS = 156,
    ID_SAVE_SETTINGS = 157,
    ID_DEFAULT_SETTINGS = 150,
    ID_APP_EXIT = 57665,
    ID_ADAPTATION = 163,
    ID_DETECTING = 162,
    ID_CLEAR_ADAPTATION = 190,
    ID_STANDARD_DISPLAY = 188,
    ID_SPECTRUM_DISPLAY = 187,
    ID_DISPLAY_SETTINGS = 189,
    ID_LOG_WINDOW_1 = 32771,
    ID_LOG_WINDOW_2 = 32772,
    ID_ARRANGE_PANELS = 32773,
    ID_DESKTOP_NOTIFICATIONS = 32774,
    ID_RESET_ALARMS = 170,
    ID_APP_ABOUT = 57664,
};

// One menu item; id 0 is a separator.
struct MenuItem {
    // The text is a view, so it has to point at something that outlives the item; the tables here
    // use string literals.
    int id;
    std::string_view text;
};

// Holds no items itself: the span refers to one of the constant arrays below, which last for the
// whole run.
struct Menu {
    std::string_view title;
    std::span<const MenuItem> items;
};

// Shared by all the tables. Code that walks a menu has to test for id 0 before treating an entry
// as a command.
inline constexpr MenuItem Separator{0, {}};

// The span in MainMenu takes its length from the array, so an item added here appears without a
// count to adjust.
inline constexpr MenuItem ControlMenuItems[] = {
    {ID_NEW_SCAN, "New module scan"},
    {ID_TAKE_INACTIVE_OFFLINE, "Temporarily take inactive modules offline"},
    {ID_TAKE_ALL_ONLINE, "Take inactive modules online"},
    Separator,
    {ID_SETTINGS, "Settings"},
    {ID_LOAD_SETTINGS, "Load settings"},
    {ID_SAVE_SETTINGS, "Save settings"},
    {ID_DEFAULT_SETTINGS, "Default settings"},
    Separator,
    {ID_APP_EXIT, "Exit"},
};
inline constexpr MenuItem ModeMenuItems[] = {
    {ID_ADAPTATION, "Adaptation"},
    {ID_DETECTING, "Detecting"},
    Separator,
    {ID_CLEAR_ADAPTATION, "Clear adaptation results"},
};
// Desktop notifications and the alarm reset are offered here and not in the tray menu.
inline constexpr MenuItem ViewMenuItems[] = {
    {ID_STANDARD_DISPLAY, "Standard display"},
    {ID_SPECTRUM_DISPLAY, "Spectrum display"},
    Separator,
    {ID_DISPLAY_SETTINGS, "Display settings"},
    {ID_ARRANGE_PANELS, "Arrange panels"},
    Separator,
    {ID_LOG_WINDOW_1, "Log (window 1)"},
    {ID_LOG_WINDOW_2, "Log (window 2)"},
    Separator,
    {ID_RESET_ALARMS, "Reset current alarm state"},
    {ID_DESKTOP_NOTIFICATIONS, "Desktop notifications"},
};
inline constexpr MenuItem HelpMenuItems[] = {
    {ID_APP_ABOUT, "About program"},
};

// Titles and item tables are paired here, in display order. The arrays must be defined above this
// point, since each span is built from one.
inline constexpr Menu MainMenu[] = {
    {"Control", ControlMenuItems},
    {"Mode", ModeMenuItems},
    {"View", ViewMenuItems},
    {"Help", HelpMenuItems},
};

// The tray icon's menu; its first item is the default one.
inline constexpr MenuItem TrayMenuItems[] = {
    {ID_NEW_SCAN, "New module scan"},
    Separator,
    {ID_ADAPTATION, "Adaptation"},
    {ID_DETECTING, "Detecting"},
    {ID_CLEAR_ADAPTATION, "Clear adaptation results"},
    Separator,
    {ID_DEFAULT_SETTINGS, "Default settings"},
    Separator,
    {ID_APP_EXIT, "Exit"},
};

// Tray pictures, by their resource numbers.
enum TrayIconId : int {
    // The detecting pictures are not numbered in one run (198 is followed by 200), so a frame
    // number cannot simply be added to the first; ChooseTrayIcon goes through a table.
    TrayAdapting = 195,
    TrayEventOpen = 196,
    TrayDetecting0 = 197,
    TrayDetecting1 = 198,
    TrayDetecting2 = 200,
    TrayDetecting3 = 201,
    TrayAdaptationFinished = 202,
    TrayNoModule = 203,
};

}  // namespace kestal

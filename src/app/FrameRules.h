// Rules of the main frame that are plain functions of the settings and the panels' values.
#pragma once

#include <span>

#include "app/HostPort.h"
#include "settings/SettingsBlock.h"

namespace kestal {

// The first-run dialog: what it shows on opening, and what OK stores.
FirstRunChoice FirstRunInitialChoice(const SettingsBlock& s);
void ApplyFirstRunOK(SettingsBlock& s, const FirstRunChoice& choice);
// The first-run dialog is shown unless it was once confirmed and then turned off.
bool FirstRunDue(const SettingsBlock& s);

// The automatic end of an adaptation: some module is adapting and every adapting one is complete.
bool AdaptationFinished(const SettingsBlock& s);

// What the tray picture is chosen from, per module.
struct TrayModuleValues {
    int missedReports;
    int eventsOpened;
    int eventsClosed;
};

// Chooses the tray picture; advances trayFrame while the detecting animation runs.
int ChooseTrayIcon(std::span<const TrayModuleValues> modules, int modeFlags, bool adaptationFinished,
                   bool blinkPhase, int& trayFrame);

// The panel rectangle stored for the standard display from a panel's window rectangle: in the
// spectrum display only the position is taken over.
Rect StoredPanelRect(const Rect& stored, const Rect& window, bool spectrumView);

// The main window is shown maximised when its stored rectangle's numbers add up to 200 or less.
bool MainWindowMaximised(const Rect& r);

// A panel's minimum outer size in the standard display, and the outer size of a spectrum panel
// where no window tells it (the window's frame around the 560 x 290 client area decides).
inline constexpr int PanelMinWidth = 170;
inline constexpr int PanelMinHeight = 90;
inline constexpr int SpectrumPanelWidth = 566;
inline constexpr int SpectrumPanelHeight = 316;

}  // namespace kestal

// What only the window system can do, as the engine asks for it. The Qt console, the headless
// console and the tests each implement it. Calls marked "any thread" may come from the polling
// worker and must be queued to the window thread; all others come from the window thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "settings/SettingsBlock.h"

namespace kestal {

// What the first-run dialog shows and returns.
struct FirstRunChoice {
    int selectedEntry = -1;  // list entry: 0 is "2" ... 30 is "32"; -1 none
    bool noShow = false;     // "Do not show this window again"
};

enum class MessageButtons { Ok, YesNo };
enum class MessageIcon { None, Exclamation, Warning, Information, Error };
enum class Answer { Ok, Cancel, Yes, No };

inline constexpr std::string_view AppTitle = "Kestal";  // caption of boxes that name none

class HostPort {
  public:
    virtual ~HostPort() = default;

    // A message box; returns the button pressed (the headless console answers No or Cancel,
    // and Ok for a box whose only button is OK).
    virtual Answer MessageBox(std::string_view text, std::string_view caption, MessageButtons buttons,
                              MessageIcon icon) = 0;
    // The plain OK box with the exclamation icon and the application title.
    Answer ShowMessage(std::string_view text) {
        return MessageBox(text, AppTitle, MessageButtons::Ok, MessageIcon::Exclamation);
    }

    // Panels and the main window (window thread). Rectangles are screen coordinates.
    virtual void ShowPanel(int module, bool visible) = 0;
    virtual void SetPanelTitle(int module, const std::string& title) = 0;
    // spectrumLayout: the fixed 566 x 316 size at rect's top-left corner, without sizing border.
    virtual void PlacePanel(int module, const Rect& rect, bool spectrumLayout) = 0;
    virtual std::optional<Rect> PanelWindowRect(int module) const = 0;  // none while it has no window
    virtual void PlaceMainWindow(const std::optional<Rect>& rect) = 0;  // none: maximised
    virtual std::optional<Rect> MainWindowRect() const = 0;             // none without a window
    virtual void RepaintView() = 0;                                     // the main view behind the panels

    // The frame's two timers (500 ms and 1000 ms); they call CMainFrame::OnTimer1 and OnTimer2.
    virtual void StartTimers() = 0;
    virtual void StopTimers() = 0;

    // From the polling worker (any thread): queued to the window thread.
    virtual void RequestRepaint(int module) = 0;
    virtual void RequestShowPanel(int module) = 0;
    virtual void PlayAlarmSound() = 0;

    // The link-error dialog: shown without blocking; it watches the link by itself and
    // reports its end to the frame (OK once polling runs again, Cancel for "Abort  program").
    virtual void ShowLinkErrorDialog() = 0;
    // The scan progress dialog: 5 s, on top.
    virtual void ShowScanProgress() = 0;
    // The main window, or a panel in it, is the foreground window.
    virtual bool IsForeground() const = 0;

    // Modal dialogs of the shell.
    virtual bool RunFirstRunDialog(FirstRunChoice& choice) = 0;  // true on OK
    virtual void ShowAboutDialog() = 0;
    // The service dialogs opened by the view's key sequences (1 or 2).
    virtual void OpenServiceDialog(int which) = 0;
    // The Open or Save As dialog with the filter "CFG files (*.cfg)"; none when cancelled.
    virtual std::optional<std::string> ChooseSettingsFile(bool save) = 0;

    // Tray icon: false when there is no notification area (the console runs without one).
    virtual bool AddTrayIcon() = 0;
    virtual void SetTrayIcon(int icon) = 0;
    virtual void RemoveTrayIcon() = 0;

    // Ends the program the way closing the main window does.
    virtual void RequestClose() = 0;

    // One line about a change of the link, of the mode, or an event opened or closed
    // (the headless console prints it; a window may ignore it).
    virtual void Notice(std::string_view line) { (void)line; }
};

}  // namespace kestal

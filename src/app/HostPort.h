// What only the window system can do, as the engine asks for it. The Qt console, the headless
// console and the tests each implement it. Calls marked "any thread" may come from the polling
// worker and must be queued to the window thread; all others come from the window thread.
#pragma once

#include <string>
#include <string_view>

namespace kestal {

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

    // Panels (window thread).
    virtual void ShowPanel(int module, bool visible) = 0;
    virtual void SetPanelTitle(int module, const std::string& title) = 0;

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

    // Tray icon: false when there is no notification area (the console runs without one).
    virtual bool AddTrayIcon() = 0;
    virtual void SetTrayIcon(int icon) = 0;
    virtual void RemoveTrayIcon() = 0;

    // Ends the program the way closing the main window does.
    virtual void RequestClose() = 0;
};

}  // namespace kestal

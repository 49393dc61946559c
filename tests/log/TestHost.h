// A host that shows nothing and remembers the message boxes it was asked for.
#pragma once

#include <string>
#include <vector>

#include "app/HostPort.h"

namespace kestal::testing {

// Stands in for the user interface, so that code needing a HostPort runs without windows. Message
// boxes are stored in call order for the test to inspect; the other requests do nothing, and
// queries get fixed answers that do not depend on earlier calls.
struct MessageBoxCall {
    std::string text;
    std::string caption;
    MessageButtons buttons;
    MessageIcon icon;
};

class TestHost : public HostPort {
  public:
    std::vector<MessageBoxCall> boxes;

    Answer MessageBox(std::string_view text, std::string_view caption, MessageButtons buttons,
                      MessageIcon icon) override {
        // The views are copied into strings because the caller's text may be gone by the time the
        // test looks at it.
        boxes.push_back({std::string(text), std::string(caption), buttons, icon});
        // The answer is Ok whichever buttons were asked for, so paths that depend on another
        // answer are not reached through this host.
        return Answer::Ok;
    }
    void ShowPanel(int, bool) override {}
    void SetPanelTitle(int, const std::string&) override {}
    void PlacePanel(int, const Rect&, bool) override {}
    std::optional<Rect> PanelWindowRect(int) const override { return std::nullopt; }
    void PlaceMainWindow(const std::optional<Rect>&) override {}
    std::optional<Rect> MainWindowRect() const override { return std::nullopt; }
    void RepaintView() override {}
    void StartTimers() override {}
    void StopTimers() override {}
    void RequestRepaint(int) override {}
    void RequestShowPanel(int) override {}
    void PlayAlarmSound() override {}
    void ShowLinkErrorDialog() override {}
    void ShowScanProgress() override {}
    bool IsForeground() const override { return true; }
    // False leaves the caller's choice object untouched.
    bool RunFirstRunDialog(FirstRunChoice&) override { return false; }
    void ShowAboutDialog() override {}
    void OpenServiceDialog(int) override {}
    std::optional<std::string> ChooseSettingsFile(bool) override { return std::nullopt; }
    bool AddTrayIcon() override { return false; }
    void SetTrayIcon(int) override {}
    void RemoveTrayIcon() override {}
    void RequestClose() override {}
};

}  // namespace kestal::testing

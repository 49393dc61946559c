// A host and a canvas that do nothing, so a benchmark measures the engine alone.
#pragma once

#include "app/HostPort.h"
#include "monitor/Canvas.h"

namespace kestal::bench {

// Keeps no state: each override has an empty body or returns a fixed answer, so what the engine
// sets is not reported back. After PlacePanel, for instance, PanelWindowRect still returns
// nothing.
class QuietHost : public HostPort {
  public:
    // Answers Ok at once, whatever buttons were asked for, so a benchmark does not stop to wait
    // for an operator.
    Answer MessageBox(std::string_view, std::string_view, MessageButtons, MessageIcon) override {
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
    // A fixed true, so engine code that asks sees a host that is always in front.
    bool IsForeground() const override { return true; }
    bool RunFirstRunDialog(FirstRunChoice&) override { return false; }
    void ShowAboutDialog() override {}
    void OpenServiceDialog(int) override {}
    std::optional<std::string> ChooseSettingsFile(bool) override { return std::nullopt; }
    bool AddTrayIcon() override { return false; }
    void SetTrayIcon(int) override {}
    void RemoveTrayIcon() override {}
    void RequestClose() override {}
};

// Drawing calls are discarded, but the size is a fixed 240 by 100, so layout code still has real
// dimensions to calculate with.
class NullCanvas : public Canvas {
  public:
    int Width() const override { return 240; }
    int Height() const override { return 100; }
    void FillRect(int, int, int, int, Color) override {}
    void Rectangle(int, int, int, int) override {}
    void MoveTo(int, int) override {}
    void LineTo(int, int) override {}
    void TextOut(int, int, std::string_view) override {}
    // This and the two selectors return the value passed in, not an earlier one, since none is
    // stored. Passing the result back later changes nothing.
    Color SetTextColor(Color c) override { return c; }
    Pen SelectPen(Pen p) override { return p; }
    Font SelectFont(Font f) override { return f; }
};

}  // namespace kestal::bench

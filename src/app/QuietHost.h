// The host port of a console without windows: every call does nothing and every question gets
// its safe answer. The headless console and the test hosts override only what they need.
#pragma once

#include "app/HostPort.h"

namespace kestal {

// Implements the host port with no display behind it, so that code written against HostPort runs
// unchanged without windows. Calls that only show or move something have empty bodies, and calls
// that ask report absence or refusal. The class holds no state, so an answer does not depend on
// earlier calls, and forms passed by reference come back unchanged.
class QuietHost : public HostPort {
  public:
    // A box with only an OK button counts as acknowledged; other button sets get No, so a question
    // is not taken as agreed to.
    Answer MessageBox(std::string_view, std::string_view, MessageButtons buttons, MessageIcon) override {
        return buttons == MessageButtons::Ok ? Answer::Ok : Answer::No;
    }
    void SetPanelTitle(int, const std::string&) override {}
    void SetPanelToolTip(int, const std::string&) override {}
    void PlacePanel(int, const Rect&, bool) override {}
    void SetPanelWaterfallRows(int, int) override {}
    // An empty optional, not a zero Rect, lets a caller tell a missing window from one without
    // size.
    std::optional<Rect> PanelWindowRect(int) const override { return std::nullopt; }
    void PlaceMainWindow(const std::optional<Rect>&) override {}
    std::optional<Rect> MainWindowRect() const override { return std::nullopt; }
    void RepaintView() override {}
    std::optional<Rect> ViewRect() const override { return std::nullopt; }
    void StartTimers() override {}
    void StopTimers() override {}
    void RequestRepaint(int) override {}
    void RequestShowPanel(int) override {}
    void PlayAlarmSound() override {}
    void ShowLinkErrorDialog() override {}
    void ShowScanProgress() override {}
    bool IsForeground() const override { return false; }
    bool RunFirstRunDialog(FirstRunChoice&) override { return false; }
    void ShowAboutDialog() override {}
    // The confirm callback is not called, so CMainFrame::OpenSettings applies nothing and its
    // outcome stays as constructed.
    bool RunSettingsDialog(SettingsForm&, const FormOK<SettingsForm>&) override { return false; }
    bool RunExcludedRangesDialog(ExcludedRangesForm&, const FormOK<ExcludedRangesForm>&) override {
        return false;
    }
    // CMainFrame applies this form and the next one only on true, so false leaves the settings as
    // they are.
    bool RunServiceMenuDialog(ServiceMenuForm&) override { return false; }
    bool RunAdditionalSettingsDialog(AdditionalSettingsForm&) override { return false; }
    bool RunNameDialog(NameForm&) override { return false; }
    bool RunDisplayOptionsDialog(DisplayOptionsForm&) override { return false; }
    void ShowSpectrumDialog() override {}
    void HideSpectrumDialog() override {}
    int TrackPanelMenu(int, int, int, const PanelPopup&) override { return 0; }
    std::optional<std::string> ChooseSettingsFile(bool, const std::string&) override { return std::nullopt; }
    std::optional<std::string> ChooseExportFile(int, ExportKind, const std::string&) override {
        return std::nullopt;
    }
    // Fails with a reason the caller can pass on; error may be null when no reason is wanted.
    bool SavePanelPicture(int, const std::string&, std::string* error) override {
        if (error) *error = "there is no window";
        return false;
    }
    void ShowLogWindow(int) override {}
    void RunDateWarningDialog(std::int32_t&) override {}
    std::optional<std::string> ChooseReportFile() override { return std::nullopt; }
    bool AddTrayIcon() override { return false; }
    void SetTrayIcon(int) override {}
    void RemoveTrayIcon() override {}
    void RequestClose() override {}
    void ShowPanel(int, bool) override {}
    void Observe(const Observation&) override {}
};

}  // namespace kestal

// The Qt host of the main frame: windows, panels, timers, dialogs, tray icon and sound, as the
// engine asks for them. Requests of the polling worker are queued to the window thread; repaint
// requests are gathered so that one burst gives one repaint per panel.
#pragma once

#include <QLabel>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

#include "app/HostPort.h"
#include "settings/SettingsBlock.h"
#include "ui/AlarmSound.h"
#include "ui/CSystemTray.h"
#include "ui/DesktopNotifier.h"
#include "ui/FrameSlot.h"
#include "ui/MainWindow.h"
#include "ui/PanelWindow.h"
#include "ui/WindowPlacement.h"

namespace kestal {

class CDlgProc1;
class CDlgSpectrum;
class CDlgPrt;

class QtHost final : public QObject, public HostPort {
    Q_OBJECT
  public:
    QtHost();
    ~QtHost() override;

    // The frame the windows talk to; null detaches them.
    void SetFrame(CMainFrame* frame) { slot_.frame = frame; }
    // The frame is being constructed and created (the host starts so): a close asked meanwhile
    // ends the open dialog and waits until the creation is over.
    void SetCreating(bool creating) { creating_ = creating; }
    CMainFrame* Frame() const { return slot_.frame; }

    MainWindow& Window() { return *window_; }
    CSystemTray& Tray() { return *tray_; }
    QMenu& TrayMenu() { return trayMenu_; }
    PanelWindow* Panel(int module) const;  // null until the frame first placed or showed it
    bool TimersRunning() const { return timer1_.isActive(); }

    // Screen coordinates, mapped to and from the main view behind the panels.
    QPoint ToScreen(QPoint viewPoint) const;
    QPoint FromScreen(QPoint screenPoint) const;

    // HostPort
    Answer MessageBox(std::string_view text, std::string_view caption, MessageButtons buttons,
                      MessageIcon icon) override;
    void ShowPanel(int module, bool visible) override;
    void SetPanelTitle(int module, const std::string& title) override;
    void SetPanelToolTip(int module, const std::string& text) override;
    void PlacePanel(int module, const Rect& rect, bool spectrumLayout) override;
    void SetPanelWaterfallRows(int module, int rows) override;
    std::optional<Rect> PanelWindowRect(int module) const override;
    void PlaceMainWindow(const std::optional<Rect>& rect) override;
    std::optional<Rect> MainWindowRect() const override;
    void RepaintView() override;
    std::optional<Rect> ViewRect() const override;
    void StartTimers() override;
    void StopTimers() override;
    void RequestRepaint(int module) override;
    void RequestShowPanel(int module) override;
    void PlayAlarmSound() override;
    void ShowLinkErrorDialog() override;
    void ShowScanProgress() override;
    bool IsForeground() const override;
    bool RunFirstRunDialog(FirstRunChoice& choice) override;
    void ShowAboutDialog() override;
    bool RunSettingsDialog(SettingsForm& form, const FormOK<SettingsForm>& onOK) override;
    bool RunExcludedRangesDialog(ExcludedRangesForm& form, const FormOK<ExcludedRangesForm>& onOK) override;
    bool RunServiceMenuDialog(ServiceMenuForm& form) override;
    bool RunAdditionalSettingsDialog(AdditionalSettingsForm& form) override;
    bool RunNameDialog(NameForm& form) override;
    bool RunDisplayOptionsDialog(DisplayOptionsForm& form) override;
    void ShowSpectrumDialog() override;
    void HideSpectrumDialog() override;
    int TrackPanelMenu(int module, int x, int y, const PanelPopup& popup) override;
    std::optional<std::string> ChooseExportFile(int module, ExportKind kind,
                                                const std::string& folder) override;
    bool SavePanelPicture(int module, const std::string& path, std::string* error) override;
    CDlgSpectrum* SpectrumDialog() const;  // null until first shown
    std::optional<std::string> ChooseSettingsFile(bool save, const std::string& folder) override;
    void ShowLogWindow(int window) override;
    void RunDateWarningDialog(std::int32_t& noDateWarning) override;
    std::optional<std::string> ChooseReportFile() override;
    CDlgPrt* LogWindow(int window) const { return logWindows_[window == 1 ? 1 : 0]; }
    bool AddTrayIcon() override;
    void SetTrayIcon(int icon) override;
    void RemoveTrayIcon() override;
    void RequestClose() override;
    // The link's health goes to the status bar; the rest the window shows by itself.
    void Observe(const Observation& observation) override;
    void NotifyAlarm(const AlarmNotice& notice) override;
    void BringPanelForward(int module) override;
    // The notifier NotifyAlarm uses; made at the first notice unless given beforehand.
    void SetNotifier(std::unique_ptr<DesktopNotifier> notifier);
    // A problem no dialog asked about stays in view, with its time, beside the link's health,
    // in red until it is resolved (the file written again).
    void ShowProblem(const std::string& text, bool resolved);
    bool CloseRequested() const override;

  private:
    static bool ValidModule(int module) { return module >= 0 && module < MaxModules; }
    class ModalScope;
    template <class Dialog, class Form, class... Args>
    bool RunFormDialog(Form& form, Args&&... args);
    PanelWindow& EnsurePanel(int module);
    void KeepPanelInView(PanelWindow& panel);
    void KeepPanelsInViewSoon();
    bool eventFilter(QObject* watched, QEvent* event) override;
    QWidget* DialogParent() const;
    bool OnWindowClosing();
    void EndModalWindows();
    void RepaintRequested();
    void KeepForegroundAfterModal();
    void ShowRequested();

    FrameSlot slot_;
    CommandHandlers commands_;
    std::unique_ptr<MainWindow> window_;
    std::unique_ptr<DesktopNotifier> notifier_;
    QMenu trayMenu_;
    std::unique_ptr<CSystemTray> tray_;
    std::array<PanelWindow*, MaxModules> panels_{};
    QTimer timer1_;
    QTimer timer2_;
    AlarmSound sound_;
    QPointer<CDlgProc1> linkErrorDialog_;
    QPointer<CDlgSpectrum> spectrumDialog_;
    QPointer<QLabel> fileProblem_;  // in the status bar: a write no dialog asked for that failed
    std::array<CDlgPrt*, 2> logWindows_{};

    // The close waits while the frame is created or a modal dialog of ours runs (the frame is
    // inside a call then); the dialogs are ended as Esc would, and the close follows.
    bool creating_ = true;
    int modalDepth_ = 0;
    bool closePending_ = false;
    bool foregroundAfterModal_ = false;

    std::unique_ptr<WindowPlacement> placement_;

    std::atomic<std::uint32_t> repaintMask_{0};
    std::atomic<std::uint32_t> showMask_{0};
};

}  // namespace kestal

// The main frame: owns everything that lives for the whole run and carries out every operator
// command. The window system reaches it through this interface; it reaches the window system
// through HostPort.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/AlarmNotices.h"
#include "app/Commands.h"
#include "app/HostPort.h"
#include "app/LinkHealth.h"
#include "app/Observation.h"
#include "app/Publishing.h"
#include "link/AlarmList.h"
#include "link/CorrectionState.h"
#include "link/LinkSupervision.h"
#include "link/ReportDecoder.h"
#include "log/LogWriteWatch.h"
#include "log/PictureWriteWatch.h"
#include "monitor/Canvas.h"
#include "monitor/MainView.h"
#include "monitor/SpectrumDisplay.h"
#include "settings/Additions.h"
#include "settings/SettingsBlock.h"

namespace kestal {

class CFTDI;
class CDlgKestal;
class DataFolderLock;
class EventLog;
class LinkSupervision;
class LogWindow;
class PanelSet;
class PictureWriter;
class SpectrumSettings;
struct EventLogChange;

class CMainFrame {
  public:
    // Construction: the driver library is loaded and the factory settings applied.
    // screenHeight is the primary screen's height in pixels (the factory panel layout).
    CMainFrame(HostPort& host, int screenHeight);
    ~CMainFrame();
    CMainFrame(const CMainFrame&) = delete;
    CMainFrame& operator=(const CMainFrame&) = delete;

    // Window creation: the data folder locked, paths in workingDir, settings read, log counted,
    // tray icon, first-run dialog, panels and timers, polling worker. Returns 0 to go on, -1 to
    // stop (another console holds the folder: nothing was touched). When the host
    // reports a close asked meanwhile, the rest of the start-up is left out and the host closes.
    int OnCreate(const std::string& workingDir);
    // Before OnCreate: the start-up then starts publishing the log and the health to the broker.
    void SetPublishing(const PublishingChoice& choice) { publishing_ = choice; }
    // Before OnCreate: new alarms are told on the desktop (HostPort::NotifyAlarm) from this start
    // on, as "View" > "Desktop notifications" would turn them on.
    void TurnOnNotifications() { notificationsChosen_ = true; }
    // A click on an alarm's notification: its panels come forward, the first one on top.
    void OnAlarmNoticeClicked(const std::vector<int>& modules);
    // The orderly shutdown: every way of ending the program leads here, at any moment after the
    // settings were read; the host calls it outside any modal dialog.
    void OnClose();

    // The two timers' ticks.
    static constexpr std::chrono::milliseconds Timer1Period = LinkSupervision::TickPeriod;
    static constexpr std::chrono::milliseconds Timer2Period{1000};
    void OnTimer1();
    void OnTimer2();

    // Commands of the main menu and the tray menu.
    bool IsCommandEnabled(int id) const;
    bool IsCommandChecked(int id) const;
    void OnCommand(int id);

    // Panel windows.
    void PaintPanel(int module, Canvas& canvas);  // one update pass
    void OnPanelOK(int module);                   // Enter: out of service, hidden
    void OnPanelCancel(int module);               // Escape: hidden, still in service
    void OnPanelClick(int module);                // left or right button: alarm state cleared
    void OnPanelMouseMove(int module, int x);
    // A left click at x of the plot: the delta marker goes there while it is shown.
    void OnPanelPlotClick(int module, int x);
    // A key on a panel (a letter in upper case, PanelKeyLeft or PanelKeyRight): the spectrum
    // display's additions. Returns whether the key had a command.
    bool OnPanelKey(int module, int key, bool shift);
    // Right button: the alarm state is cleared, then the panel's pop-up menu runs.
    void OnPanelRightButton(int module, int x, int y);
    void OnPanelCommand(int module, int id);
    std::string PanelTitle(int module) const;

    // The main view behind the panels.
    void DrawView(Canvas& canvas);
    void OnViewKey(char key);  // the three-digit key sequences of the service dialogs

    // The link-error dialog ended: ok once polling runs again, otherwise "Abort  program".
    void OnLinkErrorDialogClosed(bool ok);
    std::int32_t LinkState() const;

    // The operations behind the commands.
    void CreatePanels();
    void DestroyPanels();
    void ScanModules();
    void StartAdaptation();
    void StartDetecting();
    void ClearAdaptation();
    void ConfirmClearAdaptation();
    void TakeInactiveOffline();
    void TakeAllOnline();
    void ResetAlarms();
    // The panels in service, those hidden by Escape shown again, in a grid that fits the view;
    // their places are kept as a drag would keep them.
    void ArrangePanels();
    void RestoreDefaults();
    void ShowStandardView();
    void ShowSpectrumView();
    void LoadSettings();
    void SaveSettings();
    // The settings dialogs (SettingsCommands.cpp).
    void OpenSettings();
    void OpenExcludedRanges();  // the settings dialog's "здесь ..." button
    void OpenServiceMenu();
    void OpenAdditionalSettings();
    void RequestCorrectionTable();  // the service menu's "Запрос корректирующей ЧХ"
    std::int32_t RangesToSend() const { return rangesToSend_.load(); }
    const CorrectionState& Correction() const { return correction_; }
    void OpenDisplaySettings();
    void RenamePanel(int module);
    void OpenLogWindow(int index);
    // After a deletion of the log: the panels' event counters, and those kept across rebuilds.
    void ResetEventCounters();

    SettingsBlock& Settings() { return settings_; }
    const SettingsBlock& Settings() const { return settings_; }
    CDlgKestal* Panel(int module);
    // The rules of the spectrum settings window; none until it was first opened.
    SpectrumSettings* SpectrumDialog() { return spectrumDialog_.get(); }
    SpectrumSubtraction& Subtraction() { return subtraction_; }
    // The console's additions to the displays (additions.cfg).
    const ConsoleAdditions& Additions() const { return additions_; }
    const std::string& AdditionsPath() const { return additionsPath_; }
    LogWindow& LogWindowAt(int index) { return *logWindows_[index == 1 ? 1 : 0]; }
    EventLog& Log() { return *log_; }
    const std::string& ConfigPath() const { return configPath_; }
    // Where current.cfg and protocol.dat are kept; the file dialogs open there.
    std::string DataFolder() const;
    const std::string& LogPath() const { return logPath_; }
    // The writer of the events' pictures beside the log; none before the start-up.
    PictureWriter* Pictures() { return pictures_.get(); }
    int TrayIcon() const { return trayIcon_; }

  private:
    void UpdateTrayIcon(bool adaptationFinished);
    void CheckHighLevel();
    void RefreshWindowRects(SettingsBlock& s);
    // Why the settings are written: a failure is shown in a box for the command, and as a
    // notice and on standard error for the periodic save and the save on exit.
    enum class SaveReason { Periodic, Exit, Command };
    bool WriteSettings(const std::string& path, SaveReason reason);
    void StopWorker();
    void ReadAdditionsFile();
    // "Load settings": the additions saved beside the settings file, when there are any.
    void LoadAdditionsBeside(const std::string& settingsPath);
    void SaveAdditions();
    void ApplyNotifications();
    void OnSpectrumCommand(int module, int id);
    void ExportTrace(int module);
    void ExportPicture(int module);
    void ObserveLinkState();
    void SampleLinkHealth();
    void WarnOfUnusableFiles();
    void ReadStartSettings();
    void ReportLogWrites();
    void ReportPictureWrites();
    void StartPublishing(const std::string& workingDir);
    void PublishHealth(const LinkHealthReport& report, LinkHealthObserved& observed);

    HostPort& host_;
    int screenHeight_;
    SettingsBlock settings_{};
    std::unique_ptr<CFTDI> link_;
    std::unique_ptr<PanelSet> panels_;
    std::unique_ptr<EventLog> log_;
    std::unique_ptr<PictureWriter> pictures_;  // from the start-up to the close
    PictureWriteWatch pictureWrites_;
    LogWriteWatch logWrites_;
    std::unique_ptr<LogWindow> logWindows_[2];
    std::unique_ptr<LinkSupervision> supervision_;
    std::thread workerThread_;

    AlarmList alarmList_;
    std::uint32_t alarmListCursor_ = 0;  // worker only
    std::uint32_t alarmListAdds_ = 0;
    std::atomic<std::int32_t> rangesToSend_{0};
    CorrectionState correction_;
    SpectrumSubtraction subtraction_;
    std::unique_ptr<SpectrumSettings> spectrumDialog_;
    LinkDiagnostics diagnostics_;
    std::atomic<std::int32_t> beepCycles_{0};

    ConsoleAdditions additions_;
    std::string additionsPath_;
    bool additionsSaveBlocked_ = false;  // the file could not be read whole: it stays as it is
    std::string configPath_;
    std::string logPath_;
    std::unique_ptr<DataFolderLock> folderLock_;  // held from the start-up to the end of the close
    // current.cfg was there but unusable at the start: the run never writes over it.
    bool configSaveBlocked_ = false;
    std::int32_t blinkPhase_ = 0;
    std::int32_t highLevelCheckCountdown_ = 5;  // HighLevelCheckCountdown
    std::int32_t trayFrame_ = 0;
    int trayIcon_ = TrayAdapting;
    int lastLinkState_ = 0;
    int lastMode_ = 0;
    ServiceKeys serviceKeys_;
    bool rangesConfirmed_ = false;  // the excluded-ranges dialog was confirmed during OpenSettings
    LinkHealth health_;
    PublishingChoice publishing_;
    AlarmNotices notices_{NotificationChoice{}};
    bool notificationsChosen_ = false;
    std::unique_ptr<Publisher> publisher_;
    std::optional<LinkHealthReport> publishedHealth_;
    std::string publishProblem_;
    std::string panelToolTips_[MaxModules];
    // Panels hidden by Escape: still in service, but their zones are not watched.
    std::array<bool, MaxModules> hiddenByEscape_{};
    bool created_ = false;
};

}  // namespace kestal

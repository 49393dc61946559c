/*
 * Holds the console together: one frame owns the settings, link, panels, log, pictures and
 * publisher, while a worker thread polls the station. OnCreate builds the parts in a fixed order
 * and starts the worker last; OnClose stops the worker before it saves or frees anything. In
 * between, Timer 1 tends the link and the files, and Timer 2 the display, the mode and the health
 * report. Mode, view and module flags go through SharedSettings, which the worker gets too, and
 * report values are read inside WithReport.
 */
#include "app/CMainFrame.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <thread>

#include "app/DataFolderLock.h"
#include "app/FrameRules.h"
#include "app/LogWindow.h"
#include "app/PanelLayout.h"
#include "link/CFTDI.h"
#include "link/LinkSupervision.h"
#include "link/ModuleScan.h"
#include "link/PollWorker.h"
#include "log/EventLog.h"
#include "log/EventPictureFile.h"
#include "log/PictureWriter.h"
#include "monitor/CDlgKestal.h"
#include "monitor/MainView.h"
#include "monitor/PanelSet.h"
#include "monitor/SpectrumSettings.h"
#include "monitor/UpdatePanel.h"
#include "settings/ConfigFile.h"
#include "settings/FactorySettings.h"
#include "settings/ModuleName.h"
#include "settings/RegularFile.h"
#include "settings/SharedSettings.h"
#include "settings/WriteTarget.h"
#include "text/TerminalText.h"

namespace kestal {

namespace {

// Above this fill level of a module's template (65536 = 100 %) the console warns once.
constexpr std::int32_t HighFillFraction = 39400;

// Steady time, not wall-clock time: intervals measured with it do not jump when the system clock
// is set.
std::int64_t SteadyMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// A problem with one of the console's files that no dialog asked about, or its end: a notice
// (the headless console's output, the window's status bar) and a line on standard error.
void ReportFileProblem(HostPort& host, const std::string& line, bool resolved = false) {
    host.Observe(FileProblemObserved{line, resolved});
    std::fprintf(stderr, "kestal: %s\n", TerminalText(line).c_str());
}

bool Ask(HostPort& host, std::string_view question) {
    return host.MessageBox(question, "Warning", MessageButtons::YesNo, MessageIcon::Warning) == Answer::Yes;
}

}  // namespace

CMainFrame::CMainFrame(HostPort& host, int screenHeight)
    : host_(host),
      screenHeight_(screenHeight),
      link_(std::make_unique<CFTDI>(host)),
      panels_(std::make_unique<PanelSet>()),
      log_(std::make_unique<EventLog>(settings_)) {
    // The factory values come first, so that the frame holds a full set before OnCreate reads the
    // file over it.
    FactorySettings(
        settings_, screenHeight_, [this] { StartAdaptation(); }, [this] { correction_.ClearRequests(); });
    // A save asked for by the supervision counts as Periodic, so a failure becomes a notice and
    // opens no dialog.
    supervision_ = std::make_unique<LinkSupervision>(LinkSupervision::Context{
        *link_, settings_, host_, [this] { WriteSettings(configPath_, SaveReason::Periodic); },
        [this] { ScanModules(); }});
    // The host is told of every change, but only an opening can lead to a desktop notice. One that
    // the interval holds back is sent later by OnTimer2.
    log_->SetListener([this](const EventLogChange& change) {
        host_.Observe(change);
        if (!change.opened) return;
        if (auto notice = notices_.EventOpened(change.record, settings_, SteadyMs()))
            host_.NotifyAlarm(*notice);
    });
    for (int i = 0; i < 2; ++i)
        logWindows_[i] = std::make_unique<LogWindow>(
            i, LogWindow::Context{settings_, *log_, host_, [this] {
                                      ResetEventCounters();
                                      if (pictures_)
                                          pictures_->Clear();  // they belonged to the deleted records
                                  }});
}

CMainFrame::~CMainFrame() {
    // OnClose clears created_, so a frame that is already closed is not closed twice.
    if (created_) OnClose();
}

// The result can be null, and the callers here test it before use.
CDlgKestal* CMainFrame::Panel(int module) {
    return panels_->Panel(module);
}
std::int32_t CMainFrame::LinkState() const {
    return link_->LinkState.load();
}

// ---- start-up and shutdown ----

std::string CMainFrame::DataFolder() const {
    return std::filesystem::path(configPath_).parent_path().string();
}

// Returns -1 only when the folder lock is not held; created_ is still false then, so OnClose does
// nothing. A 0 can also mean that a close was asked for on the way, in which case there may be no
// panels and no worker.
int CMainFrame::OnCreate(const std::string& workingDir) {
    configPath_ = (std::filesystem::path(workingDir) / "current.cfg").string();
    logPath_ = (std::filesystem::path(workingDir) / "protocol.dat").string();

    // Before either file is touched: a second console on the folder would record every event
    // twice and close the first one's open events.
    folderLock_ = std::make_unique<DataFolderLock>(workingDir);
    if (!folderLock_->Held()) {
        host_.ShowMessage(folderLock_->Refusal());
        return -1;
    }
    additionsPath_ = (std::filesystem::path(workingDir) / AdditionsFileName).string();
    for (const std::string& path : {configPath_, additionsPath_})
        for (const std::string& removed : RemoveStaleSettingsTemps(path))
            ReportFileProblem(host_,
                              "removed " + removed + ", left by a save of the settings that was cut short");
    WarnOfUnusableFiles();
    ReadStartSettings();
    ReadAdditionsFile();
    // notificationsChosen_ switches the notices on over whatever the file says. The choice goes
    // into additions_, so a later save of the additions keeps it.
    if (notificationsChosen_) additions_.notify = 1;
    ApplyNotifications();
    // These belong to one run, not to the saved settings: a scan request or spectrum view stored
    // earlier is not taken up, and the console starts in the standard display.
    SharedSettings(settings_).scanRequest().store(0);
    SharedSettings(settings_).spectrumView().store(0);
    SharedSettings(settings_).sentReceiverMargin().store(0);
    settings_.reserved2836 = 0;

    log_->SetPath(logPath_);
    log_->CountEventLog([this] { return host_.CloseRequested(); });
    const std::string picturesPath = PicturesPathFor(logPath_);
    for (const std::string& removed : RemoveStaleSettingsTemps(picturesPath))
        ReportFileProblem(
            host_, "removed " + removed + ", left by a copy of the events' pictures that was cut short");
    pictures_ = std::make_unique<PictureWriter>(picturesPath);
    // After the count: the events a killed run left open are closed in the file, and their
    // closes are published too.
    StartPublishing(workingDir);
    // From here on a close writes the settings, however little of the start-up has run. A close
    // asked meanwhile (a signal, even during the first-run dialog) stops the start-up here and
    // leaves the orderly close to the host.
    created_ = true;
    if (host_.CloseRequested()) return 0;

    host_.AddTrayIcon();  // without a notification area the console runs without the icon

    if (FirstRunDue(settings_) || host_.FirstRunAnswered()) {
        FirstRunChoice choice = FirstRunInitialChoice(settings_);
        // Only an accepted dialog changes the settings and sets firstRunDone; a cancelled one
        // leaves both as they were.
        if (host_.RunFirstRunDialog(choice)) {
            ApplyFirstRunOK(settings_, choice);
            settings_.firstRunDone = 1;
        }
    }
    if (host_.CloseRequested()) return 0;

    CreatePanels();
    // Told once here, because OnTimer2 reports the mode only when it differs from lastMode_.
    lastMode_ = SharedSettings(settings_).modeFlags().load();
    host_.Observe(ModeObserved{lastMode_});
    // Started after CreatePanels, since the worker gets the panels. It works with this object's
    // own link, lists and counters, so it has to be joined before the frame goes; StopWorker does
    // that.
    workerThread_ = std::thread(
        PollWorker, PollContext{*link_, SharedSettings(settings_), alarmList_, alarmListCursor_,
                                rangesToSend_, correction_, diagnostics_, *panels_, host_, beepCycles_});
    return 0;
}

void CMainFrame::WarnOfUnusableFiles() {
    if (const WriteTarget config = ResolveWriteTarget(configPath_); !config.refusal.empty()) {
        host_.ShowMessage(config.refusal + ": the settings are not saved.");
        // Stops the periodic and exit saves, so that the trouble is told once and not at every
        // save. A save by command names its own file and still goes ahead.
        configSaveBlocked_ = true;
    }
    if (const WriteTarget log = ResolveWriteTarget(logPath_); !log.refusal.empty())
        host_.ShowMessage(log.refusal + ": no event can be recorded.");
    else if (IsPresentButNotRegular(logPath_))
        host_.ShowMessage(logPath_ + " is not a regular file: no event can be recorded.");
}

void CMainFrame::ReadStartSettings() {
    std::string reason;
    // Every result but Unreadable returns here with saving still allowed, unless
    // WarnOfUnusableFiles has blocked it.
    if (ReadSettings(configPath_, settings_, &reason) != SettingsRead::Unreadable) return;
    // An operator's file we may not read is still theirs: it is never replaced by ours.
    configSaveBlocked_ = true;
    const std::string what =
        IsPresentButNotRegular(configPath_) ? " is not a regular file" : " cannot be read (" + reason + ")";
    host_.ShowMessage(configPath_ + what + ": the factory settings are used and not saved.");
}

void CMainFrame::ReadAdditionsFile() {
    std::vector<std::string> problems;
    const AdditionsRead read = ReadAdditions(additionsPath_, additions_, &problems);
    // A partial read blocks saving too: additions_ then holds only what could be read, and writing
    // it back would drop the rest.
    additionsSaveBlocked_ = read == AdditionsRead::Unreadable || read == AdditionsRead::Partial ||
                            !ResolveWriteTarget(additionsPath_).refusal.empty();
    // The consequence joins the last problem, so it closes the report and makes no line of its
    // own.
    if (read == AdditionsRead::Unreadable && !problems.empty()) problems.back() += "; the defaults are used";
    for (const std::string& problem : problems) ReportFileProblem(host_, problem);
}

void CMainFrame::LoadAdditionsBeside(const std::string& settingsPath) {
    const std::string companion = AdditionsCompanionPath(settingsPath);
    // Read into a separate object, so that an unreadable companion leaves the running additions
    // untouched. Only Loaded and Partial replace them, and SaveAdditions then stores them in the
    // data folder's own file, not in the companion.
    ConsoleAdditions loaded;
    std::vector<std::string> problems;
    switch (ReadAdditions(companion, loaded, &problems)) {
        case AdditionsRead::Missing:
            return;  // saved before the additions went with the settings: they stay as they are
        case AdditionsRead::Unreadable:
            if (!problems.empty()) problems.back() += "; the display additions stay as they were";
            break;
        case AdditionsRead::Loaded:
        case AdditionsRead::Partial:
            additions_ = std::move(loaded);
            ApplyNotifications();
            SaveAdditions();
            break;
    }
    if (problems.empty()) return;
    // The operator asked for the file: the lines come in one box, the first few of a badly
    // damaged one.
    constexpr std::size_t ShownLines = 10;
    // With 13 problems the box lists 10 and ends with "... and 3 more".
    std::string text;
    for (std::size_t i = 0; i < std::min(problems.size(), ShownLines); ++i)
        text += (i ? "\n" : "") + problems[i];
    if (problems.size() > ShownLines)
        text += "\n... and " + std::to_string(problems.size() - ShownLines) + " more";
    host_.MessageBox(text, "Warning", MessageButtons::Ok, MessageIcon::Warning);
}

void CMainFrame::ApplyNotifications() {
    // The new object replaces the old one together with its gathered alarms and its interval, so
    // with notices on the next alarm is told at once.
    notices_ = AlarmNotices(NotificationChoice{additions_.notify != 0});
}

void CMainFrame::SaveAdditions() {
    // The path is empty until OnCreate sets it; the flag protects a file that could not be read in
    // full.
    if (additionsSaveBlocked_ || additionsPath_.empty()) return;
    std::string error;
    if (!WriteAdditions(additionsPath_, additions_, &error))
        ReportFileProblem(host_, "display additions not saved: " + error);
}

// The order matters. Timers and worker end first, so that neither changes anything during the
// saves; the files are written next; the folder lock goes last, since another console may use the
// folder from then on.
void CMainFrame::OnClose() {
    if (!created_) return;
    // Cleared before the work begins, so that a second call returns at once.
    created_ = false;
    host_.StopTimers();
    StopWorker();
    // The save asks the host for the panels' positions through RefreshWindowRects, so it has to
    // come before DestroyPanels.
    WriteSettings(configPath_, SaveReason::Exit);  // whatever becomes of it, the log is flushed
    SaveAdditions();
    if (!log_->FlushEventLog()) ReportFileProblem(host_, logPath_ + ": the last events could not be written");
    if (pictures_) {
        pictures_->Drain();  // what the passes handed over is written first
        // Comes after Drain, so that the health it checks covers the last writes as well.
        ReportPictureWrites();
    }
    pictures_.reset();
    publisher_.reset();  // what it has not published, the next start does
    DestroyPanels();
    host_.RemoveTrayIcon();
    folderLock_.reset();  // nothing of the folder is touched any more
}

void CMainFrame::StopWorker() {
    if (!workerThread_.joinable()) return;  // the start-up ended before it
    // A stop is only requested here. The loop looks every 200 ms for LinkStopped, and the join
    // then waits for the thread itself to end.
    link_->LinkState.RequestStop();
    while (link_->LinkState.load() != LinkStopped)
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    workerThread_.join();
}

// Brings the stored rects up to date just before a save. A window for which the host gives no rect
// keeps the stored one, and StoredPanelRect is told which display is on.
void CMainFrame::RefreshWindowRects(SettingsBlock& s) {
    const bool spectrum = SharedSettings(s).spectrumView().load() != 0;
    for (int i = 0; i < MaxModules; ++i)
        if (const auto rect = host_.PanelWindowRect(i))
            s.panelRect[i] = StoredPanelRect(s.panelRect[i], *rect, spectrum);
    if (const auto rect = host_.MainWindowRect()) s.mainWindowRect = *rect;
}

bool CMainFrame::WriteSettings(const std::string& path, SaveReason reason) {
    if (configSaveBlocked_ && reason != SaveReason::Command) return false;  // said at the start
    std::string error;
    bool written = false;
    // An exception becomes an error text like any other failure, so at exit OnClose still goes on
    // to flush the log.
    try {
        written = WriteSettingsFile(
            path, settings_, [this](SettingsBlock& s) { RefreshWindowRects(s); }, &error);
    } catch (const std::exception& e) {
        error = path + ": " + e.what();
    }
    if (written) return true;
    // The operator who gave the command gets a dialog; a periodic or exit save answers no request
    // and leaves a notice.
    if (reason == SaveReason::Command)
        host_.MessageBox("The settings could not be saved: " + error, "Error!", MessageButtons::Ok,
                         MessageIcon::Error);
    else
        ReportFileProblem(host_, "settings not saved: " + error);
    return false;
}

// ---- timers ----

void CMainFrame::OnTimer1() {
    ObserveLinkState();  // the worker may have given the link up since the last tick
    supervision_->Tick();
    // Looked at again because Tick may have changed the state itself; the change would otherwise
    // be told a tick late.
    ObserveLinkState();
    link_->ShowWorkerMessages();
    // At most the last seconds of events are lost however the program ends. A publishing
    // console writes every event at once: the file is what it publishes from.
    if (publisher_)
        log_->SecurePending();
    else
        log_->SecurePendingIfDue();
    ReportLogWrites();
    ReportPictureWrites();
}

void CMainFrame::ReportLogWrites() {
    // No value means that there is nothing to tell; `resolved` passes on whether the notice marks
    // the end of a problem.
    if (const auto notice = logWrites_.Check(log_->WriteHealth(), logPath_, SteadyMs()))
        ReportFileProblem(host_, notice->text, notice->resolved);
}

void CMainFrame::ReportPictureWrites() {
    // Null before OnCreate makes the writer and after OnClose drops it.
    if (!pictures_) return;
    if (const auto notice = pictureWrites_.Check(pictures_->Health(), pictures_->Path(), SteadyMs()))
        ReportFileProblem(host_, notice->text, notice->resolved);
}

void CMainFrame::ObserveLinkState() {
    const int state = link_->LinkState.load();
    // An unchanged state is no news. A value outside LinkClosed to LinkStopped is ignored and
    // lastLinkState_ kept, so the next valid state is compared with the last one told.
    if (state == lastLinkState_ || state < LinkClosed || state > LinkStopped) return;
    lastLinkState_ = state;
    health_.OnLinkState(state, diagnostics_.goodCycles.load(), SteadyMs(), log_->Now());
    host_.Observe(LinkStateObserved{state});
}

void CMainFrame::SampleLinkHealth() {
    const std::int64_t now = SteadyMs();
    const SharedSettings shared(settings_);
    const int count = ModuleCountBound(settings_);
    ModuleWatch modules[MaxModules];
    for (int i = 0; i < count; ++i) {
        CDlgKestal* p = Panel(i);
        // A module without a panel or taken offline keeps the default ModuleWatch, as do those
        // past the module count.
        if (!p || shared.moduleOffline(i).load() != 0) continue;
        // A module that is switched off or hidden with Escape is still passed on with its missed
        // reports, but marked as hidden.
        const bool hidden = shared.moduleEnabled(i).load() == 0 || hiddenByEscape_[i];
        modules[i] = {true, hidden, p->WithReport([](ReportValues& v) { return v.missedReports; })};
    }
    const LinkHealthReport report =
        health_.Sample(diagnostics_.goodCycles.load(), diagnostics_.badBlocks.load(), modules, now);
    LinkHealthObserved observed{report, std::nullopt};
    // Fills observed.publishing, so it has to run before the host is told.
    if (publisher_) PublishHealth(report, observed);
    host_.Observe(observed);
    for (int i = 0; i < MaxModules; ++i) {
        const std::string tip =
            modules[i].inService ? LateReportText(health_.ReportAge(i, now)) : std::string();
        // The last text is kept for each panel, so the host is called only when it changes. A
        // module that is not in service gets an empty text.
        if (tip == panelToolTips_[i]) continue;
        panelToolTips_[i] = tip;
        host_.SetPanelToolTip(i, tip);
    }
}

void CMainFrame::StartPublishing(const std::string& workingDir) {
    // Without an endpoint publisher_ stays null, and that null is what the timers test.
    if (!publishing_.endpoint) return;
    PublisherConfig config{*publishing_.endpoint, publishing_.post, logPath_,
                           (std::filesystem::path(workingDir) / CursorFileName).string()};
    // The publisher starts from a copy of the settings; PublishHealth hands it a fresh one at each
    // sample.
    SettingsBlock copy;
    CopySettings(copy, settings_);
    publisher_ = std::make_unique<Publisher>(std::move(config), copy);
    publisher_->Start();
}

void CMainFrame::PublishHealth(const LinkHealthReport& report, LinkHealthObserved& observed) {
    // The first report counts as changed, having nothing to be compared with. The comparison must
    // come before publishedHealth_ is overwritten.
    const bool changed = !publishedHealth_ || LinkHealthChanged(*publishedHealth_, report);
    publishedHealth_ = report;
    publisher_->SetHealth(LinkHealthJson(report), changed);
    SettingsBlock copy;  // the module names the published rows carry
    CopySettings(copy, settings_);
    publisher_->SetSettings(copy);
    const PublishStatus status = publisher_->Status();
    observed.publishing = status;
    // A lasting problem is told once, when its text changes. Its end stores the empty text without
    // a notice, so the same problem is told again if it comes back.
    if (status.problem != publishProblem_) {
        publishProblem_ = status.problem;
        if (!status.problem.empty()) host_.Observe(PublishProblemObserved{"publishing: " + status.problem});
    }
}

void CMainFrame::OnTimer2() {
    host_.RepaintView();
    // Sends what the interval held back when no new event comes along to do it.
    if (auto notice = notices_.Tick(SteadyMs())) host_.NotifyAlarm(*notice);
    blinkPhase_ = blinkPhase_ ? 0 : 1;

    bool finished = false;
    // Only an adaptation under way is tested for its end. With autoDetect set, detecting starts in
    // the same tick, while `finished` still tells the tray icon that the adaptation is over.
    if (SharedSettings(settings_).modeFlags().load() == ModeAdaptation) {
        finished = AdaptationFinished(settings_);
        if (finished && settings_.autoDetect) StartDetecting();
    }
    CheckHighLevel();
    UpdateTrayIcon(finished);

    // Read after the steps above, since StartDetecting or ClearAdaptation may have changed the
    // mode in this very tick.
    const int mode = SharedSettings(settings_).modeFlags().load();
    if (mode != lastMode_) {
        lastMode_ = mode;
        host_.Observe(ModeObserved{mode});
    }
    SampleLinkHealth();
}

// The countdown has three ranges: 0 is off, above 1 it loses one a tick, and at 1 the levels are
// checked at every tick until one is too high. Clearing the adaptation sets 5, so four ticks count
// down and the fifth checks again.
void CMainFrame::CheckHighLevel() {
    if (highLevelCheckCountdown_ == 0) return;
    if (highLevelCheckCountdown_ > 1) {
        --highLevelCheckCountdown_;
        return;
    }
    bool tooHigh = false;
    // One module is enough. The limit of 39400 in 65536 is about 60 %.
    for (int i = 0; i < MaxModules; ++i)
        if (CDlgKestal* p = Panel(i);
            p && p->WithReport([](ReportValues& v) { return v.fillFraction; }) > HighFillFraction)
            tooHigh = true;
    if (!tooHigh) return;
    // Set before the question, so that a tick while the box is open does not ask again. After a No
    // it stays 0, and the check is off.
    highLevelCheckCountdown_ = 0;
    if (Ask(host_,
            "Too high level spectrum. You need performe erase all the data of the adaptation. Do it?")) {
        ClearAdaptation();
        highLevelCheckCountdown_ = 5;
    }
}

void CMainFrame::UpdateTrayIcon(bool adaptationFinished) {
    TrayModuleValues modules[MaxModules];
    int n = 0;
    for (int i = 0; i < MaxModules; ++i) {
        CDlgKestal* p = Panel(i);
        if (!p) continue;
        // Packed without gaps: modules without a panel are skipped, and n becomes the length of
        // the span.
        modules[n++] = {p->WithReport([](ReportValues& v) { return v.missedReports; }), p->state.eventsOpened,
                        p->state.eventsClosed};
    }
    trayIcon_ = ChooseTrayIcon(std::span(modules, n), SharedSettings(settings_).modeFlags().load(),
                               adaptationFinished, blinkPhase_ != 0, trayFrame_);
    host_.SetTrayIcon(trayIcon_);
}

// ---- commands ----

bool CMainFrame::IsCommandEnabled(int id) const {
    // The cast is there because SharedSettings is made from a block that is not const; the cases
    // below only read through it.
    auto& s = const_cast<SettingsBlock&>(settings_);
    switch (id) {
        case ID_TAKE_ALL_ONLINE:
            for (int i = 0; i < MaxModules; ++i)
                if (SharedSettings(s).moduleOffline(i).load()) return true;
            return false;
        case ID_RESET_ALARMS:
            return SharedSettings(s).spectrumView().load() == 0 && s.autoResetAlarm == 0;
        default:
            return true;
    }
}

bool CMainFrame::IsCommandChecked(int id) const {
    auto& s = const_cast<SettingsBlock&>(settings_);
    switch (id) {
        case ID_ADAPTATION:
            return SharedSettings(s).modeFlags().load() == ModeAdaptation;
        case ID_DETECTING:
            return SharedSettings(s).modeFlags().load() == ModeDetecting;
        case ID_STANDARD_DISPLAY:
            return SharedSettings(s).spectrumView().load() == 0;
        case ID_SPECTRUM_DISPLAY:
            return SharedSettings(s).spectrumView().load() == 1;
        case ID_DESKTOP_NOTIFICATIONS:
            return additions_.notify != 0;
        default:
            return false;
    }
}

void CMainFrame::OnCommand(int id) {
    // Tested here as well, so that a command which does not come from an enabled menu entry obeys
    // the same rule.
    if (!IsCommandEnabled(id)) return;
    switch (id) {
        case ID_NEW_SCAN:
            ScanModules();
            break;
        case ID_TAKE_INACTIVE_OFFLINE:
            TakeInactiveOffline();
            break;
        case ID_TAKE_ALL_ONLINE:
            TakeAllOnline();
            break;
        case ID_SETTINGS:
            OpenSettings();
            break;
        case ID_LOAD_SETTINGS:
            LoadSettings();
            break;
        case ID_SAVE_SETTINGS:
            SaveSettings();
            break;
        case ID_DEFAULT_SETTINGS:
            RestoreDefaults();
            break;
        case ID_APP_EXIT:
            // Only asks the host to close; the frame's own shutdown is OnClose.
            host_.RequestClose();
            break;
        case ID_ADAPTATION:
            StartAdaptation();
            break;
        case ID_DETECTING:
            StartDetecting();
            break;
        case ID_CLEAR_ADAPTATION:
            ConfirmClearAdaptation();
            break;
        case ID_STANDARD_DISPLAY:
            ShowStandardView();
            break;
        case ID_SPECTRUM_DISPLAY:
            ShowSpectrumView();
            break;
        case ID_DISPLAY_SETTINGS:
            OpenDisplaySettings();
            break;
        case ID_RESET_ALARMS:
            ResetAlarms();
            break;
        case ID_ARRANGE_PANELS:
            ArrangePanels();
            break;
        case ID_DESKTOP_NOTIFICATIONS:
            // Put into force and stored at once, not at exit, so that the choice does not depend
            // on an orderly close.
            additions_.notify = additions_.notify ? 0 : 1;
            ApplyNotifications();
            SaveAdditions();
            break;
        case ID_APP_ABOUT:
            host_.ShowAboutDialog();
            break;
        case ID_LOG_WINDOW_1:
            OpenLogWindow(0);
            break;
        case ID_LOG_WINDOW_2:
            OpenLogWindow(1);
            break;
        default:
            break;
    }
}

// ---- panels ----

std::string CMainFrame::PanelTitle(int module) const {
    char title[64];
    // Only the number goes through the buffer; the name is appended as a string and is not cut.
    // Index 2 with the name Hall gives "3 Hall".
    std::snprintf(title, sizeof title, "%d ", module + 1);
    return title + ModuleNameText(settings_, module);
}

// Also rebuilds the panels after a change of display, a load or a reset, so it takes title,
// waterfall, place and visibility from the settings and additions afresh.
void CMainFrame::CreatePanels() {
    panels_->Create();
    // A rebuilt panel is shown by its enabled flag alone, so older Escape marks would no longer be
    // true.
    hiddenByEscape_.fill(false);
    const bool spectrum = SharedSettings(settings_).spectrumView().load() != 0;
    for (int i = 0; i < MaxModules; ++i) {
        host_.SetPanelTitle(i, PanelTitle(i));
        host_.SetPanelWaterfallRows(i,
                                    additions_.panel[i].waterfall ? additions_.panel[i].waterfallHistory : 0);
        host_.PlacePanel(i, settings_.panelRect[i], spectrum);
        host_.ShowPanel(i, SharedSettings(settings_).moduleEnabled(i).load() != 0);
    }
    if (MainWindowMaximised(settings_.mainWindowRect))
        host_.PlaceMainWindow(std::nullopt);
    else
        host_.PlaceMainWindow(settings_.mainWindowRect);
    // Comes last, so that no tick meets panels that are half made.
    host_.StartTimers();
}

void CMainFrame::DestroyPanels() {
    // Stopped before the panels go, for the same reason; CreatePanels starts the timers again.
    host_.StopTimers();
    panels_->Destroy();
}

void CMainFrame::PaintPanel(int module, Canvas& canvas) {
    CDlgKestal* panel = Panel(module);
    // A repaint may come in while there is no such panel.
    if (!panel) return;
    // The lambda lets the pass take a module out of service in the way the panel's OK button does.
    PassContext context{settings_, alarmList_,       alarmListAdds_,
                        *log_,     blinkPhase_ != 0, [this](int m) { OnPanelOK(m); }};
    context.subtraction = &subtraction_;
    context.additions = &additions_;
    context.pictures = pictures_.get();
    UpdatePanel(*panel, context, canvas);
}

void CMainFrame::OnAlarmNoticeClicked(const std::vector<int>& modules) {
    // The last one brought forward is on top: the first alarm told.
    for (auto m = modules.rbegin(); m != modules.rend(); ++m) {
        // The list comes from a notice sent earlier, so each number is tested against the panels
        // there are now.
        if (*m < 0 || *m >= MaxModules || !Panel(*m)) continue;
        hiddenByEscape_[*m] = false;
        host_.ShowPanel(*m, true);
        host_.BringPanelForward(*m);
    }
}

void CMainFrame::OnPanelOK(int module) {
    // Disables the module as well as hiding its window, so a rebuild of the panels does not show
    // it again.
    SharedSettings(settings_).moduleEnabled(module).store(0);
    hiddenByEscape_[module] = false;  // out of service now: a scan or its reports show it again
    host_.ShowPanel(module, false);
}

// Hides the window only. The module stays enabled, the mark tells SampleLinkHealth so, and
// ArrangePanels or a click on a notice brings the panel back.
void CMainFrame::OnPanelCancel(int module) {
    hiddenByEscape_[module] = true;
    host_.ShowPanel(module, false);
}

void CMainFrame::OnPanelClick(int module) {
    // Ends the alarm of this one panel; ResetAlarms does the same for all.
    if (CDlgKestal* p = Panel(module)) p->state.alarmActive.store(0);
}

void CMainFrame::OnPanelMouseMove(int module, int x) {
    if (CDlgKestal* p = Panel(module)) p->state.cursorX = x;
}

// ---- the main view ----

void CMainFrame::DrawView(Canvas& canvas) {
    // The view takes its alarm-off frequency from the first module alone, or 0 while that panel
    // does not exist.
    CDlgKestal* first = Panel(0);
    const MainViewData data{settings_,
                            log_->RecordCount(),
                            log_->PendingRecords(),
                            diagnostics_,
                            alarmListAdds_,
                            correction_,
                            first ? first->state.alarmOffFreq : 0};
    DrawMainView(canvas, data);
}

void CMainFrame::OnViewKey(char key) {
    // Results other than 1 and 2 open nothing.
    switch (serviceKeys_.Feed(key)) {
        case 1:
            OpenServiceMenu();
            break;
        case 2:
            OpenAdditionalSettings();
            break;
        default:
            break;
    }
}

void CMainFrame::OnLinkErrorDialogClosed(bool ok) {
    supervision_->OnLinkErrorDialogClosed(ok);
}

// ---- operations ----

void CMainFrame::ScanModules() {
    // The prefix picks the free function; without it the name would find this method.
    kestal::ScanModules(ScanContext{settings_, *panels_, host_, supervision_->scanTicks});
}

void CMainFrame::StartDetecting() {
    for (int i = 0; i < MaxModules; ++i) {
        CDlgKestal* p = Panel(i);
        if (!p) continue;
        // Both levels are taken inside one WithReport call, so that they belong to the same
        // report.
        const auto [dc, ac] = p->WithReport([](ReportValues& v) { return std::pair{v.levelDc, v.levelAc}; });
        // A level of 0 is stored as 1, because StartAdaptation uses 0 for a threshold that has
        // been reset: levels 0 and 37 give thresholds 1 and 37.
        settings_.thresholdDc[i] = dc == 0 ? 1 : dc;
        settings_.thresholdAc[i] = ac == 0 ? 1 : ac;
    }
    // Switched last, so that the thresholds are in place when the worker sees the new mode.
    SharedSettings(settings_).modeFlags().store(ModeDetecting);
}

void CMainFrame::StartAdaptation() {
    for (int i = 0; i < MaxModules; ++i) {
        settings_.thresholdDc[i] = 0;
        settings_.thresholdAc[i] = 0;
    }
    SharedSettings(settings_).modeFlags().store(ModeAdaptation);
    alarmList_.Clear();
    // Every track starts over, so that marks left by an earlier run do not count for this one.
    for (AdaptTrack& t : settings_.adaptTrack) {
        t.stableCount = 0;
        t.complete = 0;
    }
    // The worker got rangesToSend_ in its context; this store is how the excluded ranges are asked
    // for again.
    if (settings_.excludeRangesOn) rangesToSend_.store(10);
}

// StartAdaptation resets thresholds, tracks and alarm list but also sets its own mode, so the
// clearing mode has to be stored after it.
void CMainFrame::ClearAdaptation() {
    StartAdaptation();
    SharedSettings(settings_).modeFlags().store(ModeClearAdaptation);
}

void CMainFrame::ConfirmClearAdaptation() {
    if (Ask(host_, "This will erase all the data of the previous adaptation. Continue anyway?"))
        ClearAdaptation();
}

void CMainFrame::TakeInactiveOffline() {
    for (int i = 0; i < MaxModules; ++i) {
        CDlgKestal* p = Panel(i);
        // A module with exactly LostAfterMissedReports missed reports is not yet inactive; one
        // more makes it so.
        if (!p || p->WithReport([](ReportValues& v) { return v.missedReports; }) <= LostAfterMissedReports)
            continue;
        SharedSettings(settings_).moduleOffline(i).store(1);
        OnPanelOK(i);
    }
}

void CMainFrame::TakeAllOnline() {
    // Only the offline flags are cleared here; the enabled flags that TakeInactiveOffline took
    // away are left to the scan.
    for (int i = 0; i < MaxModules; ++i) SharedSettings(settings_).moduleOffline(i).store(0);
    ScanModules();
}

void CMainFrame::ResetAlarms() {
    for (int i = 0; i < MaxModules; ++i)
        if (CDlgKestal* p = Panel(i)) p->state.alarmActive.store(0);
}

void CMainFrame::ArrangePanels() {
    const bool spectrum = SharedSettings(settings_).spectrumView().load() != 0;
    int modules[MaxModules];
    int n = 0;
    for (int i = 0; i < ModuleCountBound(settings_); ++i) {
        if (SharedSettings(settings_).moduleEnabled(i).load() == 0) continue;
        // Maps a place to its module: with modules 0, 2 and 5 enabled, placed[1] belongs to module
        // 2.
        modules[n++] = i;
        if (hiddenByEscape_[i]) host_.ShowPanel(i, true);
        hiddenByEscape_[i] = false;
    }
    auto view = host_.ViewRect();
    // Nothing is moved without a view or an enabled module, but panels hidden with Escape have
    // come back by now.
    if (!view || n == 0) return;
    // The bound leaves the area at least one pixel high when the view is lower than the status
    // lines.
    view->top = std::min(view->top + StatusLinesHeight, view->bottom - 1);  // the mode line stays in sight
    // The standard display's panels take the factory size; the spectrum display's keep theirs.
    Rect size = FactoryPanelRect(0, screenHeight_);
    if (spectrum) {
        // The width comes from the first panel alone, or from the spectrum defaults if it has no
        // window. The height is the greatest of all: heights of 200, 260 and 200 give rows of 260.
        size =
            host_.PanelWindowRect(modules[0]).value_or(Rect{0, 0, SpectrumPanelWidth, SpectrumPanelHeight});
        // The tallest panel sets the rows: a waterfall makes a panel taller.
        for (int k = 1; k < n; ++k)
            if (const auto r = host_.PanelWindowRect(modules[k]);
                r && r->bottom - r->top > size.bottom - size.top)
                size.bottom = size.top + r->bottom - r->top;
    }
    Rect placed[MaxModules];
    ArrangePanelRects(std::span(placed, n), *view, size.right - size.left, size.bottom - size.top, spectrum);
    for (int k = 0; k < n; ++k) {
        const int i = modules[k];
        host_.PlacePanel(i, placed[k], spectrum);
        // Stored as well, so that a rebuild puts the panels back where they were arranged.
        settings_.panelRect[i] = StoredPanelRect(settings_.panelRect[i], placed[k], spectrum);
    }
}

void CMainFrame::RestoreDefaults() {
    if (!Ask(host_,
             "This will reset all the settings to factory defaults. Are you sure you want to continue?"))
        return;
    // The panels go before the values they show are replaced; CreatePanels then builds them from
    // the factory settings.
    DestroyPanels();
    FactorySettings(
        settings_, screenHeight_, [this] { StartAdaptation(); }, [this] { correction_.ClearRequests(); });
    CreatePanels();
}

void CMainFrame::ShowStandardView() {
    // Does nothing in the standard display, so repeating the command does not rebuild the panels.
    if (SharedSettings(settings_).spectrumView().load() != 1) return;
    // Changed before the rebuild, because CreatePanels reads this flag to place the panels.
    SharedSettings(settings_).spectrumView().store(0);
    DestroyPanels();
    CreatePanels();
    if (spectrumDialog_) host_.HideSpectrumDialog();
}

void CMainFrame::ShowSpectrumView() {
    if (SharedSettings(settings_).spectrumView().load() != 0) return;
    // The standard positions are taken from the windows while the panels are still there and the
    // flag still says standard.
    for (int i = 0; i < MaxModules; ++i)
        if (const auto rect = host_.PanelWindowRect(i)) settings_.panelRect[i] = *rect;
    SharedSettings(settings_).spectrumView().store(1);
    DestroyPanels();
    CreatePanels();
}

void CMainFrame::LoadSettings() {
    const auto path = host_.ChooseSettingsFile(false, DataFolder());
    if (!path) return;
    // A failed read is told and leaves the panels and the additions alone.
    if (!ReadSettingsFile(*path, settings_)) {
        host_.MessageBox("Incompatible version number or error in the configuration file", "Error!",
                         MessageButtons::Ok, MessageIcon::None);
        return;
    }
    LoadAdditionsBeside(*path);  // before the panels are made again: a waterfall needs room
    DestroyPanels();
    CreatePanels();
}

void CMainFrame::OpenLogWindow(int index) {
    log_->FlushEventLog();  // the window sees every event so far
    LogWindow& window = LogWindowAt(index);
    // Created on first use and only shown again after that.
    if (!window.Created()) window.Create(log_->Now());
    host_.ShowLogWindow(window.WindowIndex());
}

void CMainFrame::ResetEventCounters() {
    for (int i = 0; i < MaxModules; ++i) {
        // The counts live in two places, the set's Kept values and each panel's state. Both go to
        // zero, or a rebuild could bring old counts back.
        panels_->Kept().persistCount[i] = panels_->Kept().eventsOpened[i] = panels_->Kept().eventsClosed[i] =
            0;
        if (CDlgKestal* p = Panel(i))
            p->state.persistCount = p->state.eventsOpened = p->state.eventsClosed = 0;
    }
}

void CMainFrame::SaveSettings() {
    const auto chosen = host_.ChooseSettingsFile(true, DataFolder());
    if (!chosen) return;
    // Settled first, so that the overwrite test and the companion's name both rest on the path
    // that is written.
    const std::string path = SettingsFileName(*chosen);
    const std::string companion = AdditionsCompanionPath(path);
    // With an error code `exists` does not throw but returns false; the write that follows then
    // tells of the trouble.
    std::error_code error;
    // One question for the pair: the additions belong to the settings beside them.
    const bool exists = std::filesystem::exists(path, error) || std::filesystem::exists(companion, error);
    if (exists && !Ask(host_, "Overwrite this file?")) return;
    // WriteSettings has already shown its own error box; without the settings the additions are
    // not written either.
    if (!WriteSettings(path, SaveReason::Command)) return;
    std::string why;
    if (!WriteAdditions(companion, additions_, &why))
        host_.MessageBox("The display additions could not be saved: " + why, "Error!", MessageButtons::Ok,
                         MessageIcon::Error);
}

}  // namespace kestal

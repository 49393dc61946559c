// The main frame's commands, timers, start-up and shutdown, on a host that records what it is
// asked. The driver library is absent, so the link never opens.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string_view>
#include <vector>

#include "app/CMainFrame.h"
#include "app/DataFolderLock.h"
#include "app/LogWindow.h"
#include "app/TestHost.h"
#include "link/CFTDI.h"
#include "log/EventRecord.h"
#include "monitor/CDlgKestal.h"
#include "monitor/MainView.h"
#include "monitor/NullCanvas.h"
#include "settings/ConfigFile.h"
#include "settings/SharedSettings.h"

namespace kestal {
namespace {

namespace fs = std::filesystem;

struct Frame : ::testing::Test {
    test::TestHost host;
    std::unique_ptr<CMainFrame> frame;
    fs::path dir;

    void SetUp() override {
        ::setenv("KESTAL_D2XX", "/nonexistent/libkestal-d2xx.so", 1);
        dir =
            fs::temp_directory_path() /
            ("kestal-frame-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
             "-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        frame = std::make_unique<CMainFrame>(host, 768);
    }
    void TearDown() override {
        frame.reset();
        fs::remove_all(dir);
    }

    SettingsBlock& S() { return frame->Settings(); }
    void Report(int module, auto&& change) { frame->Panel(module)->WithReport(change); }
};

TEST_F(Frame, ConstructionLoadsTheDriverAndAppliesTheFactorySettings) {
    ASSERT_EQ(host.Messages().size(), 2u);  // the failure, and the paths tried
    EXPECT_EQ(host.Messages()[0], "Error: Can't Load ftd2xx.dll");
    EXPECT_EQ(S().magic, SettingsMagic);
    EXPECT_EQ(S().modeFlags, ModeAdaptation);
    EXPECT_EQ(S().moduleCount, 2);
    EXPECT_EQ(frame->Panel(0), nullptr);  // no panels before CreatePanels
}

TEST_F(Frame, CommandRules) {
    frame->CreatePanels();
    EXPECT_FALSE(frame->IsCommandEnabled(ID_TAKE_ALL_ONLINE));
    S().moduleOffline[30] = 1;
    EXPECT_TRUE(frame->IsCommandEnabled(ID_TAKE_ALL_ONLINE));

    EXPECT_FALSE(frame->IsCommandEnabled(ID_RESET_ALARMS));  // automatic reset is on
    S().autoResetAlarm = 0;
    EXPECT_TRUE(frame->IsCommandEnabled(ID_RESET_ALARMS));

    EXPECT_TRUE(frame->IsCommandChecked(ID_ADAPTATION));
    EXPECT_FALSE(frame->IsCommandChecked(ID_DETECTING));
    EXPECT_TRUE(frame->IsCommandChecked(ID_STANDARD_DISPLAY));
    frame->OnCommand(ID_SPECTRUM_DISPLAY);
    EXPECT_TRUE(frame->IsCommandChecked(ID_SPECTRUM_DISPLAY));
    EXPECT_FALSE(frame->IsCommandEnabled(ID_RESET_ALARMS));  // greyed in the spectrum display
}

TEST_F(Frame, DetectingFreezesTheLevelsAndAdaptationClearsThem) {
    frame->CreatePanels();
    Report(0, [](ReportValues& v) { v.levelDc = 40, v.levelAc = 0; });
    frame->OnCommand(ID_DETECTING);
    EXPECT_EQ(S().modeFlags, ModeDetecting);
    EXPECT_EQ(S().thresholdDc[0], 40);
    EXPECT_EQ(S().thresholdAc[0], 1);  // 0 is stored as 1
    EXPECT_EQ(S().thresholdDc[31], 1);

    S().adaptTrack[2] = {100, 50, 1, 1};
    frame->OnCommand(ID_ADAPTATION);
    EXPECT_EQ(S().modeFlags, ModeAdaptation);
    EXPECT_EQ(S().thresholdDc[0], 0);
    EXPECT_EQ(S().adaptTrack[2].stableCount, 0);
    EXPECT_EQ(S().adaptTrack[2].complete, 0);
    EXPECT_EQ(S().adaptTrack[2].fillLevel, 100);
}

TEST_F(Frame, ClearingTheAdaptationAsksFirst) {
    frame->CreatePanels();
    host.ClearMessages();  // the driver's load failure
    frame->OnCommand(ID_CLEAR_ADAPTATION);
    EXPECT_EQ(S().modeFlags, ModeAdaptation);
    host.questionAnswer = Answer::Yes;
    frame->OnCommand(ID_CLEAR_ADAPTATION);
    EXPECT_EQ(S().modeFlags, ModeClearAdaptation);
    const auto boxes = host.Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "This will erase all the data of the previous adaptation. Continue anyway?");
    EXPECT_EQ(boxes[0].caption, "Warning");
    EXPECT_EQ(boxes[0].icon, MessageIcon::Warning);
}

TEST_F(Frame, InactiveModulesGoOfflineAndComeBackWithAScan) {
    frame->CreatePanels();
    Report(1, [](ReportValues& v) { v.missedReports = 21; });
    Report(0, [](ReportValues& v) { v.missedReports = 20; });
    frame->OnCommand(ID_TAKE_INACTIVE_OFFLINE);
    EXPECT_EQ(S().moduleOffline[1], 1);
    EXPECT_EQ(S().moduleEnabled[1], 0);
    EXPECT_EQ(S().moduleOffline[0], 0);

    frame->OnCommand(ID_TAKE_ALL_ONLINE);
    EXPECT_EQ(S().moduleOffline[1], 0);
    EXPECT_EQ(S().moduleEnabled[1], 1);
    EXPECT_EQ(S().scanRequest, 1);
    EXPECT_EQ(frame->Panel(1)->WithReport([](ReportValues& v) { return v.missedReports; }), 0);
}

TEST_F(Frame, PanelRectanglesSurviveATripThroughTheSpectrumDisplay) {
    frame->CreatePanels();
    EXPECT_FALSE(host.placed[0].spectrumLayout);
    host.windowRects[0] = Rect{100, 200, 400, 350};  // the operator moved and sized it
    frame->ShowSpectrumView();
    EXPECT_TRUE(host.placed[0].spectrumLayout);
    EXPECT_EQ(host.placed[0].rect.left, 100);
    host.windowRects[0] = Rect{120, 220, 686, 536};  // moved in the spectrum display
    frame->ShowSpectrumView();                       // already there: nothing happens
    frame->ShowStandardView();
    EXPECT_FALSE(host.placed[0].spectrumLayout);
    EXPECT_EQ(host.placed[0].rect, (Rect{100, 200, 400, 350}));
}

TEST_F(Frame, DefaultSettingsAskKeepTheDisplayAndReturnToAdaptation) {
    frame->CreatePanels();
    frame->ShowSpectrumView();
    frame->OnCommand(ID_DETECTING);
    S().moduleCount = 7;
    frame->OnCommand(ID_DEFAULT_SETTINGS);
    EXPECT_EQ(S().moduleCount, 7);  // No
    host.questionAnswer = Answer::Yes;
    frame->OnCommand(ID_DEFAULT_SETTINGS);
    EXPECT_EQ(S().moduleCount, 2);
    EXPECT_EQ(S().modeFlags, ModeAdaptation);
    EXPECT_EQ(S().spectrumView, 1);
    EXPECT_NE(frame->Panel(0), nullptr);
}

TEST_F(Frame, LoadAndSaveSettings) {
    frame->CreatePanels();
    host.chosenFile = (dir / "backup").string();
    S().moduleCount = 9;
    frame->OnCommand(ID_SAVE_SETTINGS);
    ASSERT_TRUE(fs::exists(dir / "backup.cfg"));

    S().moduleCount = 3;
    frame->OnCommand(ID_SAVE_SETTINGS);  // exists: asked, and No keeps the file
    EXPECT_EQ(host.Boxes().back().text, "Overwrite this file?");
    host.chosenFile = (dir / "backup.cfg").string();
    frame->OnCommand(ID_LOAD_SETTINGS);
    EXPECT_EQ(S().moduleCount, 9);
    EXPECT_NE(frame->Panel(0), nullptr);

    host.chosenFile = (dir / "missing.cfg").string();
    frame->OnCommand(ID_LOAD_SETTINGS);
    EXPECT_EQ(host.Boxes().back().text, "Incompatible version number or error in the configuration file");
    EXPECT_EQ(host.Boxes().back().caption, "Error!");
    EXPECT_EQ(host.Boxes().back().icon, MessageIcon::None);
    EXPECT_EQ(S().moduleCount, 9);
}

TEST_F(Frame, AFailedSaveIsReportedAndAKilledSaveLeavesNothingBehind) {
    const fs::path temp = dir / ".current.cfg.kestal-save-Ab12Cd";
    std::ofstream(temp.string()) << "half";
    std::ofstream((dir / "current.cfg.backup").string()) << "the operator's";
    ASSERT_EQ(frame->OnCreate(dir.string()), 0);
    EXPECT_FALSE(fs::exists(temp));
    EXPECT_TRUE(fs::exists(dir / "current.cfg.backup"));
    EXPECT_EQ(host.FileProblems(),
              std::vector<std::string>{"removed " + temp.string() +
                                       ", left by a save of the settings that was cut short"});

    host.ClearMessages();
    host.chosenFile = (dir / "no-such-folder" / "backup.cfg").string();
    frame->OnCommand(ID_SAVE_SETTINGS);
    EXPECT_EQ(host.chooserFolder, dir.string());  // the data folder, not the working folder
    ASSERT_EQ(host.Boxes().size(), 1u);
    EXPECT_EQ(host.Boxes()[0].caption, "Error!");
    EXPECT_TRUE(host.Boxes()[0].text.starts_with("The settings could not be saved: "))
        << host.Boxes()[0].text;
    EXPECT_NE(host.Boxes()[0].text.find("backup.cfg"), std::string::npos);
    frame->OnClose();
}

TEST_F(Frame, AdaptationEndsByItselfOnceEveryAdaptingModuleIsCompleteIfAllowed) {
    frame->CreatePanels();
    for (const auto& [autoDetect, mode] : {std::pair{1, ModeDetecting}, std::pair{0, ModeAdaptation}}) {
        S().modeFlags = ModeAdaptation;
        S().autoDetect = autoDetect;
        S().adaptTrack[0] = {4500, 200, 1, 1};
        S().adaptTrack[1] = {3000, 0, 0, 0};  // keeps changing: takes no part
        frame->OnTimer2();
        EXPECT_EQ(S().modeFlags, mode) << "autoDetect " << autoDetect;
        EXPECT_EQ(frame->IsCommandChecked(ID_DETECTING), mode == ModeDetecting)
            << "autoDetect " << autoDetect;
    }
}

TEST_F(Frame, StartingAnAdaptationSendsTheExcludedRangesAgainFromRange10) {
    frame->CreatePanels();
    S().excludedRange[0] = {1, 300, 400};
    frame->OnCommand(ID_DETECTING);
    frame->OnCommand(ID_ADAPTATION);
    EXPECT_EQ(frame->RangesToSend(), 0);  // the ranges are not in use
    S().excludeRangesOn = 1;
    frame->OnCommand(ID_DETECTING);
    frame->OnCommand(ID_ADAPTATION);
    EXPECT_EQ(frame->RangesToSend(), 10);
}

// The too-high-level question: five seconds after start, then off after No, and five seconds
// after the clearing that Yes starts.
struct HighLevelCase {
    Answer answer;
    std::vector<int> askedOnTicks;
    int mode;
};

void PrintTo(const HighLevelCase& c, std::ostream* os) {
    *os << (c.answer == Answer::Yes ? "Yes" : "No");
}

struct HighLevelQuestion : Frame, ::testing::WithParamInterface<HighLevelCase> {};

TEST_P(HighLevelQuestion, IsAskedAgainOnlyAfterYes) {
    constexpr std::string_view question =
        "Too high level spectrum. You need performe erase all the data of the adaptation. Do it?";
    frame->CreatePanels();
    Report(1, [](ReportValues& v) { v.fillFraction = 39401; });
    host.questionAnswer = GetParam().answer;
    std::vector<int> asked;
    for (int tick = 1; tick <= 16; ++tick) {
        const std::size_t before = host.Boxes().size();
        frame->OnTimer2();
        const auto boxes = host.Boxes();
        if (boxes.size() > before && boxes.back().text == question) asked.push_back(tick);
    }
    EXPECT_EQ(asked, GetParam().askedOnTicks);
    EXPECT_EQ(S().modeFlags, GetParam().mode);
}

INSTANTIATE_TEST_SUITE_P(Table, HighLevelQuestion,
                         ::testing::Values(HighLevelCase{Answer::No, {5}, ModeAdaptation},
                                           HighLevelCase{Answer::Yes, {5, 10, 15}, ModeClearAdaptation}));

TEST_F(Frame, TrayPictureFollowsTheModules) {
    frame->CreatePanels();
    frame->OnTimer2();
    EXPECT_EQ(host.trayIcon, TrayAdapting);
    for (int m = 0; m < MaxModules; ++m) Report(m, [](ReportValues& v) { v.missedReports = 35; });
    frame->OnTimer2();
    EXPECT_EQ(host.trayIcon, TrayNoModule);
}

TEST_F(Frame, StartUpWithTheFirstRunDialogAndShutdownThatSavesIt) {
    host.firstRunAnswer = FirstRunChoice{3, true};  // "5", do not show again
    ASSERT_EQ(frame->OnCreate(dir.string()), 0);
    ASSERT_TRUE(host.firstRunShown);
    EXPECT_EQ(host.firstRunShown->selectedEntry, 0);  // the default count, "2"
    EXPECT_EQ(frame->ConfigPath(), (dir / "current.cfg").string());
    EXPECT_EQ(frame->LogPath(), (dir / "protocol.dat").string());
    EXPECT_EQ(frame->LinkState(), LinkClosed);
    frame->OnClose();
    EXPECT_EQ(frame->LinkState(), LinkStopped);

    SettingsBlock saved{};
    ASSERT_TRUE(ReadSettingsFile((dir / "current.cfg").string(), saved));
    EXPECT_EQ(saved.moduleCount, 5);
    EXPECT_EQ(saved.firstRunDone, 1);
    EXPECT_EQ(saved.firstRunNoShow, 1);
    EXPECT_EQ(saved.moduleOffline[4], 0);
    EXPECT_EQ(saved.moduleOffline[5], 1);

    // The next start does not ask again, and clears the run-time words the file brought back.
    saved.scanRequest = 1;
    saved.spectrumView = 1;
    ASSERT_TRUE(WriteSettingsFile((dir / "current.cfg").string(), saved));
    test::TestHost host2;
    auto again = std::make_unique<CMainFrame>(host2, 768);
    ASSERT_EQ(again->OnCreate(dir.string()), 0);
    EXPECT_FALSE(host2.firstRunShown);
    EXPECT_EQ(again->Settings().scanRequest, 0);
    EXPECT_EQ(again->Settings().spectrumView, 0);
    again->OnClose();
}

std::string Content(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Another console holds the folder: this one stops before it reads, counts, marks or cleans.
TEST_F(Frame, ASecondConsoleOnTheFolderEndsAtOnceAndChangesNothing) {
    SettingsBlock stored = S();
    stored.moduleCount = 6;
    ASSERT_TRUE(WriteSettingsFile((dir / "current.cfg").string(), stored));
    EventRecord open{};  // an event the first console has open
    open.module = 3;
    open.startTime = 1000;
    std::ofstream((dir / "protocol.dat").string(), std::ios::binary)
        .write(reinterpret_cast<const char*>(&open), sizeof open);
    std::ofstream((dir / ".current.cfg.kestal-save-Ab12Cd").string()) << "its save";
    const std::string config = Content(dir / "current.cfg"), log = Content(dir / "protocol.dat");

    auto first = std::make_unique<DataFolderLock>(dir.string());
    ASSERT_TRUE(first->Held()) << first->Refusal();
    host.ClearMessages();
    EXPECT_EQ(frame->OnCreate(dir.string()), -1);
    ASSERT_EQ(host.Boxes().size(), 1u);
    EXPECT_EQ(host.Boxes()[0].text, "The data folder " + dir.string() +
                                        " is in use by another console (process " +
                                        std::to_string(::getpid()) + "): this one ends.");
    EXPECT_EQ(host.Boxes()[0].caption, "Kestal");
    frame.reset();  // and its close writes nothing either
    EXPECT_EQ(Content(dir / "current.cfg"), config);
    EXPECT_EQ(Content(dir / "protocol.dat"), log);
    EXPECT_TRUE(fs::exists(dir / ".current.cfg.kestal-save-Ab12Cd"));

    // The lock goes with its holder: the folder is free again.
    first.reset();
    test::TestHost host2;
    auto next = std::make_unique<CMainFrame>(host2, 768);
    ASSERT_EQ(next->OnCreate(dir.string()), 0);
    EXPECT_EQ(next->Settings().moduleCount, 6);
    EXPECT_FALSE(DataFolderLock(dir.string()).Held());
    next->OnClose();
    EXPECT_TRUE(DataFolderLock(dir.string()).Held());  // the close gives it back
}

// A current.cfg the console may not read is the operator's still: factory settings, a word
// about it, and no save over it in that run.
TEST_F(Frame, ASettingsFileThatCannotBeReadIsNeverSavedOver) {
    const fs::path config = dir / "current.cfg";
    std::string why = "Permission denied";
    if (::geteuid() == 0) {
        fs::create_directory(config);  // root reads any mode; a folder at the name it cannot
        why = "is not a regular file";
    } else {
        std::ofstream(config.string()) << "the operator's settings";
        fs::permissions(config, fs::perms::none);
    }
    ASSERT_EQ(frame->OnCreate(dir.string()), 0);
    EXPECT_EQ(S().moduleCount, 2);  // the factory settings
    const auto messages = host.Messages();
    ASSERT_FALSE(messages.empty());
    EXPECT_TRUE(messages.back().starts_with(config.string())) << messages.back();
    EXPECT_NE(messages.back().find(why), std::string::npos) << messages.back();
    EXPECT_TRUE(messages.back().ends_with(": the factory settings are used and not saved."))
        << messages.back();

    S().meterRange = 2;
    for (int tick = 0; tick < 401; ++tick) frame->OnTimer1();  // the periodic save's turn
    frame->OnClose();
    EXPECT_TRUE(host.FileProblems().empty());  // said once, at the start
    if (::geteuid() == 0) {
        EXPECT_TRUE(fs::is_directory(config));
    } else {
        EXPECT_EQ(fs::status(config).permissions(), fs::perms::none);
        fs::permissions(config, fs::perms::owner_read);
        EXPECT_EQ(Content(config), "the operator's settings");
    }
}

TEST_F(Frame, ShutdownWritesTheEventsStillBufferedToTheLog) {
    ASSERT_EQ(frame->OnCreate(dir.string()), 0);
    // Module 1 has gone silent: its NoConnect event opens in this pass and waits in the buffer.
    Report(0, [](ReportValues& v) {
        v.goodReports = 5;
        v.missedReports = 20;
    });
    NullCanvas canvas;
    frame->PaintPanel(0, canvas);
    ASSERT_FALSE(fs::exists(dir / "protocol.dat"));
    frame->OnClose();

    std::ifstream in(dir / "protocol.dat", std::ios::binary);
    EventRecord record{};
    ASSERT_TRUE(in.read(reinterpret_cast<char*>(&record), sizeof record)) << "nothing reached the log";
    EXPECT_EQ(record.module, 0);
    EXPECT_EQ(record.alarmKinds[NoConnect], 1u);
    EXPECT_EQ(record.duration, 0);  // still open: the next start marks it closed
}

// The pictures go to their own file: one that cannot be written is told once, naming the file and
// the reason, and told again when a picture goes in; the events reach the log all the same.
TEST_F(Frame, PicturesThatCannotBeWrittenAreToldOnceAndTheirReturnToo) {
    const fs::path pictures = dir / "protocol.pictures";
    fs::create_directory(pictures);  // root cannot write there either
    ASSERT_EQ(frame->OnCreate(dir.string()), 0);
    const auto openEvent = [&](int module) {  // a module gone silent: its event opens in this pass
        Report(module, [](ReportValues& v) {
            v.goodReports = 5;
            v.missedReports = 20;
        });
        NullCanvas canvas;
        frame->PaintPanel(module, canvas);
        frame->Pictures()->Drain();
        frame->OnTimer1();
    };
    openEvent(0);
    frame->OnTimer1();
    auto notices = host.FileProblemNotices();
    ASSERT_EQ(notices.size(), 1u) << "told once, not at every tick";
    EXPECT_EQ(notices[0].text,
              pictures.string() + ": the pictures of new events are not being kept (Is a directory)");
    EXPECT_FALSE(notices[0].resolved);

    fs::remove(pictures);
    openEvent(1);
    notices = host.FileProblemNotices();
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(
        notices[1].text,
        pictures.string() + ": the pictures of new events are kept again; 1 picture not kept meanwhile");
    EXPECT_TRUE(notices[1].resolved);
    frame->OnClose();
    EXPECT_EQ(host.FileProblemNotices().size(), 2u);
    EXPECT_EQ(fs::file_size(dir / "protocol.dat"), 2 * sizeof(EventRecord)) << "both events are logged";
}

// A host on which a close is asked at a given moment of the start-up.
struct ClosingHost : test::TestHost {
    bool closeAsked = false;
    bool closeDuringFirstRun = false;
    bool CloseRequested() const override { return closeAsked; }
    bool RunFirstRunDialog(FirstRunChoice& choice) override {
        if (!closeDuringFirstRun) return TestHost::RunFirstRunDialog(choice);
        closeAsked = true;  // the dialog ends as Esc would
        return false;
    }
};

TEST_F(Frame, ACloseAskedDuringTheStartUpEndsItEarlyAndTheCloseStillSaves) {
    struct Case {
        const char* when;
        bool fromTheStart;  // already asked while the log is counted
        bool duringFirstRun;
    };
    for (const Case c : {Case{"log count", true, false}, Case{"first-run dialog", false, true}}) {
        SCOPED_TRACE(c.when);
        // A log of open events, longer than one chunk of the count.
        const std::vector<EventRecord> open(3000);
        std::ofstream(dir / "protocol.dat", std::ios::binary)
            .write(reinterpret_cast<const char*>(open.data()),
                   std::streamsize(open.size() * sizeof(EventRecord)));
        fs::remove(dir / "current.cfg");

        ClosingHost closing;
        closing.closeAsked = c.fromTheStart;
        closing.closeDuringFirstRun = c.duringFirstRun;
        closing.firstRunAnswer = FirstRunChoice{3, true};
        auto early = std::make_unique<CMainFrame>(closing, 768);
        ASSERT_EQ(early->OnCreate(dir.string()), 0);
        EXPECT_EQ(early->Panel(0), nullptr);        // no panels
        EXPECT_EQ(early->LinkState(), LinkClosed);  // and no worker
        early->OnClose();

        SettingsBlock saved{};
        ASSERT_TRUE(ReadSettingsFile((dir / "current.cfg").string(), saved));
        EXPECT_EQ(saved.firstRunDone, 0);  // the dialog comes again at the next start
        EXPECT_EQ(saved.moduleCount, 2);

        EventRecord first{};
        std::ifstream(dir / "protocol.dat", std::ios::binary)
            .read(reinterpret_cast<char*>(&first), sizeof first);
        // Cut short, the count leaves the rest of the marking to the next start.
        EXPECT_EQ(first.duration, c.fromTheStart ? 0 : 1);
        EXPECT_EQ(fs::file_size(dir / "protocol.dat"), open.size() * sizeof(EventRecord));
    }
}

TEST_F(Frame, LogWindowsOpenFromTheMenuFlushFirstAndForceTheirFilterOncePerRun) {
    ASSERT_EQ(frame->OnCreate(dir.string()), 0);
    EXPECT_TRUE(frame->IsCommandEnabled(ID_LOG_WINDOW_1));
    EXPECT_TRUE(frame->IsCommandEnabled(ID_LOG_WINDOW_2));
    EventRecord r{};
    r.startTime = frame->Log().Now();
    frame->Log().QueueEventRecord(r);
    frame->OnCommand(ID_LOG_WINDOW_2);
    EXPECT_EQ(frame->Log().PendingCount(), 0u);
    LogWindow& second = frame->LogWindowAt(1);
    EXPECT_TRUE(second.Created());
    EXPECT_FALSE(frame->LogWindowAt(0).Created());
    EXPECT_EQ(second.Title(), "Log (window 2)");
    second.OnFromOn(false);
    frame->OnCommand(ID_LOG_WINDOW_2);  // shown again, not forced again
    EXPECT_EQ(S().logFilter[1].fromOn, 0);

    // A deletion resets the panels' counters and those kept across a rebuild.
    frame->Panel(3)->state.eventsOpened = 4;
    frame->Panel(3)->state.persistCount = 2;
    frame->Panel(4)->state.eventsClosed = 1;
    frame->ResetEventCounters();
    EXPECT_EQ(frame->Panel(3)->state.eventsOpened, 0);
    EXPECT_EQ(frame->Panel(4)->state.eventsClosed, 0);
    frame->Panel(3)->state.persistCount = 2;
    frame->DestroyPanels();  // kept meanwhile
    frame->ResetEventCounters();
    frame->CreatePanels();
    EXPECT_EQ(frame->Panel(3)->state.persistCount, 0);
    frame->OnClose();
}

// Escape hides a panel but leaves its module in service: its zone is not watched, and the
// health says so until the arrange command shows the panel again, in a grid within the view.
struct WatchingHost : test::TestHost {
    std::optional<LinkHealthReport> health;
    void Observe(const Observation& o) override {
        if (const auto* h = std::get_if<LinkHealthObserved>(&o)) health = h->report;
    }
};

TEST(FramePanels, AHiddenPanelIsNotWatchedUntilTheArrangeCommandBringsItBack) {
    ::setenv("KESTAL_D2XX", "/nonexistent/libkestal-d2xx.so", 1);
    WatchingHost host;
    host.viewRect = Rect{0, 40, 1000, 640};
    CMainFrame frame(host, 768);
    SettingsBlock& s = frame.Settings();
    s.moduleCount = 4;
    for (int i = 0; i < 4; ++i) SharedSettings(s).moduleEnabled(i).store(1);
    frame.CreatePanels();
    host.shownPanels.clear();

    frame.OnPanelCancel(2);
    frame.OnTimer2();
    ASSERT_TRUE(host.health);
    EXPECT_EQ(host.health->notWatched, 1);
    EXPECT_EQ(SharedSettings(s).moduleEnabled(2).load(), 1);

    frame.OnCommand(ID_ARRANGE_PANELS);
    EXPECT_EQ(host.shownPanels, (std::vector<int>{-3, 2}));
    for (int i = 0; i < 4; ++i) {
        const Rect r = host.placed[i].rect;
        EXPECT_EQ(r, s.panelRect[i]) << i;  // kept as a drag would keep it
        EXPECT_TRUE(r.left >= 0 && r.top >= 40 + StatusLinesHeight && r.right <= 1000 && r.bottom <= 640)
            << i;
        if (i > 0) {
            EXPECT_GE(r.top, host.placed[i - 1].rect.bottom) << i;
        }
    }
    frame.OnTimer2();
    EXPECT_EQ(host.health->notWatched, 0);

    frame.OnPanelOK(1);  // out of service: not watched until a scan or its reports bring it back
    frame.OnTimer2();
    EXPECT_EQ(host.health->notWatched, 1);
}

}  // namespace
}  // namespace kestal

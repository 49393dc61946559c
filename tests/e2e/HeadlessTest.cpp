// The headless console end to end: the real program, the driver library it loads and the
// simulated base station, in a working directory of its own.
#include <algorithm>
#include <cstdio>
#include <tuple>

#include "HeadlessFixture.h"

namespace kestal::e2e {
namespace {

TEST_F(Headless, DcEventIsRecordedAndClosedThenTheModeSurvivesARestart) {
    WriteConfig();
    const std::string link = "sim:" + Scenario("at 10 dc 0 +60\nat 14 dc 0 +0\n");
    const std::int64_t before = Now();
    auto console = Start(link);
    ASSERT_NE(console->WaitForLine("mode: Detecting", StartTimeout), "") << console->ErrorOutput();
    ASSERT_NE(console->WaitForLine("event opened: record 1 module 1 DetectorDc", EventTimeout), "");
    const auto opened = Clock::now();
    const std::string closed = console->WaitForLine("event closed: record 1 module 1", EventTimeout);
    ASSERT_NE(closed, "");
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - opened).count();
    Stop(*console);

    const SettingsBlock s = ReadConfig();
    EXPECT_EQ(s.modeFlags, ModeDetecting);
    EXPECT_GT(s.thresholdDc[0], 0);
    const auto log = ReadLog();
    ASSERT_EQ(log.size(), 1u);
    const EventRecord& r = log[0];
    EXPECT_EQ(r.module, 0);
    EXPECT_EQ(r.alarmKinds[DetectorDc], 1u);
    EXPECT_EQ(r.thresholdDc, s.thresholdDc[0] & 0xFF);
    EXPECT_GE(r.levelDc, r.thresholdDc + s.detectorMarginQdb);
    EXPECT_GE(r.startTime, before);
    EXPECT_LE(r.startTime, Now());
    // The closing delay (10 s for 20 passes) is longer than the event: the length stands as measured.
    EXPECT_NEAR(static_cast<double>(r.duration), static_cast<double>(seconds), 2.0);
    EXPECT_NE(closed.find("duration " + std::to_string(r.duration) + " s"), std::string::npos) << closed;

    // The next start resumes Detecting with the same thresholds.
    auto again = Start(link);
    EXPECT_NE(again->WaitForLine("mode: ", StartTimeout), "");
    EXPECT_EQ(again->Lines().front(), "mode: Detecting");
    Stop(*again);
    EXPECT_EQ(ReadConfig().thresholdDc[0], s.thresholdDc[0]);
}

// A DC level raised for 6 s, at a station answering every 100 ms and every 300 ms: the closing
// delay of 30 passes holds the event 3 s and 9 s, and neither is part of its length.
TEST_F(Headless, AnEventsLengthIsTheSameWhateverTheStationsCycle) {
    const int cycles[] = {100, 300};
    std::vector<std::unique_ptr<ConsoleProcess>> consoles;
    for (const int cycleMs : cycles) {
        const fs::path folder = dir / ("cycle-" + std::to_string(cycleMs));
        fs::create_directories(folder / "run");
        fs::permissions(folder / "run", fs::perms::owner_all);
        SettingsBlock s{};
        FactorySettings(s, 768, [&] { s.modeFlags = ModeDetecting; });
        s.firstRunDone = s.firstRunNoShow = 1;
        s.scanAtLaunch = s.periodicScan = 0;
        s.thresholdDc[0] = 52;  // above the station's background of 48 and its noise
        s.thresholdDc[1] = 57;
        s.levelAlarmHits = s.levelAlarmWindow = 1;  // opens on the first pass with the level
        ASSERT_TRUE(WriteSettingsFile((folder / "current.cfg").string(), s));
        const std::string scenario = (folder / "station.txt").string();
        std::ofstream(scenario) << "modules 2\ncycle-ms " << cycleMs
                                << "\nadapt-s 0\nat 3 dc 0 +60\nat 9 dc 0 +0\n";
        consoles.push_back(std::make_unique<ConsoleProcess>(
            KESTAL_BIN, std::vector<std::string>{"--headless", "--link", "sim:" + scenario}, folder.string(),
            std::vector<std::string>{"XDG_RUNTIME_DIR=" + (folder / "run").string()}));
    }
    for (std::size_t i = 0; i < consoles.size(); ++i) {
        ConsoleProcess& console = *consoles[i];
        const std::string closed = console.WaitForLine("event closed: record 1 module 1 DetectorDc", 60s);
        ASSERT_NE(closed, "") << cycles[i] << " ms: " << console.ErrorOutput();
        Stop(console);
        long duration = -1;
        ASSERT_EQ(std::sscanf(closed.c_str(), "event closed: record 1 module 1 DetectorDc duration %ld s",
                              &duration),
                  1)
            << closed;
        EXPECT_NEAR(static_cast<double>(duration), 6.0, 1.0) << "at " << cycles[i] << " ms a cycle";
        EXPECT_EQ(console.CountLines("event opened"), 1) << cycles[i] << " ms";
    }
}

TEST_F(Headless, GsmIdentificationAndAScannerSignalThatComesAndGoes) {
    WriteConfig();
    auto console = Start("sim:" + Scenario("at 10 ident 1 gsm\n"
                                           "at 10 signal 1 433.9 width 3 level 170\n"
                                           "at 14 signal 1 off\n"));
    ASSERT_NE(console->WaitForLine("mode: Detecting", StartTimeout), "") << console->ErrorOutput();
    const std::string scanner = console->WaitForLine("module 2 Scanner", EventTimeout);
    ASSERT_NE(scanner, "");
    ASSERT_NE(console->WaitForLine("Gsm", EventTimeout), "");
    // The module reports the end of its signal: the record is closed and the alarm list emptied.
    const std::string record = scanner.substr(0, scanner.find(" module"));  // "event opened: record N"
    const std::string closing = "event closed: " + record.substr(record.find("record"));
    ASSERT_NE(console->WaitForLine(closing + " module 2 Scanner", EventTimeout), "");
    std::this_thread::sleep_for(1s);  // a few frames without the alarm frequency
    Stop(*console);

    EXPECT_EQ(ReadConfig().sentAlarmFreq, 0);
    bool gsm = false, scannerClosed = false;
    for (const EventRecord& r : ReadLog()) {
        EXPECT_EQ(r.module, 1);
        if (r.alarmKinds[Gsm]) gsm = r.signalType == 2;
        if (r.alarmKinds[Scanner] && !r.alarmKinds[Gsm]) {  // the scanner's own record
            scannerClosed = r.duration != 0;
            EXPECT_NEAR(r.frequencyMHz, 433.9, 1.0);
            EXPECT_EQ(r.widthCode, 3);
        }
    }
    EXPECT_TRUE(gsm);
    EXPECT_TRUE(scannerClosed);
}

TEST_F(Headless, ASilentModuleIsRecordedAndTakenOutOfService) {
    WriteConfig([](SettingsBlock& s) { s.autoOffline = 1; });
    auto console = Start("sim:" + Scenario("at 6 lost 1\n"));
    ASSERT_NE(console->WaitForLine("event opened: record 1 module 2 NoConnect", EventTimeout), "")
        << console->ErrorOutput();
    std::this_thread::sleep_for(2s);  // 35 cycles of 50 ms and more
    Stop(*console);
    const SettingsBlock s = ReadConfig();
    EXPECT_EQ(s.moduleEnabled[1], 0);
    EXPECT_EQ(s.moduleOffline[1], 0);  // a scan or its next answers bring it back
    EXPECT_EQ(s.moduleEnabled[0], 1);
    const auto log = ReadLog();
    ASSERT_GE(log.size(), 1u);
    EXPECT_EQ(log[0].alarmKinds[NoConnect], 1u);
}

TEST_F(Headless, PollingResumesAfterADisconnectAndAStall) {
    WriteConfig();
    auto console = Start("sim:" + Scenario("at 4 fault disconnect 2\nat 12 fault stall 2\n"));
    ASSERT_NE(console->WaitForLine("link: polling", StartTimeout), "") << console->ErrorOutput();
    const auto deadline = Clock::now() + 60s;
    while (console->CountLines("link: polling") < 3 && Clock::now() < deadline)
        std::this_thread::sleep_for(100ms);
    EXPECT_GE(console->CountLines("link: closed"), 2);
    EXPECT_GE(console->CountLines("link: polling"), 3);
    Stop(*console);
}

// The health line follows each fault within a cycle or two (a second's sample) and comes back.
TEST_F(Headless, TheHealthLineFollowsEveryFaultAndItsEnd) {
    WriteConfig();
    auto console = Start("sim:" + Scenario("at 3 lost 1\nat 6 fault disconnect 2\nat 12 fault stall 2\n"));
    ASSERT_NE(console->WaitForLine("Link: ", StartTimeout), "") << console->ErrorOutput();
    // One line per change, in the order of the faults.
    const std::vector<std::string> expected = {"2/2 modules", "1/2 modules",    "Link: down for",
                                               "last reopen", "Link: down for", "last reopen"};
    std::size_t found = 0;
    const auto deadline = Clock::now() + 60s;
    while (found < expected.size() && Clock::now() < deadline) {
        found = 0;
        for (const auto& line : console->Lines())
            if (found < expected.size() && line.rfind("Link: ", 0) == 0 &&
                line.find(expected[found]) != std::string::npos)
                ++found;
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_EQ(found, expected.size()) << "health lines matched in order: " << found;
    Stop(*console);
}

TEST_F(Headless, AKilledRunLeavesItsOpenEventsToBeClosedAtTheNextStart) {
    WriteConfig();
    const std::string link = "sim:" + Scenario("at 10 dc 0 +60\n");
    auto console = Start(link);
    ASSERT_NE(console->WaitForLine("event opened: record 1", StartTimeout + EventTimeout), "")
        << console->ErrorOutput();
    // The buffer reaches the file within seconds, whatever the windows do.
    const auto deadline = Clock::now() + 40s;
    while (ReadLog().empty() && Clock::now() < deadline) std::this_thread::sleep_for(200ms);
    console->Signal(SIGKILL);
    console->Wait(10s);
    auto log = ReadLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].duration, 0);

    auto again = Start(link);
    ASSERT_NE(again->WaitForLine("mode: ", StartTimeout), "");
    log = ReadLog();
    ASSERT_GE(log.size(), 1u);
    EXPECT_EQ(log[0].duration, 1);  // closed without a measured length
    EXPECT_EQ(log[0].alarmKinds[DetectorDc], 1u);
    Stop(*again);
}

TEST_F(Headless, ReachesTheStationThroughASerialDevice) {
    WriteConfig();
    ConsoleProcess station(KESTAL_SIM_BIN, {"--pty", "--scenario", Scenario("at 10 dc 0 +60\n")},
                           dir.string());
    const std::string pty = station.WaitForLine("/dev/", 10s);
    ASSERT_NE(pty, "") << station.ErrorOutput();
    auto console = Start("tty:" + pty.substr(pty.find("/dev/")));
    ASSERT_NE(console->WaitForLine("link: polling", StartTimeout), "") << console->ErrorOutput();
    EXPECT_NE(console->WaitForLine("event opened: record 1 module 1 DetectorDc", StartTimeout + EventTimeout),
              "");
    Stop(*console);
    station.Signal(SIGTERM);
    station.Wait(10s);
}

// As the desktop entry starts it: the files go to the user's data folder, made at the first start,
// not to the working directory.
TEST_F(Headless, KeepsItsFilesInTheDataFolderOfDir) {
    const fs::path xdg = dir / "xdg";
    ConsoleProcess console(KESTAL_BIN,
                           {"--headless", "--link", "sim:" + Scenario(""), "--dir", "$XDG_DATA_HOME/kestal"},
                           dir.string(), {"XDG_DATA_HOME=" + xdg.string()});
    ASSERT_NE(console.WaitForLine("link: polling", StartTimeout), "") << console.ErrorOutput();
    Stop(console);
    EXPECT_EQ(fs::file_size(xdg / "kestal" / "current.cfg"), sizeof(SettingsBlock));
    EXPECT_FALSE(fs::exists(dir / "current.cfg"));

    ConsoleProcess blocked(
        KESTAL_BIN, {"--headless", "--link", "sim", "--dir", (dir / "station.txt").string()}, dir.string());
    EXPECT_EQ(blocked.Wait(10s), 1);
    EXPECT_NE(blocked.ErrorOutput().find("cannot make the data folder"), std::string::npos)
        << blocked.ErrorOutput();
}

// The console and its two tools answer a command line alike, under their names (they are
// started by their paths here): --help and --version on the standard output with status 0, a
// wrong command line in one line and a pointer to --help with status 2, and no module count
// outside 1 to 32 (a station of kestal-sim may have none).
TEST(ProgramOptions, TheThreeProgramsAnswerTheirCommandLinesAlike) {
    const std::string cwd = fs::temp_directory_path().string();
    const struct {
        const char* program;
        std::string name;
        std::vector<std::string> before;  // what a module count goes with
        std::vector<const char*> badModules;
    } programs[] = {
        {KESTAL_BIN, "kestal", {"--headless"}, {"0", "33", "1-40"}},
        {KESTAL_LOG_BIN, "kestal-log", {}, {"0", "33", "1-40"}},
        {KESTAL_SIM_BIN, "kestal-sim", {"--pty"}, {"33", "1-40"}},
    };
    // Its standard output and error once it has ended.
    const auto run = [&](const char* program, const std::vector<std::string>& args) {
        ConsoleProcess p(program, args, cwd);
        const int status = p.Wait(10s);
        EXPECT_TRUE(p.Drained(5s));
        std::string out;
        for (const auto& line : p.Lines()) out += line + "\n";
        return std::tuple{status, out, p.ErrorOutput()};
    };
    for (const auto& p : programs) {
        SCOPED_TRACE(p.name);
        const auto [helpStatus, help, helpErrors] = run(p.program, {"--help"});
        EXPECT_EQ(helpStatus, 0);
        EXPECT_EQ(help.rfind("Usage: " + p.name + " ", 0), 0u) << help;
        EXPECT_EQ(helpErrors, "");
        const auto [versionStatus, version, versionErrors] = run(p.program, {"--version"});
        EXPECT_EQ(versionStatus, 0);
        EXPECT_EQ(version.rfind(p.name + " 2.5", 0), 0u) << version;
        EXPECT_EQ(std::count(version.begin(), version.end(), '\n'), 1);
        const std::string tryHelp = "Try '" + p.name + " --help' for more information.\n";
        const auto [badStatus, badOut, bad] = run(p.program, {"--nonsense"});
        EXPECT_EQ(badStatus, 2);
        EXPECT_EQ(badOut, "");
        EXPECT_EQ(bad, p.name + ": unknown argument '--nonsense'\n" + tryHelp);
        for (const char* modules : p.badModules) {
            std::vector<std::string> args = p.before;
            args.insert(args.end(), {"--modules", modules});
            const auto [status, out, errors] = run(p.program, args);
            EXPECT_EQ(status, 2) << modules;
            EXPECT_EQ(out, "") << modules;
            EXPECT_EQ(errors.rfind(p.name + ": ", 0), 0u) << errors;
            EXPECT_NE(errors.find(" to 32"), std::string::npos) << errors;
            EXPECT_EQ(errors.substr(errors.find('\n') + 1), tryHelp) << errors;
        }
    }
}

}  // namespace
}  // namespace kestal::e2e

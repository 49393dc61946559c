// The windowed console end to end under a window manager: a signal at any moment of the
// start-up or during a modal dialog closes it in order, the main window's whole frame is on
// the screen and its place comes back, a second start says so and ends, and the panels stand
// where their rectangles say.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>

#include "ConsoleProcess.h"
#include "WindowSystem.h"
#include "settings/ConfigFile.h"
#include "settings/FactorySettings.h"

namespace kestal::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int StartSeconds = 30;
constexpr auto CloseTimeout = 5s;
constexpr const char* MainTitle = "^RM 417 Ver";
// The worker pauses this long after a scan frame, and a close waits for the pause to end.
constexpr auto ScanPause = std::chrono::milliseconds(5000);

struct Window : ::testing::Test {
    static inline std::unique_ptr<WindowSystem> screen;
    fs::path dir;

    static void SetUpTestSuite() {
        if (WindowSystem::Missing().empty()) screen = std::make_unique<WindowSystem>();
    }
    static void TearDownTestSuite() { screen.reset(); }

    void SetUp() override {
        if (const std::string missing = WindowSystem::Missing(); !missing.empty())
            GTEST_SKIP() << "needs" << missing << " (scripts/setup-debian.sh installs them)";
        if (!screen->Ready()) GTEST_SKIP() << "Xvfb or openbox did not come up";
        dir =
            fs::temp_directory_path() /
            ("kestal-window-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
             "-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "run");
        fs::permissions(dir / "run", fs::perms::owner_all);
    }
    void TearDown() override {
        if (!HasFailure()) fs::remove_all(dir);
    }

    fs::path Config() const { return dir / "current.cfg"; }

    // Settings without the first-run dialog and without the launch scan, then edited.
    void WriteConfig(const std::function<void(SettingsBlock&)>& edit = {}) {
        SettingsBlock s{};
        FactorySettings(s, WindowSystem::Height, [&] { s.modeFlags = ModeAdaptation; });
        s.firstRunDone = 1;
        s.firstRunNoShow = 1;
        s.scanAtLaunch = 0;
        s.periodicScan = 0;
        if (edit) edit(s);
        ASSERT_TRUE(WriteSettingsFile(Config().string(), s));
    }
    SettingsBlock ReadConfig() const {
        SettingsBlock s{};
        EXPECT_TRUE(ReadSettingsFile(Config().string(), s));
        return s;
    }
    // The file's identity: every save renames a new file over the old one.
    ino_t ConfigInode() const {
        struct stat st {};
        return ::stat(Config().c_str(), &st) == 0 ? st.st_ino : 0;
    }

    std::unique_ptr<ConsoleProcess> Start(std::vector<std::string> env = {}) {
        // A single-instance socket of its own, so that parallel tests do not meet.
        for (const char* var : {"TMPDIR=", "XDG_RUNTIME_DIR=", "HOME="})
            env.push_back(var + (dir / "run").string());
        env.push_back("DISPLAY=" + screen->Display());
        env.push_back("KESTAL_LINK=sim");
        env.push_back("QT_QPA_PLATFORM=xcb");
        return std::make_unique<ConsoleProcess>(KESTAL_BIN, std::vector<std::string>{}, dir.string(), env);
    }

    // SIGTERM; the console must end by itself within the close timeout.
    static void Terminate(ConsoleProcess& console) {
        console.Signal(SIGTERM);
        EXPECT_EQ(console.Wait(CloseTimeout), 0) << console.ErrorOutput();
    }
};

ScreenRect FromRect(const Rect& r) {
    return {r.left, r.top, r.right, r.bottom};
}

TEST_F(Window, ASignalDuringAModalDialogEndsItAndClosesInOrder) {
    struct Case {
        const char* dialog;
        const char* title;  // of the dialog's window
        std::function<void(Window&)> prepare;
        std::vector<std::string> env;
        std::string keys;  // typed into the main window to open the dialog
        std::chrono::milliseconds workerPause = 0ms;
    };
    const Case cases[] = {
        {"first-run dialog", "^RM 417$", [](Window&) {}, {}, ""},
        {"scan progress",
         "^Executing$",
         [](Window& w) { w.WriteConfig([](SettingsBlock& s) { s.scanAtLaunch = 1; }); },
         {},
         "",
         ScanPause},
        {"message box during construction",
         "^Kestal$",
         [](Window& w) { w.WriteConfig(); },
         {"KESTAL_D2XX=/nonexistent/libkestal-d2xx.so"},
         ""},
        {"question of a command",
         "^Warning$",
         [](Window& w) { w.WriteConfig([](SettingsBlock& s) { s.meterRange = 2; }); },
         {},
         "alt+c d"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dialog);
        fs::remove(Config());
        c.prepare(*this);
        const ino_t before = ConfigInode();
        auto console = Start(c.env);
        if (!c.keys.empty()) {
            const auto main = screen->WaitForWindow(MainTitle, StartSeconds);
            ASSERT_TRUE(main) << console->ErrorOutput();
            screen->Type(*main, c.keys);
        }
        ASSERT_TRUE(screen->WaitForWindow(c.title, StartSeconds)) << console->ErrorOutput();
        console->Signal(SIGTERM);
        // The dialog ends at once, as Esc would; the console then ends by itself.
        for (int i = 0; i < 20 && screen->WaitForWindow(c.title, 0); ++i) std::this_thread::sleep_for(100ms);
        EXPECT_FALSE(screen->WaitForWindow(c.title, 0));
        EXPECT_EQ(console->Wait(CloseTimeout + c.workerPause), 0) << console->ErrorOutput();
        ASSERT_NE(ConfigInode(), 0u);
        EXPECT_NE(ConfigInode(), before);  // written by the close
        const SettingsBlock saved = ReadConfig();
        // Ended as Esc would: the first-run dialog comes again, the question was answered No.
        if (std::string(c.dialog) == "first-run dialog") {
            EXPECT_EQ(saved.firstRunDone, 0);
        }
        if (!c.keys.empty()) {
            EXPECT_EQ(saved.meterRange, 2);
        }
    }
}

// A second window in the same folder brings the first forward (the user's socket is asked before
// the folder's lock is taken); a window on the folder a recorder holds says why in a box and ends.
TEST_F(Window, ASecondStartRaisesTheFirstAndAFolderInUseIsRefusedInABox) {
    WriteConfig();
    auto first = Start();
    ASSERT_TRUE(screen->WaitForWindow(MainTitle, StartSeconds)) << first->ErrorOutput();
    auto second = Start();
    EXPECT_EQ(second->Wait(std::chrono::seconds(StartSeconds)), 0) << second->ErrorOutput();
    EXPECT_FALSE(screen->WaitForWindow("^Kestal$", 0));
    Terminate(*first);

    ConsoleProcess recorder(KESTAL_BIN, {"--headless"}, dir.string(), {"KESTAL_LINK=sim"});
    ASSERT_NE(recorder.WaitForLine("link: polling", std::chrono::seconds(StartSeconds)), "")
        << recorder.ErrorOutput();
    auto window = Start();
    const auto box = screen->WaitForWindow("^Kestal$", StartSeconds);
    ASSERT_TRUE(box) << window->ErrorOutput();
    EXPECT_FALSE(screen->WaitForWindow(MainTitle, 0));
    screen->Type(*box, "Return");
    EXPECT_EQ(window->Wait(CloseTimeout), 1) << window->ErrorOutput();
    recorder.Signal(SIGTERM);
    EXPECT_EQ(recorder.Wait(CloseTimeout), 0) << recorder.ErrorOutput();
}

TEST_F(Window, TheFirstStartShowsTheWholeFrameAndItsPlaceComesBack) {
    WriteConfig();  // no stored place
    auto console = Start();
    const auto main = screen->WaitForWindow(MainTitle, StartSeconds);
    ASSERT_TRUE(main) << console->ErrorOutput();
    std::this_thread::sleep_for(1s);  // the window manager has framed it
    const auto first = screen->FrameRect(*main);
    ASSERT_TRUE(first);
    // The frame fills the screen, title bar included.
    EXPECT_EQ(*first, (ScreenRect{0, 0, WindowSystem::Width, WindowSystem::Height}));
    Terminate(*console);
    EXPECT_EQ(FromRect(ReadConfig().mainWindowRect), *first);

    // A stored place: the frame stands there, and the close stores it again unchanged.
    WriteConfig([](SettingsBlock& s) { s.mainWindowRect = Rect{100, 50, 900, 650}; });
    auto again = Start();
    const auto placed = screen->WaitForWindow(MainTitle, StartSeconds);
    ASSERT_TRUE(placed) << again->ErrorOutput();
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(screen->FrameRect(*placed), (ScreenRect{100, 50, 900, 650}));
    Terminate(*again);
    EXPECT_EQ(FromRect(ReadConfig().mainWindowRect), (ScreenRect{100, 50, 900, 650}));
}

TEST_F(Window, ASecondStartSaysTheConsoleRunsAndEnds) {
    WriteConfig();
    auto console = Start();
    ASSERT_TRUE(screen->WaitForWindow(MainTitle, StartSeconds)) << console->ErrorOutput();
    auto second = Start();
    EXPECT_EQ(second->Wait(CloseTimeout), 0) << second->ErrorOutput();
    EXPECT_TRUE(second->HasLine("kestal: the console is already running; its window was brought forward"));
    Terminate(*console);
}

TEST_F(Window, AfterDefaultSettingsThePanelsStandAtTheFactoryPlaces) {
    WriteConfig([](SettingsBlock& s) { s.mainWindowRect = Rect{100, 50, 900, 650}; });
    auto console = Start();
    const auto main = screen->WaitForWindow(MainTitle, StartSeconds);
    ASSERT_TRUE(main) << console->ErrorOutput();
    std::this_thread::sleep_for(1s);
    screen->Type(*main, "alt+c d");
    const auto question = screen->WaitForWindow("^Warning$", StartSeconds);
    ASSERT_TRUE(question);
    screen->Type(*question, "y");  // Yes: factory settings, the main window maximised
    std::this_thread::sleep_for(2s);

    // The first panel's outer edge is at the factory top, whatever the title bar above it.
    const Rect factory = FactoryPanelRect(0, WindowSystem::Height);
    const int middle = (factory.left + factory.right) / 2;
    EXPECT_EQ(screen->FirstNonWhiteBelow(middle, factory.top - 15, factory.top + 40), factory.top);
    Terminate(*console);

    // Round trip: the stored rectangles are the factory ones, byte for byte.
    const SettingsBlock saved = ReadConfig();
    SettingsBlock expected{};
    FactorySettings(expected, WindowSystem::Height, [] {});
    EXPECT_EQ(std::memcmp(saved.panelRect, expected.panelRect, sizeof saved.panelRect), 0)
        << "panel 1: " << FromRect(saved.panelRect[0]);
}

}  // namespace
}  // namespace kestal::e2e

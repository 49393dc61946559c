// The office page in a real browser: a mosquitto of the test's own with the shipped WebSockets
// listener, which also serves the page's files, two headless consoles on simulated stations publishing to
// it, and headless Chromium driven through the page (office-page.cjs), which checks what the
// page shows: both posts, an event opening and closing, markup in a module name shown as text,
// the post page's timeline, a page opened later that learns the event from the retained list,
// and the post whose console is killed going offline and first.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "e2e/Broker.h"
#include "e2e/ConsoleProcess.h"
#include "e2e/QuickSettings.h"
#include "log/EventRecord.h"
#include "settings/ConfigFile.h"

namespace kestal::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A module name the page must show as text, not as elements.
constexpr const char* MarkupName = "<i id=inj>Gate</i><img src=x>";

std::string Found(const char* program) {
    for (const char* dir : {"/usr/bin", "/usr/local/bin", "/bin"}) {
        const std::string path = std::string(dir) + "/" + program;
        if (::access(path.c_str(), X_OK) == 0) return path;
    }
    return {};
}

// Three hours of a post's past, closed, for the post page's picture: what a restarted post
// publishes as its backlog.
void WriteHistory(const fs::path& log) {
    const std::int64_t now = std::time(nullptr);
    std::vector<EventRecord> records;
    for (int i = 0; i < 24; ++i) {
        EventRecord r{};
        r.module = static_cast<std::uint8_t>(i % 3 == 2 ? 1 : 0);
        r.startTime = now - 3 * 3600 + i * 440 + (i * 97) % 200;
        r.duration = 8 + (i * 53) % 400;
        r.levelDc = static_cast<std::uint8_t>(60 + (i * 17) % 80);
        r.thresholdDc = 40;
        if (i % 4 == 1) {
            r.alarmKinds[Scanner] = 1;
            r.frequencyMHz = 433.9 + (i % 3) * 0.5;
            r.levelScanner = 150;
            r.widthCode = 6;
        } else if (i % 7 == 3) {
            r.alarmKinds[NoConnect] = 1;
        } else {
            r.alarmKinds[DetectorDc] = 1;
            if (i % 5 == 0) {
                r.alarmKinds[Gsm] = 1;
                r.signalType = 2;
            }
        }
        records.push_back(r);
    }
    std::ofstream(log, std::ios::binary)
        .write(reinterpret_cast<const char*>(records.data()),
               static_cast<std::streamsize>(records.size() * sizeof(EventRecord)));
}

struct Post {
    std::string name;
    fs::path dir;
    std::unique_ptr<ConsoleProcess> station, console;
};

struct OfficePage : ::testing::Test {
    fs::path dir;

    void SetUp() override {
        if (!BrokerInstalled()) GTEST_SKIP() << "mosquitto is not installed";
        if (Found("node").empty() || Found("chromium").empty()) GTEST_SKIP() << "node or chromium is missing";
        if (!fs::exists(fs::path(KESTAL_OFFICE_TOOLS) / "node_modules" / "playwright-core"))
            GTEST_SKIP() << "the office's tools are not installed (the office_tools test installs them)";
        dir = fs::temp_directory_path() / ("kestal-office-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        if (!HasFailure() && !dir.empty()) fs::remove_all(dir);
    }

    // A post: its data folder with quick settings, its station on a Unix socket and its console.
    Post Start(const std::string& name, const std::string& timeline, const Broker& broker) {
        Post p{name, dir / name, nullptr, nullptr};
        fs::create_directories(p.dir / "run");
        ::chmod((p.dir / "run").c_str(), 0700);
        SettingsBlock s = QuickSettings();
        s.logOffDelay = 20;
        std::memset(s.moduleName[0], 0, sizeof s.moduleName[0]);
        std::strncpy(s.moduleName[0], name == "east" ? MarkupName : "Gate", sizeof s.moduleName[0] - 1);
        std::strncpy(s.moduleName[1], "Yard", sizeof s.moduleName[1] - 1);
        EXPECT_TRUE(WriteSettingsFile((p.dir / "current.cfg").string(), s));
        if (name == "north") WriteHistory(p.dir / "protocol.dat");
        std::ofstream(p.dir / "station.txt") << "modules 2\ncycle-ms 50\nadapt-s 1\n" << timeline;
        const std::string socket = (p.dir / "station.sock").string();
        p.station = std::make_unique<ConsoleProcess>(
            KESTAL_SIM_BIN,
            std::vector<std::string>{"--unix", socket, "--scenario", (p.dir / "station.txt").string()},
            p.dir.string());
        for (int i = 0; i < 100 && !fs::exists(socket); ++i) std::this_thread::sleep_for(50ms);
        p.console = std::make_unique<ConsoleProcess>(
            KESTAL_BIN,
            std::vector<std::string>{"--headless", "--dir", p.dir.string(), "--link", "unix:" + socket,
                                     "--publish", broker.Url(), "--post", name},
            p.dir.string(), std::vector<std::string>{"XDG_RUNTIME_DIR=" + (p.dir / "run").string()});
        return p;
    }
};

// The listener the package ships, on the test's own port and the page's source folder; the
// broker's own listener stands for the posts' one.
std::string ShippedListener(int port) {
    std::ifstream in(KESTAL_OFFICE_LISTENER);
    std::string config, line;
    while (std::getline(in, line)) {
        if (line == "listener 1883") continue;
        if (line == "listener 8080") line = "listener " + std::to_string(port) + " 127.0.0.1";
        if (line == "http_dir /usr/share/kestal/office") line = std::string("http_dir ") + KESTAL_OFFICE_PAGE;
        config += line + "\n";
    }
    return config;
}

TEST_F(OfficePage, PostsEventsMarkupAndAKilledPostAsTheBrowserShowsThem) {
    const int ws = FreeLoopbackPort();
    const std::string listener = ShippedListener(ws);
    ASSERT_NE(listener.find(KESTAL_OFFICE_PAGE), std::string::npos) << listener;
    ASSERT_NE(listener.find("listener " + std::to_string(ws) + " "), std::string::npos) << listener;
    Broker broker(dir, "allow_anonymous true\n" + listener);
    ASSERT_TRUE(broker.Start());
    // east: a DC event from 8 s to 20 s of its station's time; west: quiet, then killed.
    Post east = Start("east", "at 8 dc 0 +60\nat 20 dc 0 +0\n", broker);
    Post west = Start("west", "", broker);

    // For the pictures in docs/ (KESTAL_OFFICE_SHOTS=FOLDER): more posts, with more to show.
    const char* shots = std::getenv("KESTAL_OFFICE_SHOTS");
    std::vector<Post> more;
    if (shots) {
        more.push_back(Start(
            "north", "at 6 signal 0 433.9 width 4 level 150\nat 6.5 ident 1 gsm\nat 6.5 dc 1 +50\n", broker));
        more.push_back(
            Start("depot", "at 6 dc 0 +40\nat 7.5 dc 0 +0\nat 6 ac 1 +40\nat 7.5 ac 1 +0\n", broker));
        more.push_back(Start("tower", "at 6 lost 1\n", broker));
        more.push_back(Start("harbour", "at 5 fault stall 60\n", broker));
        more.push_back(Start("gate-2", "", broker));
    }
    std::vector<std::string> env{"NODE_PATH=" + std::string(KESTAL_OFFICE_TOOLS) + "/node_modules",
                                 "OFFICE_URL=http://127.0.0.1:" + std::to_string(ws) + "/index.html",
                                 "CHROMIUM=" + Found("chromium"),
                                 "KILL_PID=" + std::to_string(west.console->Pid()),
                                 "PROFILE_DIR=" + (dir / "chromium").string(),
                                 "MARKUP_NAME=" + std::string(MarkupName),
                                 "SHOTS_DIR=" + (shots ? fs::absolute(shots).string() : std::string()),
                                 "MORE_POSTS=" + std::to_string(more.size())};
    ConsoleProcess driver(Found("node"), {KESTAL_OFFICE_DRIVER}, dir.string(), env);
    const int status = driver.Wait(150s);
    std::string lines;
    for (const std::string& line : driver.Lines()) lines += line + "\n";
    EXPECT_EQ(status, 0) << lines << driver.ErrorOutput() << "\neast:\n"
                         << east.console->ErrorOutput() << "\nwest:\n"
                         << west.console->ErrorOutput();

    east.console->Signal(SIGTERM);
    EXPECT_EQ(east.console->Wait(30s), 0) << east.console->ErrorOutput();
}

}  // namespace
}  // namespace kestal::e2e

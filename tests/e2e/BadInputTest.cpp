// The headless console against bad input at start-up and at the close: a huge current.cfg,
// FIFOs at the names of its files, links it cannot run on, and the chip listing that needs none.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "ConsoleProcess.h"
#include "QuickSettings.h"
#include "log/EventRecord.h"
#include "settings/ConfigFile.h"
#include "settings/FactorySettings.h"

namespace kestal::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct BadInput : ::testing::Test {
    fs::path dir;

    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("kestal-bad-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
               "-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string Scenario(const std::string& timeline) {
        const std::string path = (dir / "station.txt").string();
        std::ofstream(path) << "modules 2\ncycle-ms 50\nadapt-s 1\n" << timeline;
        return path;
    }
    void WriteConfig() {
        SettingsBlock s = QuickSettings();
        ASSERT_TRUE(WriteSettingsFile((dir / "current.cfg").string(), s));
    }
    std::unique_ptr<ConsoleProcess> Start(const std::string& link, const std::vector<std::string>& env = {}) {
        std::vector<std::string> args{"--headless"};
        if (!link.empty()) args.insert(args.end(), {"--link", link});
        return std::make_unique<ConsoleProcess>(KESTAL_BIN, args, dir.string(), env);
    }
};

// The save at the close must neither hold the file's tail in memory nor keep the log from
// reaching protocol.dat.
TEST_F(BadInput, AHugeSettingsFileIsSavedAndTheLogFlushedAtTheClose) {
    WriteConfig();
    const std::string config = (dir / "current.cfg").string();
    constexpr off_t Huge = off_t{1} << 40;
    ASSERT_EQ(::truncate(config.c_str(), Huge), 0);
    auto console = Start("sim:" + Scenario("at 6 dc 0 +60\n"));
    ASSERT_NE(console->WaitForLine("event opened: record 1", 60s), "") << console->ErrorOutput();
    console->Signal(SIGTERM);  // before the periodic flush: only the close writes the record
    EXPECT_EQ(console->Wait(30s), 0) << console->ErrorOutput();

    EXPECT_EQ(fs::file_size(dir / "protocol.dat") % EventRecordSize, 0u);
    EXPECT_GE(fs::file_size(dir / "protocol.dat"), EventRecordSize);
    EXPECT_EQ(fs::file_size(config), static_cast<std::uintmax_t>(Huge));
    SettingsBlock s{};
    ASSERT_TRUE(ReadSettingsFile(config, s));
    EXPECT_EQ(s.modeFlags, ModeDetecting);
}

TEST_F(BadInput, FifosAtTheFileNamesAreRefusedAndTheConsoleRuns) {
    ASSERT_EQ(::mkfifo((dir / "current.cfg").c_str(), 0644), 0);
    ASSERT_EQ(::mkfifo((dir / "protocol.dat").c_str(), 0644), 0);
    auto console = Start("sim:" + Scenario(""));
    ASSERT_NE(console->WaitForLine("link: polling", 60s), "") << console->ErrorOutput();
    const std::string errors = console->ErrorOutput();
    EXPECT_NE(errors.find("current.cfg is not a regular file"), std::string::npos) << errors;
    EXPECT_NE(errors.find("protocol.dat is not a regular file"), std::string::npos) << errors;
    console->Signal(SIGTERM);
    EXPECT_EQ(console->Wait(30s), 0);
    // Said once at the start: the close does not try again.
    EXPECT_FALSE(console->HasLine("settings not saved: ")) << console->ErrorOutput();
    EXPECT_TRUE(fs::is_fifo(dir / "current.cfg"));
}

TEST_F(BadInput, MalformedLinksStopTheStartWithTheValidForms) {
    const struct {
        std::string link, variable, error;
    } cases[] = {
        {"garbage", "",
         "valid forms are usb, usb:serial=TEXT, usb:description=TEXT, tty, tty:serial=TEXT, "
         "tty:description=TEXT, tty:PATH, sim, sim:SCENARIO-FILE, unix:PATH"},
        {"usb:serial=", "", "malformed link 'usb:serial='"},
        {"", "USB", "malformed link 'USB'"},
        {"tty:", "", "malformed link 'tty:'"},
        {"", "unix:", "malformed link 'unix:'"},
        {"sim:" + dir.string(), "", "is not a regular file"},
        {"", "sim:/dev/zero", "is not a regular file"},
    };
    for (const auto& c : cases) {
        auto console = Start(c.link, {"KESTAL_LINK=" + c.variable});
        EXPECT_EQ(console->Wait(10s), 2) << c.link << c.variable;
        // The error stream may still be on its way after the exit.
        const auto until = std::chrono::steady_clock::now() + 5s;
        while (console->ErrorOutput().find(c.error) == std::string::npos &&
               std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(20ms);
        EXPECT_NE(console->ErrorOutput().find(c.error), std::string::npos) << console->ErrorOutput();
    }
    EXPECT_FALSE(fs::exists(dir / "current.cfg"));  // it never started
}

// The listing runs whatever the link, through the driver library beside the program.
TEST_F(BadInput, ListDevicesAnswersAndExitsWithoutStarting) {
    ConsoleProcess console(KESTAL_BIN, {"--list-devices"}, dir.string(), {"KESTAL_LINK=garbage"});
    EXPECT_EQ(console.Wait(10s), 0) << console.ErrorOutput();
    const std::string first = console.WaitForLine("", 5s);  // the output may still be on its way
    EXPECT_TRUE(first == "No FTDI chip found." || first.starts_with("DESCRIPTION")) << first;
    EXPECT_FALSE(fs::exists(dir / "current.cfg"));
}

}  // namespace
}  // namespace kestal::e2e

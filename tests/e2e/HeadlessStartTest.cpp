// The headless console's first start with --modules N: the first-run question answered with N.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "ConsoleProcess.h"
#include "settings/ConfigFile.h"

namespace kestal::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(HeadlessStart, ModulesOptionAnswersTheFirstRunQuestion) {
    const fs::path dir = fs::temp_directory_path() / ("kestal-e2e-modules-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    {
        ConsoleProcess console(KESTAL_BIN, {"--headless", "--modules", "7", "--link", "sim"}, dir.string());
        ASSERT_NE(console.WaitForLine("first run: 7 modules", 30s), "") << console.ErrorOutput();
        ASSERT_NE(console.WaitForLine("mode: ", 30s), "");
        console.Signal(SIGTERM);
        ASSERT_EQ(console.Wait(30s), 0) << console.ErrorOutput();
    }
    SettingsBlock s{};
    ASSERT_TRUE(ReadSettingsFile((dir / "current.cfg").string(), s));
    EXPECT_EQ(s.moduleCount, 7);
    EXPECT_EQ(s.firstRunDone, 1);
    for (int i = 0; i < MaxModules; ++i) EXPECT_EQ(s.moduleOffline[i], i < 7 ? 0 : 1) << i;

    // The question turned off in the file: the option still answers it.
    s.firstRunNoShow = 1;
    ASSERT_TRUE(WriteSettingsFile((dir / "current.cfg").string(), s));
    {
        ConsoleProcess console(KESTAL_BIN, {"--headless", "--modules", "32", "--link", "sim"}, dir.string());
        ASSERT_NE(console.WaitForLine("mode: ", 30s), "") << console.ErrorOutput();
        console.Signal(SIGTERM);
        ASSERT_EQ(console.Wait(30s), 0) << console.ErrorOutput();
    }
    ASSERT_TRUE(ReadSettingsFile((dir / "current.cfg").string(), s));
    EXPECT_EQ(s.moduleCount, 32);
    EXPECT_EQ(s.moduleOffline[31], 0);

    // Out of range: refused at once with the reason.
    ConsoleProcess bad(KESTAL_BIN, {"--headless", "--modules", "33"}, dir.string());
    EXPECT_EQ(bad.Wait(30s), 2);
    for (int i = 0; i < 100 && bad.ErrorOutput().find('\n') == std::string::npos; ++i)
        std::this_thread::sleep_for(20ms);  // the reader may still be taking the last bytes
    EXPECT_NE(bad.ErrorOutput().find("from 1 to 32"), std::string::npos) << bad.ErrorOutput();
    fs::remove_all(dir);
}

}  // namespace
}  // namespace kestal::e2e

// The headless console end to end, the fixture its tests share: a working directory of the
// test's own, a quick simulated station, settings that reach Detecting within seconds, the log
// as the console wrote it, and the real program started in that directory.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "ConsoleProcess.h"
#include "QuickSettings.h"
#include "log/EventRecord.h"
#include "settings/ConfigFile.h"
#include "settings/FactorySettings.h"

namespace kestal::e2e {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Timeouts are generous: the sanitizer builds run several times slower.
constexpr auto StartTimeout = 30s;
constexpr auto EventTimeout = 40s;

struct Headless : ::testing::Test {
    fs::path dir;

    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("kestal-e2e-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
               "-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        if (!HasFailure()) fs::remove_all(dir);
    }

    // A quick station: two modules answering every 50 ms, adapted after one second.
    std::string Scenario(const std::string& timeline) {
        const std::string path = (dir / "station.txt").string();
        std::ofstream(path) << "modules 2\ncycle-ms 50\nadapt-s 1\n" << timeline;
        return path;
    }

    // Settings with which the console leaves Adaptation on its own within seconds.
    void WriteConfig(const std::function<void(SettingsBlock&)>& change = {}) {
        SettingsBlock s = QuickSettings();
        s.logOffDelay = 20;
        s.identOnDelay = 1;
        s.alarmOnIdentified = 1;
        if (change) change(s);
        ASSERT_TRUE(WriteSettingsFile((dir / "current.cfg").string(), s));
    }

    SettingsBlock ReadConfig() {
        SettingsBlock s{};
        EXPECT_TRUE(ReadSettingsFile((dir / "current.cfg").string(), s));
        return s;
    }

    std::vector<EventRecord> ReadLog() {
        std::ifstream in(dir / "protocol.dat", std::ios::binary);
        std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
        std::vector<EventRecord> records(bytes.size() / sizeof(EventRecord));
        if (!records.empty()) std::memcpy(records.data(), bytes.data(), records.size() * sizeof(EventRecord));
        return records;
    }

    std::unique_ptr<ConsoleProcess> Start(const std::string& link,
                                          const std::vector<std::string>& more = {}) {
        std::vector<std::string> args{"--headless", "--link", link};
        args.insert(args.end(), more.begin(), more.end());
        return std::make_unique<ConsoleProcess>(KESTAL_BIN, args, dir.string());
    }

    static void Stop(ConsoleProcess& console) {
        console.Signal(SIGTERM);
        EXPECT_EQ(console.Wait(30s), 0) << console.ErrorOutput();
    }
};

inline std::int64_t Now() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace kestal::e2e

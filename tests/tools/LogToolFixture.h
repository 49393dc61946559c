// A fixture log of four events and a settings file naming its modules, in a temporary folder,
// with the time zone fixed so that the rows' local times are known.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "LogTool.h"
#include "log/LogFixture.h"
#include "log/TempDir.h"
#include "log/TimeZone.h"
#include "settings/ConfigFile.h"
#include "settings/FactorySettings.h"

namespace kestal::testing {

inline std::vector<EventRecord> FixtureEvents(std::int64_t now) {
    EventRecord dc = MakeRecord(0, now - 600);  // 22:03:20 UTC
    dc.levelDc = 100;
    dc.thresholdDc = 80;
    dc.duration = 40;
    EventRecord gsm{};  // open, a scanning-receiver alarm at 948.3 MHz identified as GSM
    gsm.module = 2;
    gsm.startTime = now - 300;
    gsm.alarmKinds[Scanner] = gsm.alarmKinds[Gsm] = 1;
    gsm.frequencyMHz = 948.3;
    gsm.widthCode = 5;
    gsm.levelScanner = 95;
    gsm.levelZero = 38;
    gsm.signalType = 2;
    EventRecord lost{};
    lost.module = 1;
    lost.startTime = now - 200;
    lost.duration = 1;
    lost.alarmKinds[NoConnect] = lost.alarmKinds[DetectorDc] = 1;
    EventRecord both = MakeRecord(3, now - 100);
    both.alarmKinds[DetectorAc] = 1;
    both.levelDc = 100;
    both.thresholdDc = 80;
    both.levelAc = 60;
    both.thresholdAc = 40;
    both.duration = 86'400 + 3661;
    return {dc, gsm, lost, both};
}

class LogToolTest : public ::testing::Test {
  protected:
    LogToolTest() {
        FactorySettings(settings, 1080, [] {});
        std::strcpy(settings.moduleName[0], "Gate, \"east\"");
        std::strcpy(settings.moduleName[2], "\xCF\xEE\xF1\xF2");  // "Пост" in Windows-1251
        WriteAll(LogPath(), FixtureEvents(now));
    }
    std::string LogPath() const { return dir.File("protocol.dat"); }
    std::string SettingsPath() {
        const std::string path = dir.File("current.cfg");
        if (!WriteSettingsFile(path, settings)) ADD_FAILURE() << "settings not written";
        return path;
    }
    // Runs the tool's engine on the options as the program would; out and err keep what it wrote.
    int Run(logtool::Options options) {
        if (options.logPath == "protocol.dat") options.logPath = LogPath();
        out.str({});
        err.str({});
        logtool::RunContext context{out, err, now};
        return logtool::Run(options, context);
    }

    TimeZone zone{"UTC"};
    TempDir dir;
    SettingsBlock settings{};
    std::int64_t now = 1'700'000'000;  // 2023-11-14 22:13:20 UTC
    std::ostringstream out, err;
};

}  // namespace kestal::testing

// An event log in a temporary directory with a clock the test sets.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <vector>

#include "log/EventLog.h"
#include "log/TempDir.h"
#include "settings/SettingsBlock.h"

namespace kestal::testing {

// Builds minimal records, moves whole logs to and from disk as raw structs, and gives each test
// its own EventLog over a file in a temporary directory. Tests set the settings and the clock
// between calls, and the log sees the change at its next use.
inline EventRecord MakeRecord(int module, std::int64_t startTime) {
    EventRecord r{};
    r.module = static_cast<std::uint8_t>(module);
    r.startTime = startTime;
    r.alarmKinds[DetectorDc] = 1;
    return r;
}

inline std::vector<EventRecord> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<EventRecord> records;
    // A torn last record fails the read, so it is dropped and not returned half filled.
    EventRecord r;
    while (in.read(reinterpret_cast<char*>(&r), sizeof r)) records.push_back(r);
    return records;
}

inline void WriteAll(const std::string& path, const std::vector<EventRecord>& records,
                     const std::string& tail = {}) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // The literal 80 has to match sizeof(EventRecord), which ReadAll steps by.
    out.write(reinterpret_cast<const char*>(records.data()),
              static_cast<std::streamsize>(records.size() * 80));
    out.write(tail.data(), static_cast<std::streamsize>(tail.size()));
}

inline std::uintmax_t FileSize(const std::string& path) {
    return std::filesystem::file_size(path);
}

class LogFixture : public ::testing::Test {
  protected:
    LogFixture() {
        log = std::make_unique<EventLog>(settings, [this] { return now; });
        log->SetPath(LogPath());
        settings.logOffDelay = 30;
    }
    std::string LogPath() const { return dir.File("protocol.dat"); }

    TempDir dir;
    SettingsBlock settings{};
    std::int64_t now = 1'700'000'000;
    // Declared last so that it is destroyed first, while the settings, clock and directory still
    // exist.
    std::unique_ptr<EventLog> log;
};

}  // namespace kestal::testing

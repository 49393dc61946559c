// Arbitrary bytes as current.cfg and as protocol.dat: read, counted and queried without a crash.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "log/EventLog.h"
#include "settings/ConfigFile.h"
#include "settings/FactorySettings.h"

namespace {

using namespace kestal;

void WriteFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string dir = [] {
        auto d = std::filesystem::temp_directory_path() / "kestal-fuzz-files";
        std::filesystem::create_directories(d);
        return d.string();
    }();
    static SettingsBlock settings{};
    static auto log = std::make_unique<EventLog>(settings, [] { return std::int64_t{1'700'000'000}; });

    FactorySettings(settings, 768, {});
    const std::string config = dir + "/current.cfg";
    WriteFile(config, data, size);
    ReadSettingsFile(config, settings);

    const std::string path = dir + "/protocol.dat";
    WriteFile(path, data, size);
    log->DeleteEventLog();
    WriteFile(path, data, size);
    log->SetPath(path);
    log->CountEventLog();
    static EventRecord listed[EventLog::MaxListedRecords];
    for (int window = 0; window < 2; ++window) {
        settings.logFilter[window].useConditions = 1;
        log->ReadEventLog(listed, 0, 2'000'000'000, window);
    }
    log->CloseEventRecord(size % 7);
    return 0;
}

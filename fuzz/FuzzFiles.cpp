// Arbitrary bytes as current.cfg and as protocol.dat: read, counted and queried without a crash.
// The settings are read from memory; the log, which is only ever read from its file, from a
// file of this process's own folder.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "FuzzFolder.h"
#include "log/EventLog.h"
#include "settings/ConfigFile.h"
#include "settings/FactorySettings.h"

namespace {

using namespace kestal;

void WriteFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const FuzzFolder folder;
    static SettingsBlock settings{};
    static auto log = std::make_unique<EventLog>(settings, [] { return std::int64_t{1'700'000'000}; });
    static const std::string path = folder.File("protocol.dat");

    FactorySettings(settings, 768, {});
    ReadSettingsImage(data, size, settings);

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

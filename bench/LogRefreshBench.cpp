// A log window's refresh on a log of ten million records (800 MB), its lower bound in the last
// thousand records, side by side with one sequential read of the same file: the start-time
// index lets the refresh read only the end.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "log/EventLog.h"

namespace kestal::bench {
namespace {

constexpr std::int64_t LogRecords = 10'000'000;
constexpr std::int64_t FirstStart = 1'500'000'000;

struct HugeLog {
    HugeLog() : path((std::filesystem::temp_directory_path() / "kestal-bench-refresh.dat").string()) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        std::vector<EventRecord> chunk(65536);
        for (std::int64_t first = 0; first < LogRecords; first += static_cast<std::int64_t>(chunk.size())) {
            const std::int64_t n =
                std::min<std::int64_t>(static_cast<std::int64_t>(chunk.size()), LogRecords - first);
            for (std::int64_t i = 0; i < n; ++i) {
                EventRecord r{};
                r.module = static_cast<std::uint8_t>((first + i) % 32);
                r.startTime = FirstStart + 10 * (first + i);
                r.duration = 25;
                r.alarmKinds[DetectorDc] = 1;
                chunk[i] = r;
            }
            out.write(reinterpret_cast<const char*>(chunk.data()), static_cast<std::streamsize>(n * 80));
        }
        out.close();
        log = std::make_unique<EventLog>(settings);
        log->SetPath(path);
        log->CountEventLog();  // the start-up count, which builds the index
    }
    ~HugeLog() { std::filesystem::remove(path); }

    std::string path;
    SettingsBlock settings{};
    std::unique_ptr<EventLog> log;
};

HugeLog& Log() {
    static HugeLog log;
    return log;
}

void SequentialReadOfTheLog(benchmark::State& state) {
    HugeLog& log = Log();
    std::vector<char> buffer(1 << 20);
    for (auto _ : state) {
        const int fd = ::open(log.path.c_str(), O_RDONLY | O_CLOEXEC);
        std::int64_t total = 0;
        for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;) total += n;
        ::close(fd);
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(state.iterations() * LogRecords * 80);
}
BENCHMARK(SequentialReadOfTheLog)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void RefreshWithTheBoundInTheLastThousand(benchmark::State& state) {
    HugeLog& log = Log();
    LogFilter f{};
    f.useConditions = f.fromOn = f.minDurationOn = 1;
    f.minDurationSec = 10;
    const std::int64_t from = FirstStart + 10 * (LogRecords - 1000);
    std::int64_t found = 0, read = 0;
    for (auto _ : state) {
        LogQuery query = log.log->StartQuery(f, from, 0);
        query.Run();
        found = static_cast<std::int64_t>(query.Records().size());
        read = query.RecordsRead();
        benchmark::DoNotOptimize(found);
    }
    state.counters["records"] = static_cast<double>(found);
    state.counters["read"] = static_cast<double>(read);
}
BENCHMARK(RefreshWithTheBoundInTheLastThousand)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kestal::bench

// The query of a log window over a log of a million records, its lower period bound near the end.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "log/EventLog.h"
#include "monitor/NullCanvas.h"

namespace kestal::bench {
namespace {

constexpr int LogRecords = 1'000'000;
constexpr std::int64_t FirstStart = 1'600'000'000;

std::string WriteLog() {
    const auto path = (std::filesystem::temp_directory_path() / "kestal-bench-query.dat").string();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::vector<EventRecord> chunk(10000);
    // Chunks go out whole, here 100 of them, so LogRecords must stay a multiple of 10000 or the
    // file would hold more records than the constant says.
    for (int first = 0; first < LogRecords; first += static_cast<int>(chunk.size())) {
        for (std::size_t i = 0; i < chunk.size(); ++i) {
            EventRecord r{};
            r.module = static_cast<std::uint8_t>((first + i) % 32);
            // Starts rise by 10 per record, so a period bound can be worked out from a record
            // number, as the benchmark below does.
            r.startTime = FirstStart + 10 * static_cast<std::int64_t>(first + i);
            r.duration = 25;
            r.alarmKinds[DetectorDc] = 1;
            chunk[i] = r;
        }
        out.write(reinterpret_cast<const char*>(chunk.data()),
                  static_cast<std::streamsize>(chunk.size() * 80));
    }
    return path;
}

void ReadEventLogNearTheEnd(benchmark::State& state) {
    const std::string path = WriteLog();
    SettingsBlock settings{};
    LogFilter& f = settings.logFilter[0];
    f.useConditions = f.fromOn = f.toOn = f.minDurationOn = 1;
    f.minDurationSec = 10;
    // CountEventLog is not called before the queries here.
    auto log = std::make_unique<EventLog>(settings);
    log->SetPath(path);
    // The span passed below has a fixed extent, so the vector must hold exactly MaxListedRecords.
    std::vector<EventRecord> out(EventLog::MaxListedRecords);
    // The start of record 999000, 1609990000. The upper bound, 100000 later, lies past the last
    // start, 1609999990, so the period spans the starts of the last 1000 records.
    const std::int64_t from = FirstStart + 10LL * (LogRecords - 1000);
    int count = 0;
    for (auto _ : state) {
        count = log->ReadEventLog(std::span<EventRecord, EventLog::MaxListedRecords>(out.data(), out.size()),
                                  from, from + 100'000, 0)
                    .copied;
        benchmark::DoNotOptimize(count);
    }
    state.counters["records"] = count;
    // Credits each query with the whole 80 MB file, however much of it was read, so the rate can
    // be set against that of a full read.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(LogRecords) * 80);
    std::filesystem::remove(path);
}
BENCHMARK(ReadEventLogNearTheEnd)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kestal::bench

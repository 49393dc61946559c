// A log window's refresh on a log of ten million records (800 MB), its lower bound in the last
// thousand records, side by side with one sequential read of the same file: the start-time
// index lets the refresh read only the end.
#include <memory>

#include "HugeLog.h"
#include "log/EventLog.h"

namespace kestal::bench {
namespace {

// The file, counted once at start-up as the console does, which builds the index.
struct HugeLog {
    HugeLog() {
        log = std::make_unique<EventLog>(settings);
        log->SetPath(file.path);
        log->CountEventLog();
    }

    HugeLogFile file{"kestal-bench-refresh.dat"};
    SettingsBlock settings{};
    std::unique_ptr<EventLog> log;
};

HugeLog& Log() {
    static HugeLog log;
    return log;
}

void SequentialReadOfTheLog(benchmark::State& state) {
    ReadWholeFile(state, Log().file.path);
}
BENCHMARK(SequentialReadOfTheLog)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void RefreshWithTheBoundInTheLastThousand(benchmark::State& state) {
    HugeLog& log = Log();
    LogFilter f{};
    f.useConditions = f.fromOn = f.minDurationOn = 1;
    f.minDurationSec = 10;
    const std::int64_t from = HugeLogFirstStart + 10 * (HugeLogRecords - 1000);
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

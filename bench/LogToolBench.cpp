// kestal-log on a log of ten million records (800 MB) with a period in its last thousand records,
// as the program runs it: a new process, so the start-time index is built by one pass over the
// file before the query reads the end. Beside it one sequential read of the same file.
#include <sstream>

#include "HugeLog.h"
#include "LogTool.h"

namespace kestal::bench {
namespace {

HugeLogFile& Log() {
    static HugeLogFile log("kestal-bench-tool.dat");
    return log;
}

void SequentialReadOfTheLog(benchmark::State& state) {
    ReadWholeFile(state, Log().path);
}
BENCHMARK(SequentialReadOfTheLog)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void KestalLogWithThePeriodInTheLastThousand(benchmark::State& state) {
    const HugeLogFile& log = Log();
    logtool::Options options;
    options.logPath = log.path;
    options.output = logtool::Output::Csv;
    options.from = HugeLogFirstStart + 10 * (HugeLogRecords - 1000);
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::ostringstream out, err;
        logtool::RunContext context{out, err, HugeLogFirstStart + 10 * HugeLogRecords};
        if (logtool::Run(options, context) != logtool::Done) state.SkipWithError("kestal-log failed");
        bytes = out.str().size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["csv_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(KestalLogWithThePeriodInTheLastThousand)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
}  // namespace kestal::bench

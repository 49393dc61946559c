// kestal-log on a log of ten million records (800 MB) with a period in its last thousand records,
// as the program runs it: a new process, so the start-time index is built by one pass over the
// file before the query reads the end. Beside it one sequential read of the same file.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "LogTool.h"
#include "log/EventRecord.h"

namespace kestal::bench {
namespace {

constexpr std::int64_t LogRecords = 10'000'000;
constexpr std::int64_t FirstStart = 1'500'000'000;

struct HugeLog {
    HugeLog() : path((std::filesystem::temp_directory_path() / "kestal-bench-tool.dat").string()) {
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
    }
    ~HugeLog() { std::filesystem::remove(path); }
    std::string path;
};

HugeLog& Log() {
    static HugeLog log;
    return log;
}

void SequentialReadOfTheLog(benchmark::State& state) {
    const HugeLog& log = Log();
    std::vector<char> buffer(1 << 20);
    for (auto _ : state) {
        const int fd = ::open(log.path.c_str(), O_RDONLY | O_CLOEXEC);
        std::int64_t total = 0;
        for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;) total += n;
        ::close(fd);
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(SequentialReadOfTheLog)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void KestalLogWithThePeriodInTheLastThousand(benchmark::State& state) {
    const HugeLog& log = Log();
    logtool::Options options;
    options.logPath = log.path;
    options.output = logtool::Output::Csv;
    options.from = FirstStart + 10 * (LogRecords - 1000);
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::ostringstream out, err;
        logtool::RunContext context{out, err, FirstStart + 10 * LogRecords};
        if (logtool::Run(options, context) != logtool::Done) state.SkipWithError("kestal-log failed");
        bytes = out.str().size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["csv_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(KestalLogWithThePeriodInTheLastThousand)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
}  // namespace kestal::bench

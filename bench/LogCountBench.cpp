// The start-up count of a log left with 1.67 million open records (a busy console that died),
// against one sequential read of the same file, and one read and write-back.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "log/EventLog.h"
#include "log/LogFile.h"

namespace kestal::bench {
namespace {

constexpr std::int64_t LogRecords = 1'670'000;

std::string LogPath() {
    return (std::filesystem::temp_directory_path() / "kestal-bench-count.dat").string();
}

// Every record open (duration 0).
void WriteOpenLog(const std::string& path) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::vector<EventRecord> chunk(10000);
    for (std::int64_t first = 0; first < LogRecords; first += static_cast<std::int64_t>(chunk.size())) {
        const auto n = static_cast<std::size_t>(std::min<std::int64_t>(chunk.size(), LogRecords - first));
        for (std::size_t i = 0; i < n; ++i) {
            EventRecord r{};
            r.module = static_cast<std::uint8_t>((first + i) % 32);
            r.startTime = 1'600'000'000 + static_cast<std::int64_t>(first + i);
            r.alarmKinds[DetectorDc] = 1;
            chunk[i] = r;
        }
        out.write(reinterpret_cast<const char*>(chunk.data()), static_cast<std::streamsize>(n * 80));
    }
}

void CountLogOfOpenRecords(benchmark::State& state) {
    const std::string path = LogPath();
    SettingsBlock settings{};
    for (auto _ : state) {
        state.PauseTiming();
        WriteOpenLog(path);
        auto log = std::make_unique<EventLog>(settings);
        log->SetPath(path);
        state.ResumeTiming();
        benchmark::DoNotOptimize(log->CountEventLog());
    }
    state.SetBytesProcessed(state.iterations() * LogRecords * 80);
    std::filesystem::remove(path);
}
BENCHMARK(CountLogOfOpenRecords)->Unit(benchmark::kMillisecond)->Iterations(8);

// The floor: the file read once from start to end, in the count's chunks.
void ReadLogSequentially(benchmark::State& state) {
    const std::string path = LogPath();
    WriteOpenLog(path);
    std::vector<EventRecord> chunk(1024);
    for (auto _ : state) {
        LogFile file(path, LogFile::Mode::Read);
        std::int64_t total = 0;
        for (std::int64_t got; (got = file.Read(total, chunk.data(), 1024)) > 0;) total += got;
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(state.iterations() * LogRecords * 80);
    std::filesystem::remove(path);
}
BENCHMARK(ReadLogSequentially)->Unit(benchmark::kMillisecond)->Iterations(8);

// What marking every record cannot go below: each chunk read and written back once.
void ReadAndWriteBackSequentially(benchmark::State& state) {
    const std::string path = LogPath();
    WriteOpenLog(path);
    std::vector<EventRecord> chunk(1024);
    for (auto _ : state) {
        LogFile file(path, LogFile::Mode::ReadWrite);
        std::int64_t total = 0;
        for (std::int64_t got; (got = file.Read(total, chunk.data(), 1024)) > 0; total += got)
            file.Write(total, chunk.data(), got);
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(state.iterations() * LogRecords * 80);
    std::filesystem::remove(path);
}
BENCHMARK(ReadAndWriteBackSequentially)->Unit(benchmark::kMillisecond)->Iterations(8);

}  // namespace
}  // namespace kestal::bench

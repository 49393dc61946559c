// A protocol.dat of ten million records (800 MB), one DC event every 10 s, in the temporary
// folder, and one sequential read of it: the yardstick of the log benchmarks.
#pragma once

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "log/EventRecord.h"

namespace kestal::bench {

constexpr std::int64_t HugeLogRecords = 10'000'000;
constexpr std::int64_t HugeLogFirstStart = 1'500'000'000;

// Owns the file on disk: the constructor writes it in full and the destructor deletes it, so the
// object must outlive whatever still reads path.
struct HugeLogFile {
    explicit HugeLogFile(const std::string& name)
        : path((std::filesystem::temp_directory_path() / name).string()) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        std::vector<EventRecord> chunk(65536);
        // Full chunks of 65536 until the last, which n cuts to what is left: after 152 full
        // chunks, 38528 records.
        for (std::int64_t first = 0; first < HugeLogRecords;
             first += static_cast<std::int64_t>(chunk.size())) {
            const std::int64_t n =
                std::min<std::int64_t>(static_cast<std::int64_t>(chunk.size()), HugeLogRecords - first);
            for (std::int64_t i = 0; i < n; ++i) {
                EventRecord r{};
                r.module = static_cast<std::uint8_t>((first + i) % 32);
                r.startTime = HugeLogFirstStart + 10 * (first + i);
                // Not 0, which would make it an open record.
                r.duration = 25;
                r.alarmKinds[DetectorDc] = 1;
                chunk[static_cast<std::size_t>(i)] = r;
            }
            // Records go out as they lie in memory, so the 80 here must match sizeof(EventRecord).
            out.write(reinterpret_cast<const char*>(chunk.data()), static_cast<std::streamsize>(n * 80));
        }
    }
    ~HugeLogFile() { std::filesystem::remove(path); }
    // The destructor of a copy would delete the file while the other object still names it.
    HugeLogFile(const HugeLogFile&) = delete;
    HugeLogFile& operator=(const HugeLogFile&) = delete;

    std::string path;
};

// One sequential read of the whole file, in 1-MB pieces.
inline void ReadWholeFile(benchmark::State& state, const std::string& path) {
    std::vector<char> buffer(1 << 20);
    for (auto _ : state) {
        // Opened anew in each iteration, so that the read starts again at offset 0.
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        std::int64_t total = 0;
        for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;) total += n;
        ::close(fd);
        benchmark::DoNotOptimize(total);
    }
    // Counts the full 800 MB per iteration rather than total, so path must name a file of
    // HugeLogRecords records.
    state.SetBytesProcessed(state.iterations() * HugeLogRecords * 80);
}

}  // namespace kestal::bench

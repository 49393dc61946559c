// The wire trace of kestal-sim: "MS DIR HEX", one line per order received and per unit sent.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

#include "sim/Scenario.h"

namespace kestal::sim {

constexpr std::size_t TracedBlockBytes = 16;  // a block is cut to its first bytes

class TraceFile {
  public:
    TraceFile() = default;
    TraceFile(const TraceFile&) = delete;
    TraceFile& operator=(const TraceFile&) = delete;
    ~TraceFile();
    bool Open(const std::string& path, Millis startedAt);
    void Write(Millis now, char direction, std::span<const std::uint8_t> bytes);

  private:
    std::FILE* file_ = nullptr;
    Millis startedAt_ = 0;
};

// One trace line, without its newline.
std::string TraceLine(Millis sinceStart, char direction, std::span<const std::uint8_t> bytes);

}  // namespace kestal::sim

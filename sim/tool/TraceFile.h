// The wire trace of kestal-sim: one line per order received and per unit sent (sim/WireTrace.h).
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

#include "sim/Scenario.h"
#include "sim/WireTrace.h"

namespace kestal::sim {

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

}  // namespace kestal::sim

// The loop of kestal-sim: carries bytes between a console port and the station, on the monotonic clock.
#pragma once

#include <atomic>
#include <string>

#include "sim/BaseStation.h"
#include "tool/ConsolePort.h"
#include "tool/LineRate.h"

namespace kestal::sim {

Millis MonotonicMs();

// Runs until `endAt` (monotonic ms) or until `stop` is set; returns the process's exit status.
// The station's answers reach the port at the pace of `line`.
int Serve(BaseStation& station, ConsolePort& port, LineRate line, Millis endAt,
          const std::atomic<bool>& stop);

}  // namespace kestal::sim

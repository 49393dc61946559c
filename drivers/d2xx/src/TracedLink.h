// The wire trace of the driver library: with KESTAL_WIRE_TRACE naming a file, every byte the
// console writes to the station and reads from it is recorded there in kestal-sim's trace format
// (sim/WireTrace.h), one line per write and per read, so that a run with the real station can be
// laid beside a run with the simulator.
#pragma once

#include <memory>

#include "src/Link.h"

namespace kestal::d2xx {

// `link` itself when KESTAL_WIRE_TRACE is unset or empty; otherwise `link` behind a trace into that
// file. The file is made afresh when the variable names another file than the last open's, and
// shared by all the links opened while it names the same one.
std::unique_ptr<Link> TraceWhenAsked(std::unique_ptr<Link> link);

}  // namespace kestal::d2xx

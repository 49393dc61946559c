// The test side of the scripted D2XX library: a receive queue the test fills, and what the
// library was called with. The test reaches these functions with dlsym on the library that
// CFTDI loaded (the same handle).
#pragma once

#include <cstdint>

extern "C" {

struct FakeD2xxCounts {
    unsigned openExCalls, closeCalls, writeCalls, readCalls, getStatusCalls, purgeCalls;
    unsigned lastOpenFlags, lastPurgeMask;
    char lastOpenArgument[64];
    unsigned written;  // bytes written so far
};

using FakeD2xxResetFunc = void (*)(unsigned openStatus);
// Bytes that join the receive queue once the queue has been asked for its count `afterPolls` times.
using FakeD2xxQueueFunc = void (*)(const std::uint8_t* bytes, unsigned count, unsigned afterPolls);
using FakeD2xxCountsFunc = void (*)(FakeD2xxCounts* counts);
using FakeD2xxQueuedFunc = unsigned (*)();
}

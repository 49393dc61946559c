// The sleeps of the link (the read's 20-ms polls, the worker's waits) in one place, so that
// tests can run the same code faster or count what it waits for.
#pragma once

#include <chrono>

namespace kestal {

class LinkClock {
  public:
    using TimePoint = std::chrono::steady_clock::time_point;
    virtual ~LinkClock() = default;
    virtual void Sleep(std::chrono::milliseconds duration) = 0;
    virtual TimePoint Now() { return std::chrono::steady_clock::now(); }
};

// Real time.
LinkClock& SystemLinkClock();

}  // namespace kestal

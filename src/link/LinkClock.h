// The sleeps of the link (the read's 20-ms polls, the worker's waits) in one place, so that
// tests can run the same code faster or count what it waits for.
#pragma once

#include <chrono>

namespace kestal {

class LinkClock {
  public:
    virtual ~LinkClock() = default;
    virtual void Sleep(std::chrono::milliseconds duration) = 0;
};

// Real time.
LinkClock& SystemLinkClock();

}  // namespace kestal

/*
 * Lets the calling thread sleep in real time, through one clock object created on first use and
 * shared by all callers.
 */
#include "link/LinkClock.h"

#include <thread>

namespace kestal {

namespace {

class SystemClock final : public LinkClock {
  public:
    void Sleep(std::chrono::milliseconds duration) override { std::this_thread::sleep_for(duration); }
};

}  // namespace

LinkClock& SystemLinkClock() {
    static SystemClock clock;
    return clock;
}

}  // namespace kestal

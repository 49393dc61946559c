// LinkState: the hand-over of the driver between the window thread and the polling worker. The
// window thread opens and closes the device only while it is LinkClosed; the worker uses it in
// the three states between. One signed 32-bit word, every access atomic.
#pragma once

#include <atomic>
#include <cstdint>

namespace kestal {

enum LinkStates : std::int32_t {
    LinkClosed = 0,    // closed or given up; only the supervision touches the driver
    LinkOpened = 1,    // device just opened; the worker sends the initial frames
    LinkPolling = 2,   // poll cycles
    LinkStopping = 3,  // stop requested
    LinkStopped = 4,   // the worker has closed the device and ended
};

class LinkHandOver {
  public:
    std::int32_t load() const { return value_.load(); }
    bool Is(LinkStates state) const { return value_.load() == state; }

    // Window thread, while the worker sleeps in LinkClosed: around the open operation.
    void Closed() { value_.store(LinkClosed); }
    void Opened() { value_.store(LinkOpened); }
    // Window thread, at the close.
    void RequestStop() { value_.store(LinkStopping); }

    // Worker. The first two leave a stop request in place.
    void StartPolling() { Change(LinkOpened, LinkPolling); }
    void GiveUp() { Change(LinkPolling, LinkClosed); }
    void Stopped() { value_.store(LinkStopped); }

  private:
    friend struct LinkStateForTest;  // tests put the machine into a given state

    void Change(std::int32_t from, std::int32_t to) { value_.compare_exchange_strong(from, to); }

    std::atomic<std::int32_t> value_{LinkClosed};
};

}  // namespace kestal

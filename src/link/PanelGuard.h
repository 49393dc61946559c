// CMainFrame::panelGuard: keeps the polling worker off the panels while they are destroyed or
// rebuilt. The worker takes it around every touch of a panel and skips a panel it cannot take.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

namespace kestal {

enum PanelGuardStates : std::int32_t {
    PanelsFree = 0,
    PanelInUse = 1,       // the worker is touching one panel
    PanelsRebuilding = 2  // destroyed or being rebuilt
};

class PanelGuard {
  public:
    std::int32_t load() const { return value_.load(); }

    // Worker: free to in use; false when the panels are being rebuilt (or, never, in use).
    bool TryTake() {
        std::int32_t expected = PanelsFree;
        return value_.compare_exchange_strong(expected, PanelInUse, std::memory_order_acquire);
    }
    void Release() { value_.store(PanelsFree, std::memory_order_release); }

    // Window thread: waits in 30-ms steps until the worker has let go, then holds the panels.
    void HoldForRebuild() {
        constexpr auto Step = std::chrono::milliseconds(30);
        for (std::int32_t expected = PanelsFree;
             !value_.compare_exchange_strong(expected, PanelsRebuilding, std::memory_order_acquire);
             expected = PanelsFree)
            std::this_thread::sleep_for(Step);
    }
    // Window thread: the panels are there again.
    void Free() { value_.store(PanelsFree, std::memory_order_release); }

  private:
    std::atomic<std::int32_t> value_{PanelsRebuilding};  // no panels until they are created
};

}  // namespace kestal

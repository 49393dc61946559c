// Clocks for the link tests.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "link/LinkClock.h"

namespace kestal::test {

// Does not sleep: counts the sleeps and runs onSleep(n) after the n-th (1-based).
class CountingClock : public LinkClock {
  public:
    void Sleep(std::chrono::milliseconds) override {
        const int n = ++sleeps;
        if (onSleep) onSleep(n);
    }
    std::atomic<int> sleeps{0};
    std::function<void(int)> onSleep;
};

// Time that passes only by its sleeps and by the test's own steps; for one thread.
class ManualClock : public LinkClock {
  public:
    void Sleep(std::chrono::milliseconds duration) override { now += duration; }
    TimePoint Now() override { return now; }
    TimePoint now{};
};

// Sleeps duration / divisor of real time and records every duration asked for, so the
// worker's long waits pass quickly while their order and length stay visible.
class ScaledClock : public LinkClock {
  public:
    explicit ScaledClock(int divisor) : divisor_(divisor) {}
    void Sleep(std::chrono::milliseconds duration) override {
        {
            std::lock_guard g(lock_);
            asked_.push_back(static_cast<int>(duration.count()));
        }
        std::this_thread::sleep_for(std::chrono::microseconds(duration.count() * 1000 / divisor_));
    }
    std::vector<int> Asked() {
        std::lock_guard g(lock_);
        return asked_;
    }

  private:
    int divisor_;
    std::mutex lock_;
    std::vector<int> asked_;
};

}  // namespace kestal::test

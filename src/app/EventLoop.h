// The headless console's event loop: the frame's two timers and the tasks other threads post.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace kestal {

class EventLoop {
  public:
    using Clock = std::chrono::steady_clock;

    // Any thread: runs task on the loop's thread.
    void Post(std::function<void()> task);
    // Loop thread: two periodic timers.
    void StartTimers(std::function<void()> timer1, Clock::duration period1, std::function<void()> timer2,
                     Clock::duration period2);
    void StopTimers();
    // Runs until Quit; tasks posted before Quit still run.
    void Run();
    void Quit();

  private:
    struct Timer {
        std::function<void()> fire;
        Clock::duration period{};
        Clock::time_point due{};
    };
    void FireDueTimers();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> tasks_;
    Timer timers_[2];
    bool timersOn_ = false;
    bool quit_ = false;
};

}  // namespace kestal

/*
 * Runs posted tasks and two periodic timers on the one thread that calls Run. The mutex guards the
 * queue, the timers and the flags, while callbacks run with it released, so they may call back
 * into the loop.
 */
#include "app/EventLoop.h"

#include <algorithm>

namespace kestal {

void EventLoop::Post(std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    wake_.notify_one();
}

// The first tick comes a full period after the call. No wake-up is sent: on the loop's thread, Run
// reads the new due times before it next waits.
void EventLoop::StartTimers(std::function<void()> timer1, Clock::duration period1,
                            std::function<void()> timer2, Clock::duration period2) {
    const auto now = Clock::now();
    std::lock_guard lock(mutex_);
    timers_[0] = {std::move(timer1), period1, now + period1};
    timers_[1] = {std::move(timer2), period2, now + period2};
    timersOn_ = true;
}

void EventLoop::StopTimers() {
    std::lock_guard lock(mutex_);
    timersOn_ = false;
}

void EventLoop::Quit() {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    wake_.notify_one();
}

void EventLoop::FireDueTimers() {
    for (int i = 0; i < 2; ++i) {
        std::function<void()> fire;
        {
            // The lock is taken anew for each timer, so when the first callback stops the timers
            // the second does not fire in the same pass.
            std::lock_guard lock(mutex_);
            Timer& t = timers_[i];
            const auto now = Clock::now();
            if (!timersOn_ || now < t.due) continue;
            // A late tick is not made up for: the next one comes a period after this one.
            t.due = std::max(t.due + t.period, now);
            fire = t.fire;
        }
        fire();
    }
}

void EventLoop::Run() {
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(mutex_);
            const auto ready = [&] { return quit_ || !tasks_.empty(); };
            if (timersOn_) {
                const auto due = std::min(timers_[0].due, timers_[1].due);
                wake_.wait_until(lock, due, ready);
            } else {
                wake_.wait(lock, ready);
            }
            // The queue is looked at before quit_, which lets waiting tasks finish first. One task
            // is taken per round, so a long queue cannot hold back the timers.
            if (!tasks_.empty()) {
                task = std::move(tasks_.front());
                tasks_.pop_front();
            } else if (quit_) {
                return;
            }
        }
        if (task) task();
        FireDueTimers();
    }
}

}  // namespace kestal

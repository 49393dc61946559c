/*
 * Paces output by one tick time, freeAt_, at which the next byte may start; Crossed compares it
 * with the clock and Sent moves it on.
 */
#include "tool/LineRate.h"

#include <algorithm>

namespace kestal::sim {

std::size_t LineRate::Crossed(std::size_t waiting, Millis now) {
    if (!Paced()) return waiting;
    if (waiting == 0) {
        idle_ = true;
        return 0;
    }
    const std::int64_t at = Ticks(now);
    if (idle_) freeAt_ = std::max(freeAt_, at);
    idle_ = false;
    if (at < freeAt_ + ByteTicks) return 0;
    return std::min(waiting, static_cast<std::size_t>((at - freeAt_) / ByteTicks));
}

void LineRate::Sent(std::size_t count) {
    if (Paced()) freeAt_ += static_cast<std::int64_t>(count) * ByteTicks;
}

// Rounds up, so that a caller who wakes then finds the byte crossed.
Millis LineRate::NextByteAt() const {
    const std::int64_t perMs = 1000LL * baud_;
    return (freeAt_ + ByteTicks + perMs - 1) / perMs;
}

}  // namespace kestal::sim

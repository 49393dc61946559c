// The serial line between the base station and the chip: at B baud with 8 data bits, no parity
// and one stop bit a byte takes 10 / B seconds (at 9600 baud 960 bytes a second), so an answer of
// 32 modules (17,491 bytes) takes about 18 s to cross. The console gets a byte when its stop bit
// has passed. A line that is idle banks no time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sim/Scenario.h"

namespace kestal::sim {

constexpr int BitsPerByte = 10;  // start, 8 data, stop

class LineRate {
  public:
    // 0: no line, bytes pass as fast as the port takes them.
    explicit LineRate(int baud) : baud_(baud) {}

    bool Paced() const { return baud_ > 0; }
    // How many of the `waiting` bytes have crossed by `now`; bytes that begin to wait after an
    // idle look begin to cross at once.
    std::size_t Crossed(std::size_t waiting, Millis now);
    // The port took `count` of them.
    void Sent(std::size_t count);
    // When the next waiting byte will have crossed.
    Millis NextByteAt() const;

  private:
    // Time in ticks of 1 / baud microseconds, so that a byte is a whole number of them.
    static constexpr std::int64_t ByteTicks = BitsPerByte * 1'000'000LL;
    std::int64_t Ticks(Millis ms) const { return ms * 1000 * baud_; }

    int baud_;
    std::int64_t freeAt_ = 0;  // when the line can begin the next byte, in ticks
    bool idle_ = true;         // nothing was waiting at the last look
};

}  // namespace kestal::sim

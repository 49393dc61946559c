// Waits and buffer sizes of the driver, from the sizes of the base station's answers and the line rate.
#pragma once

#include <chrono>
#include <cstddef>

namespace kestal::d2xx {

constexpr int LineBaud = 9600;  // the chip's rate after opening, as with FTDI's own driver
constexpr std::size_t BlockBytes = 530;
constexpr std::size_t LongestAnswerBytes = 1 + 33 * BlockBytes;  // lead byte, 32 blocks, end block

// One block on the line: 10 bits a byte (start, 8 data, stop).
constexpr std::chrono::milliseconds BlockLineTime{BlockBytes * 10 * 1000 / LineBaud};

// FT_Read and FT_Write never block for long: twice a block's line time, then they return what they have.
constexpr std::chrono::milliseconds ReadLimit = 2 * BlockLineTime;
constexpr std::chrono::milliseconds WriteLimit = 2 * BlockLineTime;

// The receive buffer of backends that keep their own holds several whole answers.
constexpr std::size_t ReceiveBufferBytes = 4 * LongestAnswerBytes;

// While waiting for bytes, look again this often.
constexpr std::chrono::milliseconds WaitStep{5};

}  // namespace kestal::d2xx

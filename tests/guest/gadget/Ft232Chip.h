// The control side of an FT232R as the host's drivers see it: FTDI's vendor requests, the latency
// timer and the two status bytes the chip puts at the start of every bulk-in packet.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

namespace kestal::guest {

struct ControlRequest {
    std::uint8_t requestType = 0;
    std::uint8_t request = 0;
    std::uint16_t value = 0;
    std::uint16_t index = 0;
    std::uint16_t length = 0;

    bool DeviceToHost() const { return (requestType & 0x80) != 0; }
};

// The bytes of the data stage for a request to the host; empty for one from the host.
// No answer at all means the chip stalls the request.
using ControlAnswer = std::optional<std::vector<std::uint8_t>>;

constexpr std::size_t BulkPacketBytes = 64;  // full-speed bulk endpoints
constexpr std::size_t StatusBytes = 2;       // modem status, line status
constexpr std::size_t PacketPayloadBytes = BulkPacketBytes - StatusBytes;
constexpr std::uint32_t BaseClockBaud = 3'000'000;

// The rate a divisor of SET_BAUDRATE selects: 14 bits of integer divisor, three bits of eighths
// (bits 14-15 of wValue and bit 0 of wIndex), with 0 and 1 as the chip's 3 and 2 Mbaud.
std::uint32_t BaudFromDivisor(std::uint16_t value, std::uint16_t index);

// Shared by the control thread (requests) and the bulk threads (latency, status, purges).
class Ft232Chip {
  public:
    ControlAnswer Handle(const ControlRequest& request);

    std::chrono::milliseconds Latency() const { return std::chrono::milliseconds(latencyMs_.load()); }
    std::uint32_t Baud() const { return baud_.load(); }
    std::array<std::uint8_t, StatusBytes> Status() const;
    // True once after the host asked to purge the receive buffer (data towards the host).
    bool TakeReceivePurge() { return receivePurge_.exchange(false); }

  private:
    std::atomic<int> latencyMs_{16};
    std::atomic<std::uint32_t> baud_{9600};
    std::atomic<std::uint16_t> lineProperties_{8};  // 8N1
    std::atomic<std::uint8_t> modemControl_{0};     // DTR bit 0, RTS bit 1
    std::atomic<bool> receivePurge_{false};
};

}  // namespace kestal::guest

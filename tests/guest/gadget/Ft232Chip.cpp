/*
 * Turns each control request from the host into one of three answers: reply bytes, an empty
 * acknowledgement, or a stall when nothing is returned. Requests towards the host and from it go
 * through separate switches, so a code sent in the wrong direction stalls. Accepted settings land
 * in atomics, which the threads moving bulk data read without a lock.
 */
#include "Ft232Chip.h"

namespace kestal::guest {

namespace {

enum Request : std::uint8_t {
    Reset = 0x00,
    ModemCtrl = 0x01,
    SetFlowCtrl = 0x02,
    SetBaudRate = 0x03,
    SetData = 0x04,
    GetModemStatus = 0x05,
    SetEventChar = 0x06,
    SetErrorChar = 0x07,
    SetLatencyTimer = 0x09,
    GetLatencyTimer = 0x0A,
    SetBitMode = 0x0B,
    ReadPins = 0x0C,
    ReadEeprom = 0x90,
};

constexpr std::uint8_t VendorType = 0x40;     // bits 5-6 of bmRequestType
constexpr std::uint8_t ModemReserved = 0x01;  // reads as 1 on the FT232R
constexpr std::uint8_t ModemCtsDsr = 0x30;    // the station holds both lines up
constexpr std::uint8_t LineIdle = 0x60;       // transmitter holding and shift registers empty
constexpr std::uint16_t PurgeReceive = 1, PurgeTransmit = 2;

// Cuts the reply to the length the host asked for; a longer request still gets only the bytes
// there are.
std::vector<std::uint8_t> Bytes(std::initializer_list<std::uint8_t> bytes, std::uint16_t length) {
    std::vector<std::uint8_t> out(bytes);
    if (out.size() > length) out.resize(length);
    return out;
}

}  // namespace

std::uint32_t BaudFromDivisor(std::uint16_t value, std::uint16_t index) {
    // Indexed by the three fraction bits, whose codes are not in numeric order. 0x4138 has code 1,
    // so 4 eighths: 312 * 8 + 4 = 2500, and 24000000 / 2500 gives 9600.
    static constexpr std::uint32_t Eighths[8] = {0, 4, 2, 1, 3, 5, 6, 7};
    const std::uint32_t encoded = value | (static_cast<std::uint32_t>(index & 1) << 16);
    // Must precede the division, since 0 would make the divisor zero and 1 would come out as 3
    // Mbaud.
    if (encoded == 0) return BaseClockBaud;
    if (encoded == 1) return BaseClockBaud * 2 / 3;
    const std::uint32_t eighths = (encoded & 0x3FFF) * 8 + Eighths[(encoded >> 14) & 7];
    // Adding half the divisor rounds to the nearest rate instead of down.
    return (BaseClockBaud * 8 + eighths / 2) / eighths;
}

std::array<std::uint8_t, StatusBytes> Ft232Chip::Status() const {
    return {static_cast<std::uint8_t>(ModemReserved | ModemCtsDsr), LineIdle};
}

ControlAnswer Ft232Chip::Handle(const ControlRequest& r) {
    // The direction bit is masked out, so 0x40 and 0xC0 both pass while a class request such as
    // 0x21 stalls.
    if ((r.requestType & 0x60) != VendorType) return std::nullopt;
    if (r.DeviceToHost()) {
        switch (r.request) {
            case GetModemStatus: {
                const auto s = Status();
                return Bytes({s[0], s[1]}, r.length);
            }
            case GetLatencyTimer:
                return Bytes({static_cast<std::uint8_t>(latencyMs_.load())}, r.length);
            case ReadPins:
                return Bytes({0xFF}, r.length);
            case ReadEeprom:
                return Bytes({0xFF, 0xFF}, r.length);  // a blank EEPROM
            default:
                return std::nullopt;
        }
    }
    switch (r.request) {
        case Reset:
            // 0 resets the port; purges name the buffer from the host's side.
            if (r.value == 0 || r.value == PurgeReceive) receivePurge_ = true;
            // A transmit purge is acknowledged without touching the flag; larger values stall,
            // also leaving it as it was.
            if (r.value > PurgeTransmit) return std::nullopt;
            return std::vector<std::uint8_t>{};
        // 0x0101 sets bit 0 and keeps bit 1; 0x0200 clears bit 1 and keeps bit 0.
        case ModemCtrl:
            // High byte: which lines to change; low byte: their new levels.
            modemControl_ = static_cast<std::uint8_t>((modemControl_ & ~(r.value >> 8)) |
                                                      (r.value & (r.value >> 8) & 0x03));
            return std::vector<std::uint8_t>{};
        case SetBaudRate:
            baud_ = BaudFromDivisor(r.value, r.index);
            return std::vector<std::uint8_t>{};
        case SetData:
            lineProperties_ = r.value;
            return std::vector<std::uint8_t>{};
        case SetLatencyTimer: {
            const int ms = r.value & 0xFF;
            // Refused before the store, so the previous latency stays in force.
            if (ms == 0) return std::nullopt;
            latencyMs_ = ms;
            return std::vector<std::uint8_t>{};
        }
        // Acknowledged but not stored: these have no effect on the emulated chip.
        case SetFlowCtrl:
        case SetEventChar:
        case SetErrorChar:
        case SetBitMode:
            return std::vector<std::uint8_t>{};
        default:
            return std::nullopt;
    }
}

}  // namespace kestal::guest

// What the gadget writes to FunctionFS's ep0 before the function can be bound, and the events it
// reads back from there.
#pragma once

#include <cstdint>
#include <vector>

#include "Ft232Chip.h"

namespace kestal::guest {

// One vendor-specific interface with a bulk-in endpoint 0x81 and a bulk-out endpoint 0x02 of 64 bytes,
// at full speed as the FT232R runs; vendor requests to the device come to us as well.
std::vector<std::uint8_t> Ft232Descriptors();
// The interface names no string of its own.
std::vector<std::uint8_t> NoStrings();

enum class EventKind { Bind, Unbind, Enable, Disable, Setup, Suspend, Resume, Other };

struct FunctionEvent {
    EventKind kind = EventKind::Other;
    ControlRequest setup;  // for Setup
};

// Decodes one struct usb_functionfs_event (12 bytes).
FunctionEvent DecodeEvent(const std::uint8_t* bytes);
constexpr std::size_t FunctionEventBytes = 12;

}  // namespace kestal::guest

// One FTDI chip as an operator picks it: by its description, its serial number, where it is
// plugged in, or the serial device the kernel made of it.
#pragma once

#include <string>
#include <vector>

namespace kestal::d2xx {

inline constexpr const char* FtdiVendorId = "0403";

struct FtdiChip {
    std::string description;  // the USB product string
    std::string serial;
    std::string busPath;  // "1-1.2": bus 1, port 1 of the root hub, port 2 of the hub behind it
    std::string ttys;     // "/dev/ttyUSB0", several separated by ", ", or empty

    bool operator==(const FtdiChip&) const = default;
};

// The chips seen by libusb (through libftdi; its strings may be missing without the right to open
// the device) and in sysfs, one entry per bus path: sysfs gives the ttys, and either the strings.
std::vector<FtdiChip> MergeChips(std::vector<FtdiChip> fromSysfs, const std::vector<FtdiChip>& fromUsb);

// The FTDI chips on this machine: libusb's and those under `sysRoot` (normally "/sys").
std::vector<FtdiChip> ListChips(const std::string& sysRoot);

// The usb backend's view: FTDI's usual chips as libftdi finds them (none without libftdi1).
std::vector<FtdiChip> ListUsbChips();

}  // namespace kestal::d2xx

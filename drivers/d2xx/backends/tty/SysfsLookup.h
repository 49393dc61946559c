// Finds USB adapters and their serial devices in sysfs by the strings their USB device carries.
#pragma once

#include <string>
#include <vector>

#include "src/FtdiChip.h"

namespace kestal::d2xx {

inline constexpr const char* SystemSysfs = "/sys";

struct UsbSerialPort {
    std::string devicePath;  // /dev/ttyUSB0
    std::string vendorId;    // "0403"
    std::string product;     // the USB product description
    std::string serial;
    std::string busPath;  // the USB device's name in sysfs: bus, then the hub ports, "1-1.2"
};

// The tty devices under `sysRoot` (normally "/sys") that sit on a USB device, sorted by name.
std::vector<UsbSerialPort> ListUsbSerialPorts(const std::string& sysRoot);

// FTDI's USB devices under `sysRoot`, whether or not a kernel driver holds them, with the ttys
// of those that ftdi_sio holds; sorted by bus path.
std::vector<FtdiChip> ListFtdiChipsInSysfs(const std::string& sysRoot);

}  // namespace kestal::d2xx

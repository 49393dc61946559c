// Finds the serial devices of USB adapters in sysfs by the strings their USB device carries.
#pragma once

#include <string>
#include <vector>

namespace kestal::d2xx {

struct UsbSerialPort {
    std::string devicePath;  // /dev/ttyUSB0
    std::string vendorId;    // "0403"
    std::string product;     // the USB product description
    std::string serial;
};

// The tty devices under `sysRoot` (normally "/sys") that sit on a USB device, sorted by name.
std::vector<UsbSerialPort> ListUsbSerialPorts(const std::string& sysRoot);

}  // namespace kestal::d2xx

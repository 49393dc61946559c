/*
 * Finds USB serial ports and FTDI chips by reading sysfs under a given root. Ports are found from
 * the tty side by climbing to the USB device above them, chips from the USB device list. The two
 * are joined on the device's directory name, which both sides record as busPath. Files and
 * directories that cannot be read give empty results, not errors.
 */
#include "backends/tty/SysfsLookup.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace kestal::d2xx {

namespace {

namespace fs = std::filesystem;

constexpr int UsbDeviceLevels = 4;  // tty -> usb-serial port -> interface -> device, and a spare

// A file that is missing or cannot be opened gives an empty string, so a device without a serial
// number is still listed.
std::string FirstLine(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

}  // namespace

std::vector<UsbSerialPort> ListUsbSerialPorts(const std::string& sysRoot) {
    std::vector<UsbSerialPort> ports;
    std::error_code ec;
    // With the error code a missing directory gives an empty loop where the other form would
    // throw.
    for (const auto& entry : fs::directory_iterator(fs::path(sysRoot) / "class" / "tty", ec)) {
        std::error_code ignored;
        // Resolves the link to the real device directory, so that its parents are the hardware
        // above the port. A tty without a device entry fails here and is skipped.
        fs::path dir = fs::canonical(entry.path() / "device", ignored);
        if (ignored) continue;
        // Walk up from the port to the USB device that holds the strings.
        for (int level = 0; level < UsbDeviceLevels && !dir.empty() && dir != dir.root_path(); ++level) {
            // idVendor marks the USB device itself. A port with none within four levels is left
            // out.
            if (fs::exists(dir / "idVendor", ignored)) {
                ports.push_back({"/dev/" + entry.path().filename().string(), FirstLine(dir / "idVendor"),
                                 FirstLine(dir / "product"), FirstLine(dir / "serial"),
                                 dir.filename().string()});
                break;
            }
            dir = dir.parent_path();
        }
    }
    // Directory order is unspecified, so sorting gives a stable list. It compares text: ttyUSB10
    // comes before ttyUSB2.
    std::sort(ports.begin(), ports.end(),
              [](const UsbSerialPort& a, const UsbSerialPort& b) { return a.devicePath < b.devicePath; });
    return ports;
}

std::vector<FtdiChip> ListFtdiChipsInSysfs(const std::string& sysRoot) {
    const std::vector<UsbSerialPort> ports = ListUsbSerialPorts(sysRoot);
    std::vector<FtdiChip> chips;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(fs::path(sysRoot) / "bus" / "usb" / "devices", ec)) {
        const std::string name = entry.path().filename().string();
        // Interfaces ("1-1:1.0") carry no strings of their own.
        if (name.find(':') != std::string::npos || FirstLine(entry.path() / "idVendor") != FtdiVendorId)
            continue;
        FtdiChip chip{FirstLine(entry.path() / "product"), FirstLine(entry.path() / "serial"), name, ""};
        // A chip with several ports gets them joined, as in "/dev/ttyUSB0, /dev/ttyUSB1". One with
        // no matching port stays in the list with ttys empty.
        for (const UsbSerialPort& port : ports) {
            if (port.busPath != name) continue;
            if (!chip.ttys.empty()) chip.ttys += ", ";
            chip.ttys += port.devicePath;
        }
        chips.push_back(std::move(chip));
    }
    std::sort(chips.begin(), chips.end(),
              [](const FtdiChip& a, const FtdiChip& b) { return a.busPath < b.busPath; });
    return chips;
}

}  // namespace kestal::d2xx

#include "backends/tty/SysfsLookup.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace kestal::d2xx {

namespace {

namespace fs = std::filesystem;

constexpr int UsbDeviceLevels = 4;  // tty -> usb-serial port -> interface -> device, and a spare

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
    for (const auto& entry : fs::directory_iterator(fs::path(sysRoot) / "class" / "tty", ec)) {
        std::error_code ignored;
        fs::path dir = fs::canonical(entry.path() / "device", ignored);
        if (ignored) continue;
        // Walk up from the port to the USB device that holds the strings.
        for (int level = 0; level < UsbDeviceLevels && !dir.empty() && dir != dir.root_path(); ++level) {
            if (fs::exists(dir / "idVendor", ignored)) {
                ports.push_back({"/dev/" + entry.path().filename().string(), FirstLine(dir / "idVendor"),
                                 FirstLine(dir / "product"), FirstLine(dir / "serial")});
                break;
            }
            dir = dir.parent_path();
        }
    }
    std::sort(ports.begin(), ports.end(),
              [](const UsbSerialPort& a, const UsbSerialPort& b) { return a.devicePath < b.devicePath; });
    return ports;
}

}  // namespace kestal::d2xx

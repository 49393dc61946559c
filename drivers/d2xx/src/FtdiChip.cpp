/*
 * Takes the sysfs list as the base, matches each libusb chip to it by bus path, and returns the
 * joined list in path order.
 */
#include "src/FtdiChip.h"

#include <algorithm>

#include "backends/tty/SysfsLookup.h"

namespace kestal::d2xx {

std::vector<FtdiChip> MergeChips(std::vector<FtdiChip> chips, const std::vector<FtdiChip>& fromUsb) {
    for (const FtdiChip& usb : fromUsb) {
        const auto same = std::find_if(chips.begin(), chips.end(),
                                       [&](const FtdiChip& c) { return c.busPath == usb.busPath; });
        if (same == chips.end()) {
            // Later entries of `fromUsb` are matched against this one too, so a path listed twice
            // there still gives one entry.
            chips.push_back(usb);
            continue;
        }
        // The device's own descriptors, where libftdi could read them, over sysfs's copy.
        if (!usb.description.empty()) same->description = usb.description;
        if (!usb.serial.empty()) same->serial = usb.serial;
    }
    // The order is that of text, not of port numbers: "1-10" comes before "1-2".
    std::sort(chips.begin(), chips.end(),
              [](const FtdiChip& a, const FtdiChip& b) { return a.busPath < b.busPath; });
    return chips;
}

std::vector<FtdiChip> ListChips(const std::string& sysRoot) {
    return MergeChips(ListFtdiChipsInSysfs(sysRoot), ListUsbChips());
}

}  // namespace kestal::d2xx

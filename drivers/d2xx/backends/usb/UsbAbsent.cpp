// The `usb` backend in a build without libftdi1: there is never a chip to find.
#include "src/Backends.h"
#include "src/FtdiChip.h"

namespace kestal::d2xx {

FT_STATUS OpenUsbLink(const std::string&, const DeviceQuery&, std::unique_ptr<Link>&) {
    return FT_DEVICE_NOT_FOUND;
}

std::vector<FtdiChip> ListUsbChips() {
    return {};
}

}  // namespace kestal::d2xx

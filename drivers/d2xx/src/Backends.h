// The backends, by the name that KESTAL_LINK gives them.
#pragma once

#include <string>
#include <string_view>

#include "kestal/LinkForm.h"
#include "src/Link.h"

namespace kestal::d2xx {

FT_STATUS OpenUsbLink(const std::string& argument, const DeviceQuery& query, std::unique_ptr<Link>& link);
FT_STATUS OpenTtyLink(const std::string& argument, const DeviceQuery& query, std::unique_ptr<Link>& link);
FT_STATUS OpenSimLink(const std::string& argument, const DeviceQuery& query, std::unique_ptr<Link>& link);
FT_STATUS OpenUnixLink(const std::string& argument, const DeviceQuery& query, std::unique_ptr<Link>& link);

struct Backend {
    std::string_view name;
    OpenLink open;
};

// The link that KESTAL_LINK names (unset or empty: usb), in one of the forms of kestal/LinkForm.h.
struct LinkChoice {
    const Backend* backend = nullptr;  // none: a malformed form
    std::string argument;              // the path after tty:, sim: or unix:
    ChipSelector selector = ChipSelector::Asked;
    std::string chip;
};

LinkChoice ChooseLink(const char* linkVariable);

// The device to open: the one the caller asked for, unless the link chooses the chip itself.
DeviceQuery ChosenDevice(const LinkChoice& choice, const DeviceQuery& asked);

}  // namespace kestal::d2xx

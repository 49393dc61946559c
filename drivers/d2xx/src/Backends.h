// The backends, by the name that KESTAL_LINK gives them.
#pragma once

#include <string>
#include <string_view>

#include "src/Link.h"

namespace kestal::d2xx {

FT_STATUS OpenUsbLink(const std::string& argument, const DeviceQuery& query, std::unique_ptr<Link>& link);
FT_STATUS OpenTtyLink(const std::string& argument, const DeviceQuery& query, std::unique_ptr<Link>& link);
FT_STATUS OpenSimLink(const std::string& argument, const DeviceQuery& query, std::unique_ptr<Link>& link);
FT_STATUS OpenUnixLink(const std::string& argument, const DeviceQuery& query, std::unique_ptr<Link>& link);

enum class Argument { None, Optional, Required };

struct Backend {
    std::string_view name;
    Argument argument;
    OpenLink open;
};

// The link that KESTAL_LINK names: "usb" (also when unset or empty), "tty", "tty:PATH", "sim",
// "sim:SCENARIO-FILE" or "unix:PATH".
struct LinkChoice {
    const Backend* backend = nullptr;  // none: an unknown name, or an argument where none belongs
    std::string argument;
};

LinkChoice ChooseLink(const char* linkVariable);

}  // namespace kestal::d2xx

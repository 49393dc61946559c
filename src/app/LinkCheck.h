// The forms LINK may take (from --link or KESTAL_LINK), read by the driver library's own parser.
// A malformed one would never reach a device, so the console refuses it before it starts.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "kestal/LinkForm.h"

namespace kestal {

// What is wrong with link, or none when the console can run on it (empty means usb). A
// scenario file must be a regular file the station can play.
std::optional<std::string> LinkProblem(std::string_view link);

// The link the console will use: --link, else KESTAL_LINK.
std::string ChosenLink(const std::string& commandLineLink);

}  // namespace kestal

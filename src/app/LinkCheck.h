// The forms LINK may take (from --link or KESTAL_LINK). The driver library would take anything
// else for a device that is never found, so the console refuses it before it starts.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kestal {

inline constexpr std::string_view LinkForms = "usb, tty, tty:PATH, sim, sim:SCENARIO-FILE, unix:PATH";

// What is wrong with link, or none when the console can run on it (empty means usb). A
// scenario file must be a regular file the station can play.
std::optional<std::string> LinkProblem(std::string_view link);

// The link the console will use: --link, else KESTAL_LINK.
std::string ChosenLink(const std::string& commandLineLink);

}  // namespace kestal

// The rules of a log window's filter controls that need no window: the module list's syntax,
// and the filter forced at each run's first open.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "settings/SettingsBlock.h"

namespace kestal {

inline constexpr std::string_view ModuleListFormatError =
    "Incorrect format. Allowed symbols are \"1 - 9\", \",\" and \"-\". Example: 1,3,6-9";

// Clears moduleSelected and selects what the text names (numbers 1-32, ranges a-b, separated
// by "," or "-"); false at the first character that is no digit, "," or "-" (the modules
// selected so far stay selected).
bool ParseModuleList(std::string_view text, std::int32_t (&moduleSelected)[MaxModules]);

// Runs of selected modules: "1,3,6-9"; nothing selected gives an empty text.
std::string FormatModuleList(const std::int32_t (&moduleSelected)[MaxModules]);

// The filter a window shows at its first open in a run: the last day's events of at least the
// stored minimum length, plus the open ones; the stored values stay.
void ForceFirstOpenFilter(LogFilter& f);

// The width stored for a column: one byte, so wider columns are kept at 255 pixels.
std::uint8_t StoredColumnWidth(int pixels);

}  // namespace kestal

// A module's name as every window and report shows it: its Windows-1251 slot read as UTF-8.
#pragma once

#include <string>

#include "settings/SettingsBlock.h"

namespace kestal {

constexpr int ModuleNameSlot = 32;  // bytes, the terminating zero included
constexpr int ModuleNameMaxLetters = ModuleNameSlot - 1;

// Empty for an index outside 0..31; an unterminated slot ends at its 32nd byte.
std::string ModuleNameText(const SettingsBlock& s, int module);

}  // namespace kestal

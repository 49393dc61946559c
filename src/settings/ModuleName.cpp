/*
 * Finds the end of a module's name with a search bounded to its slot, so that a slot without a
 * zero byte is not read past its end, and converts the bytes to UTF-8.
 */
#include "settings/ModuleName.h"

#include <cstring>
#include <string_view>

#include "settings/Cp1251.h"

namespace kestal {

std::string ModuleNameText(const SettingsBlock& s, int module) {
    if (module < 0 || module >= MaxModules) return {};
    const char* slot = s.moduleName[module];
    const void* end = std::memchr(slot, 0, ModuleNameSlot);
    const std::size_t length = end ? static_cast<std::size_t>(static_cast<const char*>(end) - slot)
                                   : static_cast<std::size_t>(ModuleNameSlot);
    return Cp1251ToUtf8(std::string_view(slot, length));
}

}  // namespace kestal

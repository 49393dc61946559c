#include "settings/SettingsBlock.h"

#include <algorithm>

namespace kestal {

void CopySettings(SettingsBlock& to, const SettingsBlock& from) {
    auto* dst = reinterpret_cast<std::uint32_t*>(&to);
    auto* src = reinterpret_cast<std::uint32_t*>(const_cast<SettingsBlock*>(&from));
    for (std::size_t i = 0; i < sizeof(SettingsBlock) / 4; ++i)
        std::atomic_ref<std::uint32_t>(dst[i]).store(std::atomic_ref<std::uint32_t>(src[i]).load());
}

int ModuleCountBound(const SettingsBlock& s) {
    const int n = Shared(const_cast<SettingsBlock&>(s).moduleCount).load();
    return std::clamp(n, 1, MaxModules);
}

}  // namespace kestal

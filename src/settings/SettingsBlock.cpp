/*
 * Copies a settings block while another thread may use its shared fields, and reads the module
 * count within bounds. The copy alternates between plain memcpy for the stretches between shared
 * fields and atomic word copies for the fields themselves. A field that another thread uses must
 * therefore be listed in SharedFields.
 */
#include "settings/SettingsBlock.h"

#include <algorithm>
#include <cstring>

#include "settings/SharedSettings.h"

namespace kestal {

namespace {

template <class Word>
void CopyAtomically(std::byte* to, std::byte* from, std::size_t count) {
    auto* dst = reinterpret_cast<Word*>(to);
    auto* src = reinterpret_cast<Word*>(from);
    // Each word is copied whole, but an array of them is not one snapshot.
    for (std::size_t i = 0; i < count; ++i)
        std::atomic_ref<Word>(dst[i]).store(std::atomic_ref<Word>(src[i]).load());
}

}  // namespace

int SharedSettings::ModuleCountBound() const {
    // A stored 0 gives 1 and a value above MaxModules gives MaxModules.
    return std::clamp<int>(moduleCount().load(), 1, MaxModules);
}

void CopySettings(SettingsBlock& to, const SettingsBlock& from) {
    if (&to == &from) return;
    auto* dst = reinterpret_cast<std::byte*>(&to);
    auto* src = reinterpret_cast<std::byte*>(const_cast<SettingsBlock*>(&from));
    std::size_t plainFrom = 0;
    for (const SharedField& f : SharedFields) {  // in the order of their offsets
        // Offsets must ascend, or this unsigned length would wrap. For a field at offset 40 of two
        // 4-byte words, the plain copy stops at 40 and resumes at 48.
        std::memcpy(dst + plainFrom, src + plainFrom, f.offset - plainFrom);
        switch (f.width) {
            case 1:
                CopyAtomically<std::uint8_t>(dst + f.offset, src + f.offset, f.count);
                break;
            case 2:
                CopyAtomically<std::uint16_t>(dst + f.offset, src + f.offset, f.count);
                break;
            default:
                CopyAtomically<std::uint32_t>(dst + f.offset, src + f.offset, f.count);
                break;
        }
        plainFrom = f.offset + f.width * f.count;
    }
    std::memcpy(dst + plainFrom, src + plainFrom, sizeof(SettingsBlock) - plainFrom);
}

int ModuleCountBound(const SettingsBlock& s) {
    return SharedSettings(const_cast<SettingsBlock&>(s)).ModuleCountBound();
}

}  // namespace kestal

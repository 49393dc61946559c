/*
 * Checks a typed UTF-8 name against the single-byte slot it has to fit, and stores it there.
 * ApplyNameForm runs the validation itself, so it does not depend on the caller having done so.
 */
#include "monitor/NameForm.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "settings/Cp1251.h"
#include "settings/ModuleName.h"

namespace kestal {

namespace {

// The length of the UTF-8 sequence that begins with lead (1 for a stray byte).
std::size_t SequenceLength(unsigned char lead) {
    return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
}

// The first character of text that has no Windows-1251 byte, or none.
std::optional<std::string> FirstUnstorable(const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        // The length is cut to what remains, so a sequence broken off at the end cannot carry the
        // index past it.
        const std::size_t n = std::min(SequenceLength(static_cast<unsigned char>(text[i])), text.size() - i);
        const std::string one = text.substr(i, n);
        if (!Utf8ToCp1251(one)) return one;
        i += n;
    }
    return std::nullopt;
}

}  // namespace

NameForm LoadNameForm(const SettingsBlock& s, int module) {
    return NameForm{ModuleNameText(s, module)};
}

FormCheck ValidateNameForm(const NameForm& form) {
    if (const auto bad = FirstUnstorable(form.name))
        return FieldError{0, "The character \"" + *bad + "\" cannot be used in a module name."};
    // Length is counted after conversion: 20 Cyrillic letters are 40 bytes in UTF-8 but 20 here.
    // The character check comes first because a failed conversion has no size to read.
    if (Utf8ToCp1251(form.name)->size() > static_cast<std::size_t>(ModuleNameMaxLetters))
        return FieldError{0, "A module name may have at most 31 characters."};
    return std::nullopt;
}

bool ApplyNameForm(const NameForm& form, SettingsBlock& s, int module) {
    if (module < 0 || module >= MaxModules || ValidateNameForm(form)) return false;
    const std::string bytes = *Utf8ToCp1251(form.name);
    char* slot = s.moduleName[module];
    // Clearing the whole slot leaves no tail of a longer old name and supplies the closing zero.
    std::memset(slot, 0, ModuleNameSlot);
    std::memcpy(slot, bytes.data(), bytes.size());
    return true;
}

}  // namespace kestal

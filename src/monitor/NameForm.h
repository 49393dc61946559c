// "Enter name" (CDlgName): a module's new name, as typed. The slot holds 31 Windows-1251 letters
// and its zero; a longer name, or a character the code page has no byte for, keeps the dialog open.
#pragma once

#include <string>

#include "settings/FormCheck.h"
#include "settings/SettingsBlock.h"

namespace kestal {

struct NameForm {
    std::string name;  // UTF-8
};

NameForm LoadNameForm(const SettingsBlock& s, int module);
FormCheck ValidateNameForm(const NameForm& form);
// OK: the slot is cleared and the name's bytes copied in from its start. False (nothing stored)
// for a form that does not validate or an index outside 0..31.
bool ApplyNameForm(const NameForm& form, SettingsBlock& s, int module);

}  // namespace kestal

// The forms of the shell's two small dialogs, the about box and the link-error dialog: what
// each shows, and when the link-error dialog ends itself. The windows only lay them out.
#pragma once

#include <cstdint>
#include <string>

namespace kestal {

struct AboutForm {
    std::string caption;
    std::string product;  // the system and its version
    std::string contact;  // lines separated by '\n'
};
AboutForm LoadAboutForm();

struct LinkErrorForm {
    std::string caption;
    std::string line1;
    std::string line2;
    std::string abortButton;  // ends the dialog with Cancel: the program stops
};
LinkErrorForm LoadLinkErrorForm();

// The link-error dialog looks at the link this often, and ends itself with OK once this holds.
inline constexpr int LinkErrorCheckMs = 500;
bool LinkErrorResolved(std::int32_t linkState);

}  // namespace kestal

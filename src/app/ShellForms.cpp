/*
 * Supplies the fixed texts of the two dialogs and judges from the link state whether the link
 * error is over.
 */
#include "app/ShellForms.h"

#include "link/LinkState.h"

namespace kestal {

AboutForm LoadAboutForm() {
    // The strings fill the fields in declaration order; reordering AboutForm would misplace them
    // without a compile error.
    return {"About RM 417 ...", "RM417 Multi-Zonal Remote Radiomonitoring System Version 2.51",
            "Kestal console support\n"
            "Technical service of the RM 417 system\n"
            "support@kestal.example\n"
            "Please quote the version above"};
}

LinkErrorForm LoadLinkErrorForm() {
    return {"Error!", "The RM 417 base station is not connected or the USB driver is not installed.",
            "Make sure the modules are connected and/or install the USB driver.", "Abort  program"};
}

bool LinkErrorResolved(std::int32_t linkState) {
    return linkState == LinkPolling;
}

}  // namespace kestal

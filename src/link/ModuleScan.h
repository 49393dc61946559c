// ScanModules: asks the base station for the present modules and shows the panels of every
// module within the count that the operator has not taken offline.
#pragma once

#include <cstdint>

#include "link/LinkPort.h"
#include "settings/SettingsBlock.h"

namespace kestal {

struct ScanContext {
    SettingsBlock& settings;
    LinkPanels& panels;
    LinkPort& host;
    std::int32_t& scanTicks;  // LinkSupervision::scanTicks
};

// Window thread.
void ScanModules(const ScanContext& context);

}  // namespace kestal

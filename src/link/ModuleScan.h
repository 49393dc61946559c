// ScanModules: asks the base station for the present modules and shows the panels of every
// module within the count that the operator has not taken offline.
#pragma once

#include <cstdint>

#include "app/HostPort.h"
#include "app/PanelSet.h"
#include "settings/SettingsBlock.h"

namespace kestal {

struct ScanContext {
    SettingsBlock& settings;
    PanelSet& panels;
    HostPort& host;
    std::int32_t& scanTicks;  // LinkSupervision::scanTicks
};

// Window thread.
void ScanModules(const ScanContext& context);

}  // namespace kestal

// What the frame observes, for the hosts to print or show: a change of the link or of the
// operating mode, an event opened or closed, the link's health once a second.
#pragma once

#include <cstdint>
#include <variant>

#include "app/LinkHealth.h"
#include "log/EventLog.h"

namespace kestal {

struct LinkStateObserved {
    std::int32_t state;  // LinkStates
};

struct ModeObserved {
    int mode;  // ModeFlags
};

struct LinkHealthObserved {
    LinkHealthReport report;
};

using Observation = std::variant<LinkStateObserved, ModeObserved, EventLogChange, LinkHealthObserved>;

}  // namespace kestal

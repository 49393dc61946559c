// What the frame observes for a console without windows to print: a change of the link or of
// the operating mode, an event opened or closed.
#pragma once

#include <cstdint>
#include <variant>

#include "log/EventLog.h"

namespace kestal {

struct LinkStateObserved {
    std::int32_t state;  // LinkStates
};

struct ModeObserved {
    int mode;  // ModeFlags
};

using Observation = std::variant<LinkStateObserved, ModeObserved, EventLogChange>;

}  // namespace kestal

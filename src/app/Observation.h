// What the frame observes, for the hosts to print or show: a change of the link or of the
// operating mode, an event opened or closed, the link's health once a second, a file that
// could not be written, the broker not reached.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "app/LinkHealth.h"
#include "log/EventLog.h"
#include "publish/Publisher.h"

namespace kestal {

struct LinkStateObserved {
    std::int32_t state;  // LinkStates
};

struct ModeObserved {
    int mode;  // ModeFlags
};

struct LinkHealthObserved {
    LinkHealthReport report;
    std::optional<PublishStatus> publishing;  // while the console publishes
};

// Why the console's events do not reach the office's broker (refused, unreachable).
struct PublishProblemObserved {
    std::string text;
};

// A file of the console that could not be written where no dialog asked (the periodic save,
// the save on exit, the log's writes), or, resolved, one that is written again.
struct FileProblemObserved {
    std::string text;
    bool resolved = false;
};

using Observation = std::variant<LinkStateObserved, ModeObserved, EventLogChange, LinkHealthObserved,
                                 FileProblemObserved, PublishProblemObserved>;

}  // namespace kestal

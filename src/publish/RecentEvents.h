// The post's recent events, kept for one retained message (kestal/v1/POST/recent): an office
// page opened later shows at once what is open and what closed in the last hours, before any
// event of its own arrives. Each event is held as its latest message, known by (record,
// startTime); open events are kept however old, closed ones while they ended within
// KeepSeconds, and never more than MaxEvents in all (the newest, open ones first).
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "log/EventJson.h"

namespace kestal {

class RecentEvents {
  public:
    static constexpr std::int64_t KeepSeconds = 12 * 3600;
    static constexpr std::size_t MaxEvents = 200;

    // An event message (EventMessage's form) and its payload as sent; a repeat or a close
    // replaces the one it follows.
    void Add(const Json& message, std::string payload);
    // The log was deleted or replaced: its events are gone.
    void Clear();
    // Whether the message would differ from the last one taken.
    bool Changed() const { return changed_; }

    // The retained message's payload, newest first; drops what is too old at now. Marks it taken.
    std::string Message(std::string_view post, std::int64_t now);

  private:
    struct Held {
        std::int64_t record = 0, startTime = 0, endTime = 0;
        bool open = false;
        std::string payload;
    };
    void Prune(std::int64_t now);

    std::deque<Held> events_;  // newest first: a backlog, oldest first, goes in at the front
    bool changed_ = false;
};

}  // namespace kestal

// The messages a post publishes, as JSON (docs/publishing.md, docs/event.schema.json), and
// their reading by a subscriber. An event is known by (post, record, startTime): a repeat
// after a reconnect or a restart carries the same three.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "log/EventJson.h"
#include "log/EventRecord.h"
#include "settings/SettingsBlock.h"

namespace kestal {

// record: the record's number in protocol.dat, from 1. The state is "open" while its length
// is 0, else "closed".
Json EventMessage(std::string_view post, std::int64_t record, const EventRecord& r,
                  const SettingsBlock& settings);

// The retained health: "online" with the link's own fields and how far publishing lags.
Json OnlineHealth(std::string_view post, const Json& link, std::int64_t behind, std::int64_t now);
// The last will, and what an orderly stop leaves: the post is offline.
Json OfflineHealth(std::string_view post);

// An event as a subscriber reads it; none when the payload is no event of this form.
struct ReceivedEvent {
    std::string post;
    std::int64_t record = 0;
    std::int64_t startTime = 0;
    bool closed = false;
    Json object;
};
std::optional<ReceivedEvent> ReadEventMessage(std::string_view payload);

}  // namespace kestal

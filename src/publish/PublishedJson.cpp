/*
 * Builds the JSON objects for events and health, and reads an event back from a received payload.
 * The reader insists on post, record, startTime and state with the right types, and keeps the
 * whole object for whoever needs the other fields.
 */
#include "publish/PublishedJson.h"

#include "log/LogExport.h"
#include "log/LogRows.h"

namespace kestal {

Json EventMessage(std::string_view post, std::int64_t record, const EventRecord& r,
                  const SettingsBlock& settings) {
    Json o;
    o["post"] = post;
    o["record"] = record;
    o["state"] = r.duration == 0 ? "open" : "closed";
    // The row's N is the record's number, as in kestal-log's followed lines.
    AddEventFields(o, r, BuildLogRow(r, static_cast<int>(record - 1), settings));
    return o;
}

Json OnlineHealth(std::string_view post, const Json& link, std::int64_t behind, std::int64_t now) {
    Json o;
    o["post"] = post;
    o["status"] = "online";
    o["time"] = IsoLocalTime(now);
    o["behind"] = behind;
    o["link"] = link;
    return o;
}

Json OfflineHealth(std::string_view post) {
    Json o;
    o["post"] = post;
    o["status"] = "offline";
    return o;
}

std::optional<ReceivedEvent> ReadEventMessage(std::string_view payload) {
    // With exceptions turned off, bad JSON gives a discarded value, which is no object and so ends
    // at the next check.
    Json o = Json::parse(payload, nullptr, false);
    if (!o.is_object()) return std::nullopt;
    const auto post = o.find("post");
    const auto record = o.find("record");
    const auto start = o.find("startTime");
    const auto state = o.find("state");
    if (post == o.end() || !post->is_string() || record == o.end() || !record->is_number_integer() ||
        start == o.end() || !start->is_number_integer() || state == o.end() || !state->is_string())
        return std::nullopt;
    ReceivedEvent e;
    e.post = post->get<std::string>();
    e.record = record->get<std::int64_t>();
    e.startTime = start->get<std::int64_t>();
    // A state text other than "closed" counts as not closed; it is not refused.
    e.closed = state->get<std::string>() == "closed";
    // The iterators above point into o, so it is moved from only after the fields were copied out.
    e.object = std::move(o);
    return e;
}

}  // namespace kestal

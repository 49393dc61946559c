#include "publish/RecentEvents.h"

#include <algorithm>

#include "log/LogExport.h"

namespace kestal {

namespace {

std::int64_t Integer(const Json& o, const char* key) {
    const auto it = o.find(key);
    return it != o.end() && it->is_number_integer() ? it->get<std::int64_t>() : 0;
}

bool Newer(std::int64_t aStart, std::int64_t aRecord, std::int64_t bStart, std::int64_t bRecord) {
    return aStart != bStart ? aStart > bStart : aRecord > bRecord;
}

}  // namespace

void RecentEvents::Add(const Json& message, std::string payload) {
    if (!message.is_object()) return;
    Held h;
    h.record = Integer(message, "record");
    h.startTime = Integer(message, "startTime");
    h.open = message.value("state", "") == "open";
    h.endTime = h.startTime + Integer(message, "duration");
    h.payload = std::move(payload);
    const auto same = std::find_if(events_.begin(), events_.end(), [&](const Held& e) {
        return e.record == h.record && e.startTime == h.startTime;
    });
    if (same != events_.end()) {
        // A late repeat of the open message never reopens a closed event.
        if (!same->open && h.open) return;
        if (same->payload == h.payload) return;
        *same = std::move(h);
        changed_ = true;
        return;
    }
    const auto at = std::find_if(events_.begin(), events_.end(), [&](const Held& e) {
        return Newer(h.startTime, h.record, e.startTime, e.record);
    });
    events_.insert(at, std::move(h));
    changed_ = true;
    // Bounded at once, so that a backlog replayed by the thousand costs no more than the bound:
    // the oldest closed event makes room, or, when all are open, the oldest open one.
    if (events_.size() > MaxEvents) {
        const auto closed =
            std::find_if(events_.rbegin(), events_.rend(), [](const Held& e) { return !e.open; });
        events_.erase(closed != events_.rend() ? std::next(closed).base() : std::prev(events_.end()));
    }
}

void RecentEvents::Clear() {
    if (events_.empty()) return;
    events_.clear();
    changed_ = true;
}

void RecentEvents::Prune(std::int64_t now) {
    std::erase_if(events_, [&](const Held& e) { return !e.open && e.endTime < now - KeepSeconds; });
}

std::string RecentEvents::Message(std::string_view post, std::int64_t now) {
    Prune(now);
    Json o;
    o["post"] = post;
    o["time"] = IsoLocalTime(now);
    o["keepSeconds"] = KeepSeconds;
    o["events"] = Json::array();
    // The events go in as the payloads they were sent as, not parsed again.
    std::string text = o.dump(-1, ' ', false, Json::error_handler_t::replace);
    text.resize(text.size() - 2);  // the empty list's "]}"
    for (std::size_t i = 0; i < events_.size(); ++i) (text += i ? "," : "") += events_[i].payload;
    text += "]}";
    changed_ = false;
    return text;
}

}  // namespace kestal

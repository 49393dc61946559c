// How far a post's events were published: kept in the data folder beside protocol.dat and
// replaced whole (a new file renamed over the old), so that a crash leaves the old or the new.
// Everything before next was acknowledged by the broker, and of those records the ones at
// open were open when their last message went out: their close is still to be published.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kestal {

struct PublishCursor {
    std::int64_t next = 0;           // the first record position not acknowledged
    std::int64_t lastStartTime = 0;  // of the record before next: tells the same log from another
    std::vector<std::int64_t> open;  // positions below next, in file order

    bool operator==(const PublishCursor&) const = default;
};

constexpr const char* CursorFileName = "publish.cursor";

// The cursor in the file; a missing or unreadable one is the start of the log.
PublishCursor ReadPublishCursor(const std::string& path);
// Written to path + ".new", synced, renamed over path; false when any step failed.
bool WritePublishCursor(const std::string& path, const PublishCursor& cursor);

// The cursor checked against the log: when the log holds fewer records, or the record before
// next began at another time, the log was deleted or replaced and is published from its start.
PublishCursor CursorForLog(const PublishCursor& cursor, const std::string& logPath);

}  // namespace kestal

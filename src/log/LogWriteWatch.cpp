/*
 * Decides after a write attempt whether the operator is told something, and words the message.
 * Check compares the health it gets with the state left by the last notice: the start or end of a
 * failure speaks at once, a lasting one mostly waits for RepeatMs, and a call that returns nothing
 * leaves the stored times and counts as they were.
 */
#include "log/LogWriteWatch.h"

#include <cstring>

namespace kestal {

namespace {

std::string Waiting(const LogWriteHealth& h) {
    return "; " + std::to_string(h.waiting) + (h.waiting == 1 ? " record waits" : " records wait") +
           " in memory";
}

std::string Lost(std::uint32_t count) {
    return "; " + std::to_string(count) + (count == 1 ? " new record" : " new records") +
           " lost, the buffer of " + std::to_string(EventLog::PendingCapacity) + " records being full";
}

}  // namespace

std::optional<LogWriteNotice> LogWriteWatch::Check(const LogWriteHealth& h, const std::string& path,
                                                   std::int64_t nowMs) {
    const bool newDrops = h.dropped > droppedReported_;
    const bool repeatDue = nowMs - reportedAtMs_ >= RepeatMs;
    std::string text;
    bool resolved = false;
    if (h.failing) {
        const std::string reason = " (" + std::string(std::strerror(h.error)) + ")";
        if (!failing_) {
            failing_ = true;
            failingSinceMs_ = nowMs;
            droppedBefore_ = h.dropped;
            text = path + ": events cannot be written" + reason + Waiting(h);
        } else if (repeatDue || (newDrops && droppedReported_ == droppedBefore_)) {
            const std::int64_t minutes = (nowMs - failingSinceMs_) / 60'000;
            text = path + ": events still cannot be written" + reason + " after " + std::to_string(minutes) +
                   " min" + Waiting(h);
        } else {
            return std::nullopt;
        }
        if (h.dropped > droppedBefore_) text += Lost(h.dropped - droppedBefore_);
    } else if (failing_) {
        failing_ = false;
        resolved = true;
        text = path + ": events are written again; " + std::to_string(h.writtenLate) + " written late";
        if (h.dropped > droppedBefore_) text += Lost(h.dropped - droppedBefore_);
    } else if (newDrops && (repeatDue || droppedReported_ == droppedBefore_)) {
        text = path + ": events cannot be recorded" + Lost(h.dropped - droppedReported_);
    } else {
        return std::nullopt;
    }
    // Reached only with a notice to give. Losses passed over in silence stay above
    // droppedReported_, so a later repeat can still count them.
    reportedAtMs_ = nowMs;
    droppedReported_ = h.dropped;
    return LogWriteNotice{text, resolved};
}

}  // namespace kestal

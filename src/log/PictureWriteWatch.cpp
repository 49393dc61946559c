/*
 * Turns each look at the writer's health into at most one notice. Check adds up failed and dropped
 * pictures and compares the total with the one told last, while failing_ carries a failure from
 * its start through its repeats to its end. A notice moves the told total up; a call that returns
 * nothing leaves it, so losses held back by the minute's limit stay due for a later one.
 */
#include "log/PictureWriteWatch.h"

#include <cstring>

namespace kestal {

namespace {

std::string Pictures(std::uint64_t count) {
    return std::to_string(count) + (count == 1 ? " picture" : " pictures");
}

}  // namespace

std::optional<LogWriteNotice> PictureWriteWatch::Check(const PictureWriterHealth& h, const std::string& path,
                                                       std::int64_t nowMs) {
    const std::uint64_t lost = h.failed + h.dropped;
    const bool newLosses = lost > lostReported_;
    const bool repeatDue = !reported_ || nowMs - reportedAtMs_ >= RepeatMs;
    std::string text;
    bool resolved = false;
    if (h.failing) {
        const std::string reason = " (" + std::string(std::strerror(h.error)) + ")";
        if (!failing_) {
            failing_ = true;
            failingSinceMs_ = nowMs;
            // With 3 losses told before and 5 now, this becomes 3; at 9 the repeat or the end says
            // 6 pictures not kept.
            lostBefore_ = lostReported_;  // losses not told yet count as this failure's
            text = path + ": the pictures of new events are not being kept" + reason;
        } else if (newLosses && repeatDue) {
            const std::int64_t minutes = (nowMs - failingSinceMs_) / 60'000;
            text = path + ": the pictures of new events are still not being kept" + reason + " after " +
                   std::to_string(minutes) + " min; " + Pictures(lost - lostBefore_) + " not kept";
        } else {
            return std::nullopt;
        }
    } else if (failing_) {
        // The end of a failure is told at once, without waiting for repeatDue.
        failing_ = false;
        resolved = true;
        text = path + ": the pictures of new events are kept again; " + Pictures(lost - lostBefore_) +
               " not kept meanwhile";
    } else if (newLosses && repeatDue) {
        text = path + ": " + Pictures(lost - lostReported_) +
               " of new events not kept, the writer's queue of " +
               std::to_string(PictureWriter::RingCapacity) + " being full";
    } else {
        return std::nullopt;
    }
    reported_ = true;
    reportedAtMs_ = nowMs;
    lostReported_ = lost;
    return LogWriteNotice{text, resolved};
}

}  // namespace kestal

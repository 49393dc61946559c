/*
 * Follows a log by position: seen_ is the first record not yet read, and open_ holds the positions
 * of matching records whose duration was still 0. Start or Resume sets both and remembers the
 * file's identity; each Poll opens the path anew, compares the identity, looks again at the open
 * positions and then reads on from seen_. New records go through Take in file order, because the
 * period rule depends on the records before.
 */
#include "log/LogFollow.h"

#include <algorithm>

#include "log/LogFilterMatch.h"

namespace kestal {

namespace {

constexpr std::int64_t ChunkRecords = StartTimeIndex::BlockRecords;  // 80 KB: stays in the cache

}  // namespace

LogFollower::LogFollower(std::string path, const LogFilter& filter, std::int64_t from, std::int64_t to,
                         Condition also)
    : path_(std::move(path)), filter_(filter), also_(std::move(also)), period_(filter, from, to) {}

// Leaves identity_ and restarts_ alone; the callers set those.
void LogFollower::Restart() {
    seen_ = 0;
    open_.clear();
    period_.Restart();
}

void LogFollower::Take(const EventRecord& r, std::int64_t position, std::vector<LogChange>* changes) {
    // Comes before the other tests because the scan must be shown every record read, even those a
    // condition would reject.
    if (period_.Next(r) != LogPeriodScan::Place::Inside) return;
    if (filter_.useConditions && !PassesRecordConditions(r, filter_)) return;
    if (also_ && !also_(r)) return;
    if (r.duration == 0) open_.push_back(position);
    if (changes) changes->push_back({false, position, r});
}

std::int64_t LogFollower::Start(StartTimeIndex* index) {
    Restart();
    if (index) index->Reset();
    LogFile file(path_, LogFile::Mode::Read);
    if (!file.IsOpen()) return 0;
    identity_ = file.FileIdentity();
    chunk_.resize(ChunkRecords);
    const std::int64_t count = file.RecordCount();
    while (seen_ < count) {
        const std::int64_t got = file.Read(seen_, chunk_.data(), std::min(ChunkRecords, count - seen_));
        if (got <= 0) break;
        if (index) index->Append(chunk_.data(), got);
        for (std::int64_t i = 0; i < got; ++i) Take(chunk_[i], seen_ + i, nullptr);
        seen_ += got;
    }
    return seen_;
}

void LogFollower::Resume(std::int64_t seen, std::vector<std::int64_t> open) {
    Restart();
    seen_ = seen;
    open_ = std::move(open);
    // The place was kept for the file at the path now; another file later is a replacement.
    LogFile file(path_, LogFile::Mode::Read);
    if (file.IsOpen()) identity_ = file.FileIdentity();
}

std::vector<LogChange> LogFollower::Poll(std::size_t maxNew) {
    std::vector<LogChange> changes;
    LogFile file(path_, LogFile::Mode::Read);
    if (!file.IsOpen()) return changes;
    // Taken once, so records appended during this poll wait for the next one.
    const std::int64_t count = file.RecordCount();
    const LogFile::Identity identity = file.FileIdentity();
    // Must come before the open positions are read, since in another file they would point at
    // unrelated records.
    if (count < seen_ || identity != identity_) {
        Restart();
        ++restarts_;
    }
    identity_ = identity;
    std::erase_if(open_, [&](std::int64_t position) {
        EventRecord r;
        // A position that cannot be read now stays watched and is tried again at the next poll.
        if (file.Read(position, &r, 1) != 1 || r.duration == 0) return false;
        changes.push_back({true, position, r});
        return true;
    });
    chunk_.resize(ChunkRecords);
    std::size_t taken = 0;
    // The limit counts records read, not changes reported: with maxNew 10 and 25 new records,
    // three polls read 10, 10 and 5.
    while (seen_ < count && taken < maxNew) {
        const std::int64_t want = std::min<std::int64_t>(
            {ChunkRecords, count - seen_,
             static_cast<std::int64_t>(std::min<std::size_t>(maxNew - taken, ChunkRecords))});
        const std::int64_t got = file.Read(seen_, chunk_.data(), want);
        if (got <= 0) break;
        for (std::int64_t i = 0; i < got; ++i) Take(chunk_[i], seen_ + i, &changes);
        seen_ += got;
        taken += static_cast<std::size_t>(got);
    }
    return changes;
}

}  // namespace kestal

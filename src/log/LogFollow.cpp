#include "log/LogFollow.h"

#include <algorithm>

#include "log/LogFile.h"
#include "log/LogFilterMatch.h"

namespace kestal {

namespace {

constexpr std::int64_t ChunkRecords = StartTimeIndex::BlockRecords;  // 80 KB: stays in the cache

}  // namespace

bool MatchesLogFilter(const EventRecord& r, const LogFilter& f, std::int64_t from, std::int64_t to) {
    if (!f.useConditions) return true;
    if (f.fromOn && r.startTime <= from) return false;
    if (f.toOn && r.startTime > to) return false;
    return PassesRecordConditions(r, f);
}

LogFollower::LogFollower(std::string path, Condition matches)
    : path_(std::move(path)), matches_(std::move(matches)) {}

void LogFollower::Take(const EventRecord& r, std::int64_t position, std::vector<LogChange>* changes) {
    if (!matches_(r)) return;
    if (r.duration == 0) open_.push_back(position);
    if (changes) changes->push_back({false, position, r});
}

std::int64_t LogFollower::Start(StartTimeIndex* index) {
    seen_ = 0;
    open_.clear();
    if (index) index->Reset();
    LogFile file(path_, LogFile::Mode::Read);
    if (!file.IsOpen()) return 0;
    chunk_.resize(ChunkRecords);
    const std::int64_t count = file.RecordCount();
    while (seen_ < count) {
        const std::int64_t got = file.Read(seen_, chunk_.data(), std::min(ChunkRecords, count - seen_));
        if (got <= 0) break;
        if (index) index->Append(chunk_.data(), got);
        for (std::int64_t i = 0; i < got; ++i)
            if (chunk_[i].duration == 0) Take(chunk_[i], seen_ + i, nullptr);
        seen_ += got;
    }
    return seen_;
}

std::vector<LogChange> LogFollower::Poll() {
    std::vector<LogChange> changes;
    LogFile file(path_, LogFile::Mode::Read);
    if (!file.IsOpen()) return changes;
    const std::int64_t count = file.RecordCount();
    if (count < seen_) {
        seen_ = 0;
        open_.clear();
    }
    std::erase_if(open_, [&](std::int64_t position) {
        EventRecord r;
        if (file.Read(position, &r, 1) != 1 || r.duration == 0) return false;
        changes.push_back({true, position, r});
        return true;
    });
    chunk_.resize(ChunkRecords);
    while (seen_ < count) {
        const std::int64_t got = file.Read(seen_, chunk_.data(), std::min(ChunkRecords, count - seen_));
        if (got <= 0) break;
        for (std::int64_t i = 0; i < got; ++i) Take(chunk_[i], seen_ + i, &changes);
        seen_ += got;
    }
    return changes;
}

}  // namespace kestal

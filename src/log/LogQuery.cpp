#include "log/LogQuery.h"

#include <algorithm>

#include "log/LogFile.h"
#include "log/LogFilterMatch.h"

namespace kestal {

LogQuery::LogQuery(std::string path, const LogFilter& filter, std::int64_t from, std::int64_t to,
                   std::int64_t visibleRecords, StartTimeIndex* index)
    : path_(std::move(path)), filter_(filter), from_(from), to_(to), end_(visibleRecords), index_(index) {}

bool LogQuery::Start(std::int64_t fileRecords) {
    started_ = true;
    end_ = std::min(end_, fileRecords);
    // A file shorter than the index was replaced or cut behind our back: the index starts again.
    if (index_ && index_->Count() > fileRecords) index_->Reset();
    seekingFrom_ = filter_.useConditions && filter_.fromOn;
    if (!seekingFrom_ || !index_) return true;
    const std::int64_t block = index_->BlockOfFirstLater(from_);
    // No indexed record is later: the search goes on behind the index, if the file is longer.
    position_ = block < 0 ? index_->Count() : block;
    return position_ < end_;
}

bool LogQuery::Take(const EventRecord& r) {
    if (seekingFrom_) {
        if (r.startTime <= from_) return true;
        seekingFrom_ = false;
    }
    if (filter_.useConditions) {
        if (filter_.toOn && r.startTime > to_) return false;
        if (!PassesRecordConditions(r, filter_)) return true;
    }
    if (extra_ && !extra_(r)) return true;
    found_.push_back(r);
    truncated_ = static_cast<int>(found_.size()) == MaxListedRecords;
    return !truncated_;
}

bool LogQuery::Step(std::int64_t budget) {
    if (done_) return true;
    LogFile file(path_, LogFile::Mode::Read);
    if (!file.IsOpen()) return done_ = true;
    if (!started_) {
        if (!Start(file.RecordCount())) return done_ = true;
        found_.reserve(MaxListedRecords);
        chunk_.resize(ChunkRecords);
    }
    for (std::int64_t spent = 0; spent < budget && position_ < end_;) {
        const std::int64_t got =
            file.Read(position_, chunk_.data(), std::min(ChunkRecords, end_ - position_));
        if (got <= 0) return done_ = true;
        if (index_ && index_->Count() == position_) index_->Append(chunk_.data(), got);
        read_ += got;
        spent += got;
        for (std::int64_t i = 0; i < got; ++i)
            if (!Take(chunk_[i])) return done_ = true;
        position_ += got;
    }
    return done_ = position_ >= end_;
}

}  // namespace kestal

/*
 * Runs a filtered scan in steps that each reopen the file and go on from position_. The first step
 * fixes the end of the scan and lets the index skip the blocks before the lower bound; later steps
 * read chunks and hand each record to Take, which collects matches until the limit or the period's
 * end. A file that cannot be opened or read ends the query with what was found so far.
 */
#include "log/LogQuery.h"

#include <algorithm>

#include "log/LogFile.h"
#include "log/LogFilterMatch.h"

namespace kestal {

LogQuery::LogQuery(std::string path, const LogFilter& filter, std::int64_t from, std::int64_t to,
                   std::int64_t visibleRecords, StartTimeIndex* index)
    : path_(std::move(path)),
      filter_(filter),
      from_(from),
      end_(visibleRecords),
      index_(index),
      period_(filter, from, to) {}

bool LogQuery::Start(std::int64_t fileRecords) {
    started_ = true;
    // Fixed at the first step, so records appended while the query runs are not part of it.
    end_ = std::min(end_, fileRecords);
    // A file shorter than the index was replaced or cut behind our back: the index starts again.
    if (index_ && index_->Count() > fileRecords) index_->Reset();
    // Without a lower bound or an index the scan begins at the file's first record.
    if (!(filter_.useConditions && filter_.fromOn) || !index_) return true;
    const std::int64_t block = index_->BlockOfFirstLater(from_);
    // No indexed record is later: the search goes on behind the index, if the file is longer.
    position_ = block < 0 ? index_->Count() : block;
    return position_ < end_;
}

bool LogQuery::Take(const EventRecord& r, std::int64_t position) {
    switch (period_.Next(r)) {
        case LogPeriodScan::Place::Before:
            return true;
        case LogPeriodScan::Place::Past:
            return false;
        case LogPeriodScan::Place::Inside:
            break;
    }
    if (filter_.useConditions && !PassesRecordConditions(r, filter_)) return true;
    if (extra_ && !extra_(r)) return true;
    found_.push_back(r);
    // Kept in step with found_, one number for each record, counted from 1.
    numbers_.push_back(position + 1);
    // Set as soon as the limit is reached, even if no further record would have matched.
    truncated_ = static_cast<std::int64_t>(found_.size()) >= limit_;
    return !truncated_;
}

bool LogQuery::Step(std::int64_t budget) {
    if (done_) return true;
    LogFile file(path_, LogFile::Mode::Read);
    if (!file.IsOpen()) return done_ = true;
    if (!started_) {
        if (!Start(file.RecordCount())) return done_ = true;
        // A larger limit does not reserve more in advance; the vectors grow when needed.
        found_.reserve(static_cast<std::size_t>(std::min<std::int64_t>(limit_, MaxListedRecords)));
        numbers_.reserve(found_.capacity());
        chunk_.resize(ChunkRecords);
    }
    for (std::int64_t spent = 0; spent < budget && position_ < end_;) {
        const std::int64_t got =
            file.Read(position_, chunk_.data(), std::min(ChunkRecords, end_ - position_));
        if (got <= 0) return done_ = true;
        // The index takes only records that join its end exactly; others would leave a gap or
        // enter twice.
        if (index_ && index_->Count() == position_) index_->Append(chunk_.data(), got);
        read_ += got;
        spent += got;
        for (std::int64_t i = 0; i < got; ++i)
            if (!Take(chunk_[i], position_ + i)) return done_ = true;
        position_ += got;
    }
    return done_ = position_ >= end_;
}

}  // namespace kestal

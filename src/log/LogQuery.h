// The filtered query of one log window, run in slices so that a query over a huge file never
// holds the window thread for long. The lower period bound is found through the start-time
// index; the rest is read in file order, and every whole block read behind the index's end is
// added to it.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "log/EventRecord.h"
#include "log/LogPeriod.h"
#include "log/StartTimeIndex.h"
#include "settings/SettingsBlock.h"

namespace kestal {

class LogQuery {
  public:
    static constexpr int MaxListedRecords = 4000;
    // Records read per slice: a few milliseconds from the page cache.
    static constexpr std::int64_t SliceRecords = 64 * 1024;

    // visibleRecords: the records of the file the query may see (the file's first ones); index
    // may be null (a plain linear scan).
    LogQuery(std::string path, const LogFilter& filter, std::int64_t from, std::int64_t to,
             std::int64_t visibleRecords, StartTimeIndex* index);

    // A condition beyond the window's filter (a tool's own), checked after it; set before the
    // first Step.
    void AlsoRequire(std::function<bool(const EventRecord&)> condition) { extra_ = std::move(condition); }
    // The most records taken: a log window's MaxListedRecords unless set otherwise before the
    // first Step.
    void SetLimit(std::int64_t limit) { limit_ = limit; }

    // Reads at most budget records; true once the query is complete.
    bool Step(std::int64_t budget = SliceRecords);
    void Run() {
        while (!Step()) {
        }
    }
    bool Done() const { return done_; }

    std::span<const EventRecord> Records() const { return found_; }
    // Each found record's number in the file (its position + 1), in the same order.
    std::span<const std::int64_t> Numbers() const { return numbers_; }
    // The limit was reached (a window warns the operator).
    bool Truncated() const { return truncated_; }
    // Records read from the file so far (the index spares most of them).
    std::int64_t RecordsRead() const { return read_; }

  private:
    static constexpr std::int64_t ChunkRecords = StartTimeIndex::BlockRecords;

    bool Start(std::int64_t fileRecords);
    // Takes one record in file order; false when the query ends with it.
    bool Take(const EventRecord& r, std::int64_t position);

    std::string path_;
    LogFilter filter_;
    std::int64_t from_;
    std::int64_t end_;
    StartTimeIndex* index_;
    std::function<bool(const EventRecord&)> extra_;
    std::int64_t limit_ = MaxListedRecords;
    LogPeriodScan period_;

    bool started_ = false;
    bool done_ = false;
    bool truncated_ = false;
    std::int64_t position_ = 0;
    std::int64_t read_ = 0;
    std::vector<EventRecord> found_;
    std::vector<std::int64_t> numbers_;
    std::vector<EventRecord> chunk_;
};

}  // namespace kestal

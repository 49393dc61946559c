// The running maximum of startTime over the log, one entry per block of records: entry b is the
// latest start among file positions 0 .. (b + 1) * BlockRecords - 1. It never decreases, so the
// first record later than a moment lies in the first block whose entry is later, found by a
// binary search in memory and one read of that block, however long the file and even where a
// clock set back left the records out of time order.
#pragma once

#include <cstdint>
#include <vector>

#include "log/EventRecord.h"

namespace kestal {

class StartTimeIndex {
  public:
    static constexpr std::int64_t BlockRecords = 1024;

    // Records covered: file positions 0 .. Count() - 1.
    std::int64_t Count() const { return count_; }
    void Reset();
    // The records at positions Count() .. Count() + n - 1, in file order.
    void Append(const EventRecord* records, std::int64_t n);
    // The first position of the block that holds the first covered record later than from;
    // -1 when no covered record is later.
    std::int64_t BlockOfFirstLater(std::int64_t from) const;

  private:
    std::vector<std::int64_t> blockMax_;
    std::int64_t count_ = 0;
};

}  // namespace kestal

/*
 * Append folds each start into the last entry of blockMax_, opening a new entry every BlockRecords
 * records, and BlockOfFirstLater searches those entries.
 */
#include "log/StartTimeIndex.h"

#include <algorithm>

namespace kestal {

void StartTimeIndex::Reset() {
    blockMax_.clear();
    count_ = 0;
}

void StartTimeIndex::Append(const EventRecord* records, std::int64_t n) {
    for (std::int64_t i = 0; i < n; ++i, ++count_) {
        const std::int64_t start = records[i].startTime;
        if (count_ % BlockRecords == 0)
            blockMax_.push_back(blockMax_.empty() ? start : std::max(blockMax_.back(), start));
        else
            blockMax_.back() = std::max(blockMax_.back(), start);
    }
}

std::int64_t StartTimeIndex::BlockOfFirstLater(std::int64_t from) const {
    // With entries 50, 50, 80 and from 50, upper_bound passes both equal entries and stops at the
    // third, giving position 2048.
    const auto later = std::upper_bound(blockMax_.begin(), blockMax_.end(), from);
    if (later == blockMax_.end()) return -1;
    return static_cast<std::int64_t>(later - blockMax_.begin()) * BlockRecords;
}

}  // namespace kestal

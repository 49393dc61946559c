// A log's changes as they reach the file, for a reader that watches it: the records appended
// behind the part already seen, and the watched open records whose length has since been
// written. Polled; the file is opened for each poll, as everywhere else.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "log/EventRecord.h"
#include "log/LogFile.h"
#include "log/LogPeriod.h"
#include "log/StartTimeIndex.h"
#include "settings/SettingsBlock.h"

namespace kestal {

struct LogChange {
    bool closed = false;  // its length was written; otherwise a new record
    std::int64_t position = 0;
    EventRecord record{};
};

class LogFollower {
  public:
    using Condition = std::function<bool(const EventRecord&)>;

    // The records a log window's query over [from, to] with this filter would take (its period
    // rule and its conditions), and of those the ones that pass also, if given.
    LogFollower(std::string path, const LogFilter& filter, std::int64_t from, std::int64_t to,
                Condition also = {});

    // Reads the whole file once: the index (if given) covers it afterwards, the open records
    // that match are watched, and polls report only what comes later. Returns the records read.
    std::int64_t Start(StartTimeIndex* index = nullptr);
    // Goes on from a place known before (a reader that kept it): the records before seen were
    // read, and of those the ones at open were open then. The next poll reports the closes.
    void Resume(std::int64_t seen, std::vector<std::int64_t> open);
    // The changes since the last poll, in file order, closes first; of the new records at most
    // maxNew, the rest come with the next polls. A file shorter than seen, or another file at
    // the path, was deleted or replaced: it is followed from its first record again, and
    // Restarts counts up. A missing file is waited for.
    std::vector<LogChange> Poll(std::size_t maxNew = SIZE_MAX);

    std::size_t Watched() const { return open_.size(); }
    std::int64_t Seen() const { return seen_; }
    std::uint32_t Restarts() const { return restarts_; }

  private:
    void Restart();
    void Take(const EventRecord& r, std::int64_t position, std::vector<LogChange>* changes);

    std::string path_;
    LogFilter filter_;
    Condition also_;
    LogPeriodScan period_;
    LogFile::Identity identity_{};
    std::int64_t seen_ = 0;
    std::uint32_t restarts_ = 0;
    std::vector<std::int64_t> open_;  // positions of matching records seen with duration 0
    std::vector<EventRecord> chunk_;
};

}  // namespace kestal

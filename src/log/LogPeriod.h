// Which records of a log a window's period takes. The log is in file order, not in time order
// (a clock set back writes older start times behind newer ones), so the period is a stretch of
// the file: from the first record that began later than From up to the first that began later
// than To. Every record in that stretch is in the period whatever its own start time. The list's
// query and the following of a growing log walk the file through this one rule, so a re-run of
// the query and a follower agree on every record appended.
#pragma once

#include <cstdint>

#include "log/EventRecord.h"
#include "settings/SettingsBlock.h"

namespace kestal {

class LogPeriodScan {
  public:
    enum class Place { Before, Inside, Past };

    // The full list (no conditions) takes every record; a bound that is off does not limit.
    LogPeriodScan(const LogFilter& filter, std::int64_t from, std::int64_t to);

    // Where the next record in file order lies. Once Past, every later record is Past too.
    Place Next(const EventRecord& r);

    // The scan starts again at the file's first record.
    void Restart() { place_ = start_; }

  private:
    bool fromOn_, toOn_;
    std::int64_t from_, to_;
    Place start_, place_;
};

}  // namespace kestal

/*
 * Steps a place forward through the file, going back only on Restart.
 */
#include "log/LogPeriod.h"

namespace kestal {

LogPeriodScan::LogPeriodScan(const LogFilter& filter, std::int64_t from, std::int64_t to)
    : fromOn_(filter.useConditions && filter.fromOn),
      toOn_(filter.useConditions && filter.toOn),
      from_(from),
      to_(to),
      start_(fromOn_ ? Place::Before : Place::Inside),
      place_(start_) {}

LogPeriodScan::Place LogPeriodScan::Next(const EventRecord& r) {
    if (place_ == Place::Before && r.startTime > from_) place_ = Place::Inside;
    // Tested after the line above, so one record can pass both: with bounds 100 and 200, a start
    // of 250 leads from Before straight to Past.
    if (place_ == Place::Inside && toOn_ && r.startTime > to_) place_ = Place::Past;
    return place_;
}

}  // namespace kestal

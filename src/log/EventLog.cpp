#include "log/EventLog.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstddef>

#include "log/LogFile.h"
#include "log/LogFilterMatch.h"

namespace kestal {

std::int64_t SystemSeconds() {
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

EventLog::EventLog(const SettingsBlock& settings, LogClock now) : settings_(settings), now_(std::move(now)) {}

void EventLog::Tell(bool opened, RecordIndex index, const EventRecord& record) {
    if (listener_) listener_(EventLogChange{opened, index, record});
}

void EventLog::RenumberBehindFile(std::int64_t fileRecords) {
    validFrom_ = indexBase_ + logRecordCount_;  // the first buffered record
    indexBase_ = validFrom_ - fileRecords;
    logRecordCount_ = static_cast<std::uint32_t>(fileRecords);
}

std::uint32_t EventLog::CountEventLog() {
    std::int64_t count = 0;
    {
        LogFile file(logPath_, LogFile::Mode::ReadWrite);
        if (file.IsOpen()) {
            count = file.RecordCount();
            const std::int64_t closedUnmeasured = 1;
            for (std::int64_t first = 0; count > 0 && first < count; first += ChunkRecords) {
                const std::int64_t got = file.Read(first, chunk_, ChunkRecords);
                if (got <= 0) break;
                for (std::int64_t i = 0; i < got; ++i)
                    if (chunk_[i].duration == 0)
                        file.WriteField(first + i, offsetof(EventRecord, duration), &closedUnmeasured,
                                        sizeof closedUnmeasured);
            }
        } else {
            // There but not readable now: its records still take their places, so that ours
            // go behind them and no close ever writes into one of them.
            count = RecordCountBySize(logPath_);
        }
    }
    if (count < 0) count = 0;
    if (count > UINT32_MAX) count = UINT32_MAX;
    if (NextRecordIndex() == 0 && pendingCount_ == 0) {
        indexBase_ = validFrom_ = 0;
        logRecordCount_ = static_cast<std::uint32_t>(count);
    } else {
        RenumberBehindFile(count);
    }
    return logRecordCount_;
}

RecordIndex EventLog::QueueEventRecord(const EventRecord& record) {
    if (pendingCount_ >= PendingCapacity && !FlushEventLog()) {
        ++droppedCount_;
        return NoRecord;
    }
    const RecordIndex index = NextRecordIndex();
    if (index > INT32_MAX) {  // the panels hold indexes in 32 bits
        ++droppedCount_;
        return NoRecord;
    }
    if (pendingCount_ == 0) oldestPendingAt_ = Now();
    pendingRecords_[pendingCount_++] = record;
    Tell(true, index, record);
    if (pendingCount_ == PendingCapacity) FlushEventLog();
    return index;
}

std::int64_t EventLog::ClosedDuration(std::int64_t startTime) const {
    const std::int64_t hold = settings_.logOffDelay / 2;  // half-second steps to whole seconds
    std::int64_t d = Now() - startTime;
    if (d > hold) d -= hold;
    // 0 would read as an event still open; a clock set back gives less than that.
    return d < 1 ? 1 : d;
}

bool EventLog::CloseEventRecord(RecordIndex index) {
    if (index < validFrom_) return false;
    const std::int64_t position = index - indexBase_;
    if (position < 0) return false;
    if (position < logRecordCount_) {
        LogFile file(logPath_, LogFile::Mode::ReadWrite);
        EventRecord record;
        if (!file.IsOpen() || file.Read(position, &record, 1) != 1) return false;
        record.duration = ClosedDuration(record.startTime);
        if (!file.WriteField(position, offsetof(EventRecord, duration), &record.duration,
                             sizeof record.duration))
            return false;
        Tell(false, index, record);
        return true;
    }
    const std::int64_t entry = position - logRecordCount_;
    if (entry >= pendingCount_) return false;
    EventRecord& record = pendingRecords_[entry];
    record.duration = ClosedDuration(record.startTime);
    Tell(false, index, record);
    return true;
}

bool EventLog::FlushEventLog() {
    if (pendingCount_ == 0) return true;
    LogFile file(logPath_, LogFile::Mode::ReadWriteCreate);
    if (!file.IsOpen()) return false;
    const std::int64_t fileRecords = file.RecordCount();
    if (fileRecords < 0 || fileRecords > UINT32_MAX - PendingCapacity) return false;
    if (fileRecords != logRecordCount_) RenumberBehindFile(fileRecords);
    // Appending at the last whole record overwrites a torn one, so records stay on their places.
    if (!file.Write(fileRecords, pendingRecords_, pendingCount_) || !file.Sync()) {
        file.Truncate(fileRecords);  // undo a partial append
        return false;
    }
    logRecordCount_ += pendingCount_;
    pendingCount_ = 0;
    return true;
}

bool EventLog::FlushIfDue() {
    if (pendingCount_ == 0) return false;
    const std::int64_t now = Now();
    const bool due = now - oldestPendingAt_ >= AutoFlushPeriodSec || now < oldestPendingAt_;
    return due && FlushEventLog();
}

LogQueryResult EventLog::ReadEventLog(std::span<EventRecord, MaxListedRecords> destination, std::int64_t from,
                                      std::int64_t to, int window) {
    if (window < 0 || window > 1) return {};
    const LogFilter& f = settings_.logFilter[window];
    int copied = 0;
    bool full = false;
    {
        LogFile file(logPath_, LogFile::Mode::Read);
        if (!file.IsOpen()) return {};
        const std::int64_t n = file.RecordCount();
        bool seekingFrom = f.useConditions && f.fromOn;
        bool stop = false;
        for (std::int64_t first = 0; first < n && !stop; first += ChunkRecords) {
            const std::int64_t got = file.Read(first, chunk_, std::min(ChunkRecords, n - first));
            if (got <= 0) break;
            for (std::int64_t i = 0; i < got && !stop; ++i) {
                const EventRecord& r = chunk_[i];
                if (seekingFrom) {
                    if (r.startTime <= from) continue;
                    seekingFrom = false;
                }
                if (f.useConditions) {
                    if (f.toOn && r.startTime > to) {
                        stop = true;
                        break;
                    }
                    if (!PassesRecordConditions(r, f)) continue;
                }
                destination[copied++] = r;
                if (copied == MaxListedRecords) stop = full = true;
            }
        }
    }
    return {copied, full};
}

bool EventLog::DeleteEventLog() {
    const bool removed = ::unlink(logPath_.c_str()) == 0 || errno == ENOENT;
    validFrom_ = indexBase_ = NextRecordIndex();
    logRecordCount_ = 0;
    pendingCount_ = 0;
    return removed;
}

}  // namespace kestal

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

std::int64_t SteadyMilliseconds() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

EventLog::EventLog(const SettingsBlock& settings, LogClock now, LogClock steadyMs)
    : settings_(settings), now_(std::move(now)), steadyMs_(std::move(steadyMs)) {}

void EventLog::Tell(bool opened, RecordIndex index, const EventRecord& record) {
    if (listener_) listener_(EventLogChange{opened, index, record, RecordNumber(index)});
}

void EventLog::RenumberBehindFile(std::int64_t fileRecords) {
    validFrom_ = indexBase_ + logRecordCount_;  // the first buffered record
    indexBase_ = validFrom_ - fileRecords;
    logRecordCount_ = static_cast<std::uint32_t>(fileRecords);
    securedCount_ = 0;
    ++generation_;
}

std::uint32_t EventLog::CountEventLog(const std::function<bool()>& stop) {
    std::int64_t count = 0;
    index_.Reset();
    {
        LogFile file(logPath_, LogFile::Mode::ReadWrite);
        if (file.IsOpen()) {
            count = file.RecordCount();
            for (std::int64_t first = 0; count > 0 && first < count; first += ChunkRecords) {
                const std::int64_t got = file.Read(first, chunk_, std::min(ChunkRecords, count - first));
                if (got <= 0) break;
                index_.Append(chunk_, got);
                if (stop && stop()) break;
                // Marked in the chunk, then written back once: the records from the first
                // marked to the last, whole, so a torn record behind them stays as it is.
                std::int64_t lowest = got, highest = -1;
                for (std::int64_t i = 0; i < got; ++i) {
                    if (chunk_[i].duration != 0) continue;
                    chunk_[i].duration = 1;  // closed without a measured length
                    lowest = std::min(lowest, i);
                    highest = i;
                }
                if (highest >= 0) file.Write(first + lowest, chunk_ + lowest, highest - lowest + 1);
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
    if (pendingCount_ == securedCount_) oldestUnsecuredAt_ = Now();
    pendingRecords_[pendingCount_++] = record;
    Tell(true, index, record);
    if (pendingCount_ == PendingCapacity) FlushEventLog();
    return index;
}

// The hold is measured, not taken from logOffDelay: the delay counts passes, and how long a pass
// lasts depends on the link.
std::int64_t EventLog::ClosedDuration(std::int64_t startTime, std::int64_t heldMs) const {
    const std::int64_t heldSec = heldMs > 0 ? (heldMs + 500) / 1000 : 0;
    const std::int64_t d = Now() - startTime - heldSec;
    // 0 would read as an event still open; a clock set back gives less than that.
    return d < 1 ? 1 : d;
}

bool EventLog::CloseEventRecord(RecordIndex index, std::int64_t heldMs) {
    if (index < validFrom_) return false;
    const std::int64_t position = index - indexBase_;
    if (position < 0) return false;
    if (position < logRecordCount_) {
        LogFile file(logPath_, LogFile::Mode::ReadWrite);
        EventRecord record;
        if (!file.IsOpen()) {
            // Out of reach for writing now (a file made read-only): the length is worked out
            // as it stands and written once the file can be written again.
            const int error = errno;
            LogFile reader(logPath_, LogFile::Mode::Read);
            if (reader.Read(position, &record, 1) != 1) return false;
            record.duration = ClosedDuration(record.startTime, heldMs);
            KeepFailedClose(index, record.duration, error);
            Tell(false, index, record);
            return false;
        }
        if (file.Read(position, &record, 1) != 1) return false;
        record.duration = ClosedDuration(record.startTime, heldMs);
        if (!file.WriteField(position, offsetof(EventRecord, duration), &record.duration,
                             sizeof record.duration)) {
            KeepFailedClose(index, record.duration, errno);
            Tell(false, index, record);
            return false;
        }
        Tell(false, index, record);
        return true;
    }
    const std::int64_t entry = position - logRecordCount_;
    if (entry >= pendingCount_) return false;
    EventRecord& record = pendingRecords_[entry];
    record.duration = ClosedDuration(record.startTime, heldMs);
    if (entry < securedCount_) {
        // Already in the file: it gets its length there too (if this fails, the next write
        // of the buffer starts at it).
        LogFile file(logPath_, LogFile::Mode::ReadWrite);
        if (!file.IsOpen() || !file.WriteField(position, offsetof(EventRecord, duration), &record.duration,
                                               sizeof record.duration))
            staleFrom_ = std::min(staleFrom_, static_cast<std::uint32_t>(entry));
    }
    Tell(false, index, record);
    return true;
}

void EventLog::WriteFailed(int error) {
    writeFailing_ = true;
    writeError_ = error != 0 ? error : EIO;
}

void EventLog::WriteSucceeded(std::uint32_t caughtUp) {
    if (!writeFailing_) return;
    lateSinceFailure_ += caughtUp;
    if (!failedCloses_.empty()) return;
    writeFailing_ = false;
    writtenLate_ = lateSinceFailure_;
    lateSinceFailure_ = 0;
}

void EventLog::KeepFailedClose(RecordIndex index, std::int64_t duration, int error) {
    WriteFailed(error);
    for (FailedClose& kept : failedCloses_) {
        if (kept.index != index) continue;
        kept.duration = duration;  // closed again: the later length counts
        return;
    }
    // Beyond this many the lengths are lost: the next start marks those records closed.
    if (failedCloses_.size() < FailedCloseCapacity) failedCloses_.push_back({index, duration});
}

bool EventLog::RetryFailedCloses() {
    if (failedCloses_.empty()) return true;
    LogFile file(logPath_, LogFile::Mode::ReadWrite);
    if (!file.IsOpen()) {
        WriteFailed(errno);
        return false;
    }
    std::uint32_t written = 0;
    std::size_t kept = 0;
    for (const FailedClose& c : failedCloses_) {
        const std::int64_t position = c.index - indexBase_;
        if (c.index < validFrom_ || position < 0 || position >= logRecordCount_) continue;  // gone
        if (file.WriteField(position, offsetof(EventRecord, duration), &c.duration, sizeof c.duration)) {
            ++written;
        } else {
            WriteFailed(errno);
            failedCloses_[kept++] = c;
        }
    }
    failedCloses_.resize(kept);
    WriteSucceeded(written);
    return kept == 0;
}

bool EventLog::WriteBuffer() {
    LogFile file(logPath_, LogFile::Mode::ReadWriteCreate);
    if (!file.IsOpen()) {
        WriteFailed(errno);
        return false;
    }
    const std::int64_t fileRecords = file.RecordCount();
    if (fileRecords < 0 || fileRecords > UINT32_MAX - PendingCapacity) {
        WriteFailed(fileRecords < 0 ? errno : EFBIG);
        return false;
    }
    // Another file than ours, or one changed behind our back: the buffer goes behind its records.
    if (fileRecords != std::int64_t{logRecordCount_} + securedCount_) {
        RenumberBehindFile(fileRecords);
        index_.Reset();  // the queries rebuild it as they read
    }
    // What is not in the file yet, from the first secured record whose length could not be
    // written on: the secured ones got theirs in place. Writing at the last whole record
    // overwrites a torn one, so records stay on their places; the sync covers the lengths
    // written in place too.
    const std::uint32_t first = std::min(staleFrom_, securedCount_);
    if (!file.Write(std::int64_t{logRecordCount_} + first, pendingRecords_ + first, pendingCount_ - first) ||
        !file.Sync()) {
        WriteFailed(errno);
        file.Truncate(fileRecords);  // undo a partial append
        return false;
    }
    const std::int64_t indexed = index_.Count();
    if (indexed >= logRecordCount_ && indexed < std::int64_t{logRecordCount_} + pendingCount_)
        index_.Append(pendingRecords_ + (indexed - logRecordCount_),
                      logRecordCount_ + pendingCount_ - indexed);
    const std::uint32_t caughtUp = pendingCount_ - securedCount_;
    securedCount_ = pendingCount_;
    staleFrom_ = NoneStale;
    WriteSucceeded(caughtUp);
    return true;
}

bool EventLog::FlushEventLog() {
    RetryFailedCloses();
    if (pendingCount_ == 0) return true;
    if (!WriteBuffer()) return false;
    logRecordCount_ += pendingCount_;
    pendingCount_ = securedCount_ = 0;
    staleFrom_ = NoneStale;
    return true;
}

bool EventLog::SecurePendingIfDue() {
    RetryFailedCloses();
    if (pendingCount_ == securedCount_) return false;
    const std::int64_t now = Now();
    const bool due = writeFailing_ || now - oldestUnsecuredAt_ >= SecurePeriodSec || now < oldestUnsecuredAt_;
    return due && WriteBuffer();
}

LogWriteHealth EventLog::WriteHealth() const {
    LogWriteHealth h;
    h.failing = writeFailing_;
    h.error = writeFailing_ ? writeError_ : 0;
    h.waiting = pendingCount_ - securedCount_ + static_cast<std::uint32_t>(failedCloses_.size());
    h.writtenLate = writtenLate_;
    h.dropped = droppedCount_;
    return h;
}

bool EventLog::SecurePending() {
    RetryFailedCloses();
    return pendingCount_ != securedCount_ && WriteBuffer();
}

std::int64_t EventLog::VisibleRecords() const {
    return securedCount_ > 0 ? std::int64_t{logRecordCount_} : INT64_MAX;
}

LogQuery EventLog::StartQuery(const LogFilter& filter, std::int64_t from, std::int64_t to) {
    return LogQuery(logPath_, filter, from, to, VisibleRecords(), &index_);
}

LogQueryResult EventLog::ReadEventLog(std::span<EventRecord, MaxListedRecords> destination, std::int64_t from,
                                      std::int64_t to, int window) {
    if (window < 0 || window > 1) return {};
    LogQuery query = StartQuery(settings_.logFilter[window], from, to);
    query.Run();
    const auto found = query.Records();
    std::copy(found.begin(), found.end(), destination.begin());
    return {static_cast<int>(found.size()), query.Truncated()};
}

bool EventLog::DeleteEventLog(int* error) {
    if (::unlink(logPath_.c_str()) != 0 && errno != ENOENT) {
        if (error) *error = errno;
        return false;
    }
    validFrom_ = indexBase_ = NextRecordIndex();
    logRecordCount_ = 0;
    pendingCount_ = securedCount_ = 0;
    staleFrom_ = NoneStale;
    index_.Reset();
    ++generation_;
    return true;
}

}  // namespace kestal

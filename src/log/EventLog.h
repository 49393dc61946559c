// CMainFrame's event log: the pending buffer of new records, protocol.dat, and the operations
// on them. Window thread only. The file is opened and closed within each operation.
//
// Record indexes: a record is addressed by the index QueueEventRecord returned. Normally index
// and file position agree; when the log is deleted, or the file turns out to hold other records
// than counted (it could not be opened at start-up, or was changed behind our back), the log
// numbers on instead of starting again, and indexes handed out before denote nothing any more:
// closing them does nothing, so an old event never writes into a record of the new log.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "log/EventRecord.h"
#include "log/LogQuery.h"
#include "log/StartTimeIndex.h"
#include "settings/SettingsBlock.h"

namespace kestal {

using RecordIndex = std::int64_t;
constexpr RecordIndex NoRecord = -1;

// Seconds since 1970 UTC; or, for the time an event was held open, milliseconds of a clock
// that never jumps.
using LogClock = std::function<std::int64_t()>;
std::int64_t SystemSeconds();
std::int64_t SteadyMilliseconds();

// An event queued or closed, for whoever reports it.
struct EventLogChange {
    bool opened = false;  // queued; otherwise closed
    RecordIndex index = NoRecord;
    EventRecord record{};
    std::int64_t number = 0;  // its place in protocol.dat counting from 1: byte offset 80 * (number - 1)
};

// What a log window's query found: the records copied, and whether the limit cut it short (the
// window then shows TooManyRecordsWarning).
struct LogQueryResult {
    int copied = 0;
    bool truncated = false;
};

// How the writes to protocol.dat fare, for the operator to be told.
struct LogWriteHealth {
    bool failing = false;           // the last write failed, or lengths still wait for the file
    int error = 0;                  // the errno of the last failed write
    std::uint32_t waiting = 0;      // records and lengths not yet in the file
    std::uint32_t writtenLate = 0;  // what the write that ended the last failure caught up on
    std::uint32_t dropped = 0;      // new records lost, ever, because the buffer was full
};

inline constexpr std::string_view TooManyRecordsWarning =
    "The number of requested log entries is too large. Only the first 4000 entries will be displayed.";

class EventLog {
  public:
    static constexpr std::uint32_t PendingCapacity = 20000;
    static constexpr int MaxListedRecords = LogQuery::MaxListedRecords;
    // Buffered records are written to the file at most this long after they were queued, so a
    // crash or a power cut loses at most the last few seconds of events. They stay in the buffer
    // (the live log shows them) until a flush.
    static constexpr std::int64_t SecurePeriodSec = 10;

    explicit EventLog(const SettingsBlock& settings, LogClock now = SystemSeconds,
                      LogClock steadyMs = SteadyMilliseconds);
    EventLog(const EventLog&) = delete;
    EventLog& operator=(const EventLog&) = delete;

    void SetPath(std::string path) { logPath_ = std::move(path); }
    const std::string& LogPath() const { return logPath_; }
    void SetListener(std::function<void(const EventLogChange&)> listener) { listener_ = std::move(listener); }

    // Start-up: counts the file's records and marks events left open as closed without a
    // measured length. A file that exists but cannot be opened is counted by its length.
    // Once stop answers true the marking ends early (the count stays whole): the program is
    // being ended, and the next start marks the rest.
    std::uint32_t CountEventLog(const std::function<bool()>& stop = {});

    // The index the next queued record will have (logRecordCount + pendingCount as a rule).
    RecordIndex NextRecordIndex() const { return indexBase_ + logRecordCount_ + pendingCount_; }
    // The place in protocol.dat, counting from 1, that a record handed out now has (or will have
    // once flushed): what the console's lines, the published events and the pictures name it by.
    std::int64_t RecordNumber(RecordIndex index) const { return index - indexBase_ + 1; }
    // Appends a record to the buffer; NoRecord when the buffer is full and cannot be flushed
    // (the new record is dropped: the buffered ones are never overwritten).
    RecordIndex QueueEventRecord(const EventRecord& record);
    // Writes the event's length into its record, in the buffer or in the file: the time since
    // it opened less heldMs, the time it was kept open after its cause had gone (rounded to
    // whole seconds). False when nothing was written (unknown or stale index, file not opened,
    // failed write).
    bool CloseEventRecord(RecordIndex index, std::int64_t heldMs = 0);
    // Appends the buffer to the file and empties it; false (buffer unchanged, file as before)
    // on failure.
    bool FlushEventLog();
    // The frame's periodic call: once the oldest unwritten record has waited long enough, the
    // buffer is written to the file and synced, and stays the buffer: not a flush. Lengths
    // that could not be written into the file are tried again.
    bool SecurePendingIfDue();
    LogWriteHealth WriteHealth() const;
    // The same write at once, whenever the buffer holds a record not yet in the file: a reader
    // of the file (the publisher) sees every event within a tick.
    bool SecurePending();
    // The filtered query of log window w (0 or 1) over [from, to].
    LogQueryResult ReadEventLog(std::span<EventRecord, MaxListedRecords> destination, std::int64_t from,
                                std::int64_t to, int window);
    // The same query, to be run in slices. Valid while this log lives and its Generation stays.
    LogQuery StartQuery(const LogFilter& filter, std::int64_t from, std::int64_t to);
    // Goes up whenever the file's records are numbered anew (deletion, a file changed behind our
    // back): a query started before reads another log.
    std::uint32_t Generation() const { return generation_; }
    // Removes protocol.dat and discards the buffer. When the file cannot be removed nothing
    // changes, false is returned and *error (if given) holds the errno.
    bool DeleteEventLog(int* error = nullptr);

    std::uint32_t RecordCount() const { return logRecordCount_; }
    std::uint32_t PendingCount() const { return pendingCount_; }
    std::span<const EventRecord> PendingRecords() const { return {pendingRecords_, pendingCount_}; }
    std::uint32_t DroppedCount() const { return droppedCount_; }
    // Buffered records already written to the file (behind its counted records).
    std::uint32_t SecuredCount() const { return securedCount_; }
    const StartTimeIndex& Index() const { return index_; }
    std::int64_t Now() const { return now_(); }
    std::int64_t SteadyNowMs() const { return steadyMs_(); }

  private:
    static constexpr std::int64_t ChunkRecords = 1024;

    // From now on the file holds fileRecords records of which none was handed out by us;
    // the buffered records keep their indexes.
    void RenumberBehindFile(std::int64_t fileRecords);
    std::int64_t ClosedDuration(std::int64_t startTime, std::int64_t heldMs) const;
    // Writes the buffered records not yet in the file behind the counted ones and syncs; the
    // buffer stays.
    bool WriteBuffer();
    // The queries see only the counted records, not the buffer written ahead of a flush.
    std::int64_t VisibleRecords() const;
    void Tell(bool opened, RecordIndex index, const EventRecord& record);
    // A length for a record in the file that could not be written there; kept to be written
    // later, as long as there is room.
    void KeepFailedClose(RecordIndex index, std::int64_t duration, int error);
    bool RetryFailedCloses();
    void WriteFailed(int error);
    void WriteSucceeded(std::uint32_t caughtUp);

    const SettingsBlock& settings_;
    LogClock now_;
    LogClock steadyMs_;
    std::function<void(const EventLogChange&)> listener_;

    std::string logPath_;
    std::uint32_t logRecordCount_ = 0;
    std::uint32_t pendingCount_ = 0;
    std::uint32_t droppedCount_ = 0;
    std::uint32_t securedCount_ = 0;  // the first buffered records, already in the file
    // The first of those whose length did not reach the file (NoneStale: none): a write of the
    // buffer starts there, not behind the secured part.
    static constexpr std::uint32_t NoneStale = UINT32_MAX;
    std::uint32_t staleFrom_ = NoneStale;
    std::int64_t oldestUnsecuredAt_ = 0;  // when the first of the others was queued
    std::uint32_t generation_ = 0;

    struct FailedClose {
        RecordIndex index;
        std::int64_t duration;
    };
    static constexpr std::size_t FailedCloseCapacity = 4096;
    std::vector<FailedClose> failedCloses_;
    bool writeFailing_ = false;
    int writeError_ = 0;
    std::uint32_t lateSinceFailure_ = 0;  // lengths caught up on while the buffer still failed
    std::uint32_t writtenLate_ = 0;
    StartTimeIndex index_;
    RecordIndex indexBase_ = 0;  // index of file position 0
    RecordIndex validFrom_ = 0;  // lower indexes belong to a deleted or renumbered log

    EventRecord pendingRecords_[PendingCapacity];
    EventRecord chunk_[ChunkRecords];
};

}  // namespace kestal

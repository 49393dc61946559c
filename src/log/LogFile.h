// protocol.dat as whole 80-byte records: opened and closed within each operation (RAII), read
// and written at record positions, so that nothing ever lands between two records.
#pragma once

#include <cstdint>
#include <string>

#include "log/EventRecord.h"

namespace kestal {

class LogFile {
  public:
    enum class Mode { Read, ReadWrite, ReadWriteCreate };

    LogFile(const std::string& path, Mode mode);
    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    // The file's device and inode: a log deleted and made again at its name has others.
    struct Identity {
        std::uint64_t device = 0, inode = 0;
        bool operator==(const Identity&) const = default;
    };
    Identity FileIdentity() const;
    // Whole records in the file; a trailing partial record is not counted. -1 on failure.
    std::int64_t RecordCount() const;
    // Reads up to count records from position first; returns the number read, -1 on failure.
    std::int64_t Read(std::int64_t first, EventRecord* records, std::int64_t count) const;
    // Writes count records from position first; false unless every byte was written.
    bool Write(std::int64_t first, const EventRecord* records, std::int64_t count);
    // Writes one field of the record at position index, in place.
    bool WriteField(std::int64_t index, std::size_t offset, const void* data, std::size_t size);
    // Cuts the file to count whole records (a torn record behind them goes).
    bool Truncate(std::int64_t count);
    bool Sync();

  private:
    int fd_ = -1;
};

// Records in the file at path by its length alone, for a file that exists but cannot be opened;
// -1 when even its length cannot be learnt.
std::int64_t RecordCountBySize(const std::string& path);

// A record an event could have left: a module of the 32, every kind flag 0 or 1 and one at
// least set, a start from 1990 to 2200.
bool PlausibleEventRecord(const EventRecord& record);
// False when the file at path is plainly something else (a report, a settings file): its length
// is no whole number of records and none of its first records is plausible. A damaged log, or
// one cut short in the middle of a record, is still a log.
bool CouldBeEventLog(const std::string& path);

}  // namespace kestal

/*
 * Maps record positions to byte offsets and moves records with pread and pwrite, so no call
 * depends on a file position left by another. A failed open throws nothing: the descriptor stays
 * negative and the methods report that as their own failure. Transfers repeat until all bytes are
 * moved, since one call may move fewer or be interrupted by a signal. The functions at the end
 * judge a path by its length and its first records.
 */
#include "log/LogFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "settings/RegularFile.h"
#include "settings/WriteTarget.h"

namespace kestal {

namespace {

// Signed, so that offsets and counts are computed in signed 64-bit arithmetic without mixing in an
// unsigned size.
constexpr std::int64_t RecordBytes = static_cast<std::int64_t>(EventRecordSize);

int OpenFlags(LogFile::Mode mode) {
    switch (mode) {
        case LogFile::Mode::Read:
            return O_RDONLY;
        case LogFile::Mode::ReadWrite:
            return O_RDWR;
        case LogFile::Mode::ReadWriteCreate:
            return O_RDWR | O_CREAT;
    }
    return O_RDONLY;
}

}  // namespace

// A FIFO or a device at the log's name is refused rather than waited on; a write goes through a
// symbolic link only where ResolveWriteTarget allows it, and a new log is the owner's alone.
LogFile::LogFile(const std::string& path, Mode mode)
    : fd_(mode == Mode::Read ? OpenRegularFile(path, O_RDONLY) : OpenWriteTarget(path, OpenFlags(mode))) {}

LogFile::~LogFile() {
    if (fd_ >= 0) ::close(fd_);
}

std::int64_t LogFile::RecordCount() const {
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) return -1;
    // The division drops a torn tail: 250 bytes give 3 records, and the last 10 bytes are not
    // counted.
    return static_cast<std::int64_t>(st.st_size) / RecordBytes;
}

// A failure gives the zero identity, so two failed calls compare equal.
LogFile::Identity LogFile::FileIdentity() const {
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) return {};
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

std::int64_t LogFile::Read(std::int64_t first, EventRecord* records, std::int64_t count) const {
    if (fd_ < 0 || first < 0 || count < 0) return -1;
    auto* p = reinterpret_cast<char*>(records);
    const std::int64_t want = count * RecordBytes;
    std::int64_t got = 0;
    while (got < want) {
        const ssize_t n =
            ::pread(fd_, p + got, static_cast<std::size_t>(want - got), first * RecordBytes + got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        // The end of the file is no error: the caller gets fewer records than it asked for,
        // possibly 0.
        if (n == 0) break;
        got += n;
    }
    return got / RecordBytes;  // a torn record at the end is not handed out
}

bool LogFile::Write(std::int64_t first, const EventRecord* records, std::int64_t count) {
    if (fd_ < 0 || first < 0 || count < 0) return false;
    const auto* p = reinterpret_cast<const char*>(records);
    const std::int64_t want = count * RecordBytes;
    std::int64_t done = 0;
    while (done < want) {
        const ssize_t n =
            ::pwrite(fd_, p + done, static_cast<std::size_t>(want - done), first * RecordBytes + done);
        if (n < 0 && errno == EINTR) continue;
        // The bytes written before a failure stay in the file, so false does not mean that nothing
        // changed.
        if (n <= 0) return false;
        done += n;
    }
    return true;
}

bool LogFile::WriteField(std::int64_t index, std::size_t offset, const void* data, std::size_t size) {
    // Keeps the field inside its record: offset 76 with size 4 ends at 80 and passes, with size 8
    // it would reach into the next record.
    if (fd_ < 0 || index < 0 || offset + size > EventRecordSize) return false;
    const auto* p = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pwrite(fd_, p + done, size - done,
                                   index * RecordBytes + static_cast<std::int64_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// A count beyond the present end lengthens the file with zero bytes, as ftruncate does.
bool LogFile::Truncate(std::int64_t count) {
    if (fd_ < 0 || count < 0) return false;
    int r;
    do {
        r = ::ftruncate(fd_, count * RecordBytes);
    } while (r != 0 && errno == EINTR);
    return r == 0;
}

bool LogFile::Sync() {
    return fd_ >= 0 && ::fsync(fd_) == 0;
}

std::int64_t RecordCountBySize(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return static_cast<std::int64_t>(st.st_size) / RecordBytes;
}

bool PlausibleEventRecord(const EventRecord& r) {
    constexpr std::int64_t Year1990 = 631'152'000, Year2200 = 7'258'118'400;
    if (r.module >= 32 || r.startTime < Year1990 || r.startTime >= Year2200) return false;
    bool any = false;
    for (const std::uint32_t flag : r.alarmKinds) {
        if (flag > 1) return false;
        any |= flag == 1;
    }
    return any;
}

bool CouldBeEventLog(const std::string& path) {
    constexpr std::int64_t Probed = 16;
    struct stat st {};
    // Only an odd length raises doubt: a file that cannot be examined, an empty one or one of
    // whole records passes unread.
    if (::stat(path.c_str(), &st) != 0 || st.st_size % RecordBytes == 0) return true;
    LogFile file(path, LogFile::Mode::Read);
    EventRecord records[Probed];
    // A file of 1000 bytes yields its 12 whole records to the test. A failed read gives -1, so the
    // loop is skipped and the answer is false.
    const std::int64_t got = file.Read(0, records, Probed);
    for (std::int64_t i = 0; i < got; ++i)
        if (PlausibleEventRecord(records[i])) return true;
    return false;
}

}  // namespace kestal

/*
 * Keeps the publishing position in a small text file of keyed lines under a fixed header. A file
 * that does not parse reads as the empty cursor, so damage costs repeats rather than skipped
 * records. What was read still has to pass CursorForLog before its positions are used on a log.
 */
#include "publish/PublishCursor.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "log/LogFile.h"

namespace kestal {

namespace {

constexpr const char* CursorHeader = "kestal publish cursor 1";

bool SyncPath(const std::string& path, int flags) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

}  // namespace

PublishCursor ReadPublishCursor(const std::string& path) {
    std::ifstream file(path);
    std::string header;
    if (!std::getline(file, header) || header != CursorHeader) return {};
    PublishCursor c;
    std::string key;
    bool sawNext = false;
    for (std::string line; std::getline(file, line);) {
        std::istringstream fields(line);
        fields >> key;
        if (key == "next") {
            sawNext = static_cast<bool>(fields >> c.next) && c.next >= 0;
        } else if (key == "start") {
            fields >> c.lastStartTime;
        } else if (key == "open") {
            for (std::int64_t p; fields >> p;)
                if (p >= 0) c.open.push_back(p);
        }
    }
    if (!sawNext) return {};
    // A position at or past next is published as a new record anyway, so it is not one that waits
    // for its close: with next 12, an open list of 3 12 15 keeps only 3.
    std::erase_if(c.open, [&](std::int64_t p) { return p >= c.next; });
    return c;
}

bool WritePublishCursor(const std::string& path, const PublishCursor& c) {
    const std::string temp = path + ".new";
    std::ostringstream text;
    text << CursorHeader << "\nnext " << c.next << "\nstart " << c.lastStartTime << "\nopen";
    for (const std::int64_t p : c.open) text << ' ' << p;
    text << "\n";
    const std::string bytes = text.str();
    // Never through a link planted at the temporary's name.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    // The bytes are synced before the rename, or a crash could leave the final name on an
    // incomplete file. A short write counts as a failure and leaves the old cursor in place.
    const bool written =
        ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) && ::fsync(fd) == 0;
    ::close(fd);
    if (!written || std::rename(temp.c_str(), path.c_str()) != 0) return false;
    // The rename is a change to the folder, so the folder is synced too; a bare file name has no
    // parent and means the current one.
    const std::string folder = std::filesystem::path(path).parent_path().string();
    return SyncPath(folder.empty() ? "." : folder, O_RDONLY | O_DIRECTORY);
}

PublishCursor CursorForLog(const PublishCursor& c, const std::string& logPath) {
    if (c.next == 0) return {};
    LogFile file(logPath, LogFile::Mode::Read);
    EventRecord last{};
    // With next 12, position 11 must exist and have begun at lastStartTime.
    if (!file.IsOpen() || file.RecordCount() < c.next || file.Read(c.next - 1, &last, 1) != 1 ||
        last.startTime != c.lastStartTime)
        return {};
    return c;
}

}  // namespace kestal

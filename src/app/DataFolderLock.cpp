#include "app/DataFolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

namespace kestal {

namespace {

int OpenLockFile(const std::string& path) {
    // O_NONBLOCK: a FIFO planted at the name must not hold the start-up.
    constexpr int Common = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | Common, 0644);
    // Another user's console made it: read-only is enough to take part in the lock.
    if (fd < 0 && (errno == EACCES || errno == EROFS)) fd = ::open(path.c_str(), O_RDONLY | Common);
    return fd;
}

// The process id the holder wrote into the lock file; 0 when there is none to read.
long HolderPid(int fd) {
    char text[32] = {};
    const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    if (n <= 0) return 0;
    long pid = 0;
    const auto [end, error] = std::from_chars(text, text + n, pid);
    return error == std::errc() && pid > 0 && (end == text + n || *end == '\n') ? pid : 0;
}

}  // namespace

DataFolderLock::DataFolderLock(const std::string& folder) {
    const std::string path = folder + "/" + FileName;
    const auto cannotLock = [&](const char* why) {
        return "The data folder " + folder + " cannot be locked against a second console (" + path + ": " +
               why + ").";
    };
    fd_ = OpenLockFile(path);
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        refusal_ = cannotLock(fd_ < 0 ? std::strerror(errno) : "not a regular file");
        return;
    }
    int r;
    do {
        r = ::flock(fd_, LOCK_EX | LOCK_NB);
    } while (r != 0 && errno == EINTR);
    if (r != 0) {
        if (errno == EWOULDBLOCK) {
            const long pid = HolderPid(fd_);
            refusal_ = "The data folder " + folder + " is in use by another console" +
                       (pid > 0 ? " (process " + std::to_string(pid) + ")" : std::string()) +
                       ": this one ends.";
        } else {
            refusal_ = cannotLock(std::strerror(errno));
        }
        return;
    }
    // Ours now: tell a later console who holds it. Only into a file of our own with no other
    // name: one another user planted (or linked to a file of theirs) is not written.
    if (st.st_uid != ::geteuid() || st.st_nlink != 1) return;
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd_, 0) == 0) {
        [[maybe_unused]] const ssize_t n = ::pwrite(fd_, pid.data(), pid.size(), 0);
    }
}

DataFolderLock::~DataFolderLock() {
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace kestal

#include "settings/FileReplace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "settings/RegularFile.h"
#include "settings/WriteTarget.h"

namespace kestal {

namespace {

struct Fd {
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
};

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

std::string FileNameOf(const std::string& path) {
    return path.substr(path.find_last_of('/') + 1);  // npos + 1 is 0
}

}  // namespace

TextFileRead ReadTextFile(const std::string& path, std::size_t limit, std::string* text, bool* cut,
                          std::string* reason) {
    text->clear();
    *cut = false;
    Fd file(OpenRegularFile(path, O_RDONLY));
    if (file.fd < 0) {
        const int error = errno;
        if (error == ENOENT) return TextFileRead::Missing;
        if (reason) *reason = error == EINVAL ? "not a regular file" : std::strerror(error);
        return TextFileRead::Unreadable;
    }
    char buffer[16 * 1024];
    for (;;) {
        const ssize_t n = ::read(file.fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            if (reason) *reason = std::strerror(errno);
            return TextFileRead::Unreadable;
        }
        if (n == 0) return TextFileRead::Loaded;
        const std::size_t room = limit - text->size();
        text->append(buffer, std::min(static_cast<std::size_t>(n), room));
        if (static_cast<std::size_t>(n) > room) {
            *cut = true;
            return TextFileRead::Loaded;
        }
    }
}

bool ReplaceFileContents(const std::string& path, std::string_view bytes, std::string* error) {
    std::string ignored;
    std::string& why = error ? *error : ignored;
    why.clear();
    const WriteTarget resolved = ResolveWriteTarget(path);
    if (!resolved.refusal.empty()) {
        why = resolved.refusal;
        return false;
    }
    const std::string& target = resolved.path;
    if (IsPresentButNotRegular(target)) {
        why = target + " is not a regular file";
        return false;
    }
    struct stat old {};
    const bool hadOld = ::lstat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);

    // Named as the settings' temporaries are, so that the start removes one a crash left.
    std::string temp = FolderOf(target) + "/." + FileNameOf(target) + ".kestal-save-XXXXXX";
    Fd file(::mkostemp(temp.data(), O_CLOEXEC));
    if (file.fd < 0) {
        why = FolderOf(target) + ": " + std::strerror(errno);
        return false;
    }
    const bool owned = !hadOld || (old.st_uid == ::geteuid() && old.st_gid == ::getegid()) ||
                       ::fchown(file.fd, old.st_uid, old.st_gid) == 0;
    ::fchmod(file.fd, hadOld ? (old.st_mode & 07777) : 0600);
    if (owned && WriteAll(file.fd, bytes) && ::fsync(file.fd) == 0 &&
        ::rename(temp.c_str(), target.c_str()) == 0) {
        Fd dir(::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (dir.fd >= 0) ::fsync(dir.fd);
        return true;
    }
    why = target + ": " + (owned ? std::strerror(errno) : "its owner cannot be kept");
    ::unlink(temp.c_str());
    return false;
}

}  // namespace kestal

/*
 * Reads small files up to a limit and replaces files whole. A replacement resolves the target,
 * writes a temporary in the same folder, syncs it and renames it over the target, so that a reader
 * opening the path finds either the old content or the new. ReplaceThroughTemporary does these
 * steps with whatever writer it is given; ReplaceFileContents supplies the bytes and turns the
 * outcome into a reason.
 */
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

// Owns a descriptor and closes it on every return path. Copying is barred because two owners would
// close it twice.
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
        // write may take only part of the bytes; the loop goes on with the rest.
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
        // OpenRegularFile reports EINVAL for a FIFO, a device or a folder.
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
        // A cut shows only when a read brings more than fits: with limit 10, a file of 10 bytes
        // ends at the next read's 0 and is not cut, while one of 11 is.
        const std::size_t room = limit - text->size();
        text->append(buffer, std::min(static_cast<std::size_t>(n), room));
        if (static_cast<std::size_t>(n) > room) {
            *cut = true;
            return TextFileRead::Loaded;
        }
    }
}

std::string ReplaceTempStem(const std::string& fileName) {
    return "." + fileName + ".kestal-save-";
}

ReplaceResult ReplaceThroughTemporary(const std::string& target, const struct stat* old,
                                      const std::function<bool(int fd)>& write) {
    const std::string folder = FolderOf(target);
    std::string temp = folder + "/" + ReplaceTempStem(FileNameOf(target)) + "XXXXXX";
    // mkostemp writes the chosen name into temp, which the later unlink and rename use. The
    // temporary sits in the target's folder because rename cannot cross file systems.
    Fd file(::mkostemp(temp.data(), O_CLOEXEC));
    if (file.fd < 0) return {Replaced::NoTemporary, errno};
    // The owner is set before the mode, since a change of owner may clear the set-user and
    // set-group bits.
    const bool owned = !old || (old->st_uid == ::geteuid() && old->st_gid == ::getegid()) ||
                       ::fchown(file.fd, old->st_uid, old->st_gid) == 0;
    if (!owned) {
        ::unlink(temp.c_str());
        return {Replaced::OwnerNotKept, 0};
    }
    ::fchmod(file.fd, old ? (old->st_mode & 07777) : 0600);
    ReplaceResult result;
    // Synced before the rename, so that after a crash the target's name does not lead to content
    // that never reached the disk.
    if (!write(file.fd) || ::fsync(file.fd) != 0)
        result = {Replaced::NotWritten, errno};
    else if (::rename(temp.c_str(), target.c_str()) != 0)
        result = {Replaced::NotRenamed, errno};
    // errno is already saved in result, before unlink can change it.
    if (result.outcome != Replaced::Done) {
        ::unlink(temp.c_str());
        return result;
    }
    // Make the rename itself durable.
    Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // The new file is in place by now, so a failure here does not change the result.
    if (dir.fd >= 0) ::fsync(dir.fd);
    return result;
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
    const ReplaceResult result =
        ReplaceThroughTemporary(target, hadOld ? &old : nullptr, [&](int fd) { return WriteAll(fd, bytes); });
    switch (result.outcome) {
        case Replaced::Done:
            return true;
        case Replaced::NoTemporary:
            why = FolderOf(target) + ": " + std::strerror(result.error);
            break;
        case Replaced::OwnerNotKept:
            why = target + ": its owner cannot be kept";
            break;
        case Replaced::NotWritten:
        case Replaced::NotRenamed:
            why = target + ": " + std::strerror(result.error);
            break;
    }
    return false;
}

}  // namespace kestal

/*
 * Finds the file a write would land in by walking symbolic links one hop at a time, checking who
 * owns each link before following it. The end of the chain is then judged by its own owner or its
 * folder's. OpenWriteTarget turns a refusal into an errno, and otherwise opens the resolved path.
 */
#include "settings/WriteTarget.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "settings/RegularFile.h"

namespace kestal {

namespace {

// A longer chain leaves the walk on a link, which O_NOFOLLOW keeps from being followed at the
// open.
constexpr int MaxLinkHops = 40;  // as the kernel allows

// Compares with the effective user; a failed stat counts as not ours.
bool OwnedByUs(const std::string& path, bool followLink) {
    struct stat st {};
    const int r = followLink ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
    return r == 0 && st.st_uid == ::geteuid();
}

bool Exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

std::string FolderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

WriteTarget ResolveWriteTarget(const std::string& path) {
    std::string at = path;
    bool linked = false;
    for (int hops = 0; hops < MaxLinkHops; ++hops) {
        struct stat st {};
        if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
        std::string link(PATH_MAX, '\0');
        const ssize_t n = ::readlink(at.c_str(), link.data(), link.size());
        if (n <= 0) break;
        link.resize(static_cast<std::size_t>(n));
        // A relative link starts at its own folder: /a/x pointing to y gives /a/y.
        const std::string next = link.front() == '/' ? link : FolderOf(at) + "/" + link;
        if (st.st_uid != ::geteuid()) return {next, at + " is a symbolic link of another user to " + next};
        at = next;
        linked = true;
    }
    if (!linked) return {at, {}};
    const bool exists = Exists(at);
    // A target that does not exist yet has no owner, so its folder decides.
    if (!(exists && OwnedByUs(at, false)) && !OwnedByUs(FolderOf(at), true))
        return {at, path + " is a symbolic link to " + at +
                        (exists ? ", a file of another user" : ", in a folder of another user")};
    return {at, {}};
}

int OpenWriteTarget(const std::string& path, int flags) {
    const WriteTarget target = ResolveWriteTarget(path);
    if (!target.refusal.empty()) {
        errno = EPERM;
        return -1;
    }
    return OpenRegularFile(target.path, flags | O_NOFOLLOW, 0600);
}

}  // namespace kestal

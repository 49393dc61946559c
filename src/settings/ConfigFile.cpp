#include "settings/ConfigFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string_view>

#include "settings/FileReplace.h"
#include "settings/RegularFile.h"
#include "settings/SharedSettings.h"
#include "settings/WriteTarget.h"

namespace kestal {

namespace {

// Bytes beyond the block that a save still carries into its new file; past this the block is
// written in place instead.
constexpr off_t MaxCarriedTail = 1 << 20;

// Closes a descriptor on every path out.
struct Fd {
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
};

bool WriteAll(int fd, const void* data, std::size_t size) {
    auto* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

ssize_t ReadUpTo(int fd, void* data, std::size_t size) {
    auto* p = static_cast<char*>(data);
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, p + got, size - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(got);
}

bool WriteAllAt(int fd, const void* data, std::size_t size, off_t at) {
    auto* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, p, size, at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        at += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Appends count bytes of `from` starting at offset to `to`, a piece at a time.
bool CopyRange(int from, off_t offset, off_t count, int to) {
    char buffer[64 * 1024];
    while (count > 0) {
        const ssize_t n =
            ::pread(from, buffer, static_cast<std::size_t>(std::min<off_t>(count, sizeof buffer)), offset);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n == 0;  // the file got shorter meanwhile: what there was is copied
        if (!WriteAll(to, buffer, static_cast<std::size_t>(n))) return false;
        offset += n;
        count -= n;
    }
    return true;
}

std::string FileNameOf(const std::string& path) {
    return path.substr(path.find_last_of('/') + 1);  // npos + 1 is 0
}

// name is a temporary of stem's file: stem followed by the six characters mkstemp makes.
bool IsTempName(std::string_view name, std::string_view stem) {
    if (name.size() != stem.size() + 6 || !name.starts_with(stem)) return false;
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(stem.size()), name.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

bool OutOfSpace(int error) {
    return error == ENOSPC || error == EDQUOT;
}

enum class NewFile { Done, Failed, NotPossible };

// The new image (and the old file's tail) in a new file renamed over target. NotPossible: the
// block is to go in place instead.
NewFile ReplaceWithNewFile(const std::string& target, const SettingsBlock& image, int oldFd,
                           const struct stat* oldStat, off_t tailBytes, std::string& why) {
    const ReplaceResult result = ReplaceThroughTemporary(target, oldStat, [&](int fd) {
        return WriteAll(fd, &image, sizeof image) && CopyRange(oldFd, sizeof image, tailBytes, fd);
    });
    switch (result.outcome) {
        case Replaced::Done:
            return NewFile::Done;
        case Replaced::NoTemporary:   // a folder we may not create in, or no inode left
        case Replaced::OwnerNotKept:  // an owner we cannot give to a new file
            return NewFile::NotPossible;
        case Replaced::NotWritten:
            // A full disk has no room for a second copy, but an old file's own blocks take the image.
            if (OutOfSpace(result.error) && oldStat && oldStat->st_size >= static_cast<off_t>(sizeof image))
                return NewFile::NotPossible;
            break;
        case Replaced::NotRenamed:
            break;
    }
    why = target + ": " + std::strerror(result.error);
    return NewFile::Failed;
}

template <class T>
void ClampField(T& field, int low, int high) {
    field = static_cast<T>(std::clamp<int>(field, low, high));
}

}  // namespace

void ClampLoadedSettings(SettingsBlock& s) {
    // The five timing bytes of the service dialogs (identOnDelay ... logOffDelay) keep any value
    // a dialog can store, 0..255: their users count and compare without overflow at any byte.
    ClampField(s.moduleCount, 1, MaxModules);
    ClampField(s.scanPeriodMin, 1, 30);
    ClampField(s.meterRange, 0, 2);
    ClampField(s.adaptationLength, 1, 100);
    ClampField(s.identSensitivity, 1, 32);
    ClampField(s.logSortColumn, 0, LogColumnCount - 1);
    ClampField(s.logSortDescending, 0, 1);
    ClampField(s.spectrumView, 0, 1);
    ClampField(s.spectrumGain, 0, 1);
    ClampField(s.sentAlarmModule, 0, MaxModules - 1);
    // Thresholds are level bytes frozen at the switch to Detecting; 0 turns the tests off.
    for (int m = 0; m < MaxModules; ++m) {
        ClampField(s.thresholdDc[m], 0, 255);
        ClampField(s.thresholdAc[m], 0, 255);
    }
    // The span divides the spectrum's frequency axis: only the powers of two 1..128 are meaningful.
    const int span = SharedSettings(s).spectrumSpan().load();
    if (span == 0 || span > 128 || (span & (span - 1)) != 0) SharedSettings(s).spectrumSpan().store(128);
    const int mode = SharedSettings(s).modeFlags().load();
    if (mode != ModeDetecting && mode != ModeAdaptation && mode != ModeClearAdaptation)
        SharedSettings(s).modeFlags().store(ModeAdaptation);
    for (auto& name : s.moduleName) name[sizeof name - 1] = '\0';
}

bool ReadSettingsImage(const void* data, std::size_t size, SettingsBlock& s) {
    if (size < 4) return false;
    SettingsBlock scratch;
    CopySettings(scratch, s);  // bytes a short image lacks keep their current values
    std::memcpy(&scratch, data, std::min(size, sizeof scratch));
    if (scratch.magic != SettingsMagic) return false;
    ClampLoadedSettings(scratch);
    CopySettings(s, scratch);
    return true;
}

SettingsRead ReadSettings(const std::string& path, SettingsBlock& s, std::string* reason) {
    Fd file(OpenRegularFile(path, O_RDONLY));
    if (file.fd < 0) {
        const int error = errno;
        if (error == ENOENT) return SettingsRead::Missing;
        if (reason) *reason = error == EINVAL ? "not a regular file" : std::strerror(error);
        return SettingsRead::Unreadable;
    }
    SettingsBlock image;
    const ssize_t got = ReadUpTo(file.fd, &image, sizeof image);
    if (got < 0) {
        if (reason) *reason = std::strerror(errno);
        return SettingsRead::Unreadable;
    }
    return ReadSettingsImage(&image, static_cast<std::size_t>(got), s) ? SettingsRead::Loaded
                                                                       : SettingsRead::Rejected;
}

bool ReadSettingsFile(const std::string& path, SettingsBlock& s) {
    return ReadSettings(path, s) == SettingsRead::Loaded;
}

bool WriteSettingsFile(const std::string& path, SettingsBlock& s,
                       const std::function<void(SettingsBlock&)>& refreshWindowRects, std::string* error) {
    std::string ignored;
    std::string& why = error ? *error : ignored;
    why.clear();
    if (refreshWindowRects) refreshWindowRects(s);

    SettingsBlock image;
    CopySettings(image, s);

    // Through a symbolic link to the file it names, so that the link stays and its target is fresh.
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
    Fd old(OpenRegularFile(target, O_RDONLY | O_NOFOLLOW));
    struct stat oldStat {};
    const bool hadOld = old.fd >= 0 && ::fstat(old.fd, &oldStat) == 0;
    const off_t tailBytes =
        hadOld ? std::max<off_t>(0, oldStat.st_size - static_cast<off_t>(sizeof image)) : 0;

    // A tail too long to copy every few minutes is left where it is; so is a file that no new
    // file can replace (ReplaceWithNewFile says when).
    if (tailBytes <= MaxCarriedTail) {
        switch (ReplaceWithNewFile(target, image, old.fd, hadOld ? &oldStat : nullptr, tailBytes, why)) {
            case NewFile::Done:
                return true;
            case NewFile::Failed:
                return false;
            case NewFile::NotPossible:
                break;
        }
    }

    // In place: the first bytes overwritten, the rest of the file left as it is.
    Fd file(OpenRegularFile(target, O_WRONLY | O_CREAT | O_NOFOLLOW, 0600));
    if (file.fd < 0 || !WriteAllAt(file.fd, &image, sizeof image, 0) || ::fsync(file.fd) != 0) {
        why = target + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

std::vector<std::string> RemoveStaleSettingsTemps(const std::string& path) {
    std::vector<std::string> removed;
    const WriteTarget resolved = ResolveWriteTarget(path);
    if (!resolved.refusal.empty()) return removed;  // no save of ours ever went there
    const std::string folder = FolderOf(resolved.path);
    const std::string stem = ReplaceTempStem(FileNameOf(resolved.path));
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return removed;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (!IsTempName(name, stem)) continue;
        const std::string full = (folder == "/" ? "" : folder) + "/" + std::string(name);
        struct stat st {};
        if (::lstat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
            ::unlink(full.c_str()) == 0)
            removed.push_back(full);
    }
    ::closedir(dir);
    return removed;
}

std::string SettingsFileName(const std::string& chosenPath) {
    if (chosenPath.size() >= 3 && chosenPath.compare(chosenPath.size() - 3, 3, "cfg") == 0) return chosenPath;
    return chosenPath + ".cfg";
}

bool AutoSaveTick(std::int32_t& autoSaveTicks) {
    ++autoSaveTicks;
    if (autoSaveTicks <= 400) return false;
    autoSaveTicks = 10;
    return true;
}

}  // namespace kestal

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

#include "settings/RegularFile.h"

#include "settings/SharedSettings.h"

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

std::string DirectoryOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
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

// The file a chain of symbolic links at path ends in (path itself when it is none).
std::string LinkTarget(std::string path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        std::string link(PATH_MAX, '\0');
        const ssize_t n = ::readlink(path.c_str(), link.data(), link.size());
        if (n <= 0) return path;
        link.resize(static_cast<std::size_t>(n));
        path = link.front() == '/' ? link : DirectoryOf(path) + "/" + link;
    }
    return path;
}

// name is stem followed by the six characters mkstemp makes.
bool IsTempName(std::string_view name, std::string_view stem) {
    if (name.size() != stem.size() + 6 || !name.starts_with(stem)) return false;
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(stem.size()), name.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

template <class T>
void ClampField(T& field, int low, int high) {
    field = static_cast<T>(std::clamp<int>(field, low, high));
}

}  // namespace

void ClampLoadedSettings(SettingsBlock& s) {
    ClampField(s.moduleCount, 1, MaxModules);
    ClampField(s.scanPeriodMin, 1, 30);
    ClampField(s.meterRange, 0, 2);
    ClampField(s.adaptationLength, 1, 100);
    ClampField(s.identSensitivity, 1, 32);
    ClampField(s.levelAlarmHits, 1, 32);
    ClampField(s.levelAlarmWindow, 1, 32);
    ClampField(s.identOnDelay, 1, 30);
    ClampField(s.identOffDelay, 1, 30);
    ClampField(s.logOffDelay, 1, 255);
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

bool ReadSettingsFile(const std::string& path, SettingsBlock& s) {
    Fd file(OpenRegularFile(path, O_RDONLY));
    if (file.fd < 0) return false;
    SettingsBlock image;
    const ssize_t got = ReadUpTo(file.fd, &image, sizeof image);
    return got >= 0 && ReadSettingsImage(&image, static_cast<std::size_t>(got), s);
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
    const std::string target = LinkTarget(path);
    if (IsPresentButNotRegular(target)) {
        why = target + " is not a regular file";
        return false;
    }
    Fd old(OpenRegularFile(target, O_RDONLY));
    struct stat oldStat {};
    const bool hadOld = old.fd >= 0 && ::fstat(old.fd, &oldStat) == 0;
    const off_t tailBytes =
        hadOld ? std::max<off_t>(0, oldStat.st_size - static_cast<off_t>(sizeof image)) : 0;

    // A tail too long to copy every few minutes is left where it is; so is a file whose owner
    // we could not give to a new one, and a file in a folder we may not create in.
    if (tailBytes <= MaxCarriedTail) {
        std::string temp = target + ".XXXXXX";
        Fd file(::mkostemp(temp.data(), O_CLOEXEC));
        if (file.fd >= 0) {
            const bool owned = !hadOld || ((oldStat.st_uid == ::geteuid() && oldStat.st_gid == ::getegid()) ||
                                           ::fchown(file.fd, oldStat.st_uid, oldStat.st_gid) == 0);
            if (owned) {
                ::fchmod(file.fd, hadOld ? (oldStat.st_mode & 07777) : 0644);
                const bool written = WriteAll(file.fd, &image, sizeof image) &&
                                     CopyRange(old.fd, sizeof image, tailBytes, file.fd) &&
                                     ::fsync(file.fd) == 0;
                if (written && ::rename(temp.c_str(), target.c_str()) == 0) {
                    // Make the rename itself durable.
                    Fd dir(::open(DirectoryOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
                    if (dir.fd >= 0) ::fsync(dir.fd);
                    return true;
                }
                why = target + ": " + std::strerror(errno);
                ::unlink(temp.c_str());
                return false;
            }
            ::unlink(temp.c_str());
        }
    }

    // In place: the first bytes overwritten, the rest of the file left as it is.
    Fd file(OpenRegularFile(target, O_WRONLY | O_CREAT));
    if (file.fd < 0 || !WriteAllAt(file.fd, &image, sizeof image, 0) || ::fsync(file.fd) != 0) {
        why = target + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

void RemoveStaleSettingsTemps(const std::string& path) {
    const std::string target = LinkTarget(path);
    const std::string folder = DirectoryOf(target);
    const std::string stem = target.substr(target.find_last_of('/') + 1) + ".";
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (!IsTempName(name, stem)) continue;
        const std::string full = folder + "/" + std::string(name);
        struct stat st {};
        if (::lstat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid())
            ::unlink(full.c_str());
    }
    ::closedir(dir);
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

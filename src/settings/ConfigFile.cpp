#include "settings/ConfigFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "settings/SharedSettings.h"

namespace kestal {

namespace {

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
    // The span divides the spectrum's frequency axis: only the powers of two 1..128 are meaningful.
    const int span = SharedSettings(s).spectrumSpan().load();
    if (span == 0 || span > 128 || (span & (span - 1)) != 0) SharedSettings(s).spectrumSpan().store(128);
    const int mode = SharedSettings(s).modeFlags().load();
    if (mode != ModeDetecting && mode != ModeAdaptation && mode != ModeClearAdaptation)
        SharedSettings(s).modeFlags().store(ModeAdaptation);
    for (auto& name : s.moduleName) name[sizeof name - 1] = '\0';
}

bool ReadSettingsFile(const std::string& path, SettingsBlock& s) {
    Fd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.fd < 0) return false;

    SettingsBlock scratch;
    CopySettings(scratch, s);  // bytes a short file lacks keep their current values
    const ssize_t got = ReadUpTo(file.fd, &scratch, sizeof scratch);
    if (got < 4) return false;
    if (scratch.magic != SettingsMagic) return false;

    ClampLoadedSettings(scratch);
    CopySettings(s, scratch);
    return true;
}

bool WriteSettingsFile(const std::string& path, SettingsBlock& s,
                       const std::function<void(SettingsBlock&)>& refreshWindowRects) {
    if (refreshWindowRects) refreshWindowRects(s);

    SettingsBlock image;
    CopySettings(image, s);

    // What an old, longer file holds past the block goes along into the new one.
    std::vector<char> tail;
    {
        Fd old(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        struct stat st {};
        if (old.fd >= 0 && ::fstat(old.fd, &st) == 0 && st.st_size > static_cast<off_t>(sizeof image)) {
            tail.resize(static_cast<std::size_t>(st.st_size) - sizeof image);
            if (::pread(old.fd, tail.data(), tail.size(), sizeof image) != static_cast<ssize_t>(tail.size()))
                tail.clear();
        }
    }

    std::string temp = path + ".XXXXXX";
    Fd file(::mkostemp(temp.data(), O_CLOEXEC));
    if (file.fd < 0) return false;
    ::fchmod(file.fd, 0644);
    const bool written = WriteAll(file.fd, &image, sizeof image) &&
                         (tail.empty() || WriteAll(file.fd, tail.data(), tail.size())) &&
                         ::fsync(file.fd) == 0;
    if (!written || ::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    // Make the rename itself durable.
    Fd dir(::open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.fd >= 0) ::fsync(dir.fd);
    return true;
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

/*
 * Loads the driver library at run time, looks up its functions as untyped pointers and calls them
 * through wrappers that first test the pointer. The constructor does the loading; a failure is
 * reported but does not stop construction, so the object then exists with functions absent.
 * Missing reports an absent function at once on the constructing thread, and from other threads
 * leaves a bit that ShowWorkerMessages later turns into a box. Read is built on GetStatus and the
 * clock's sleep.
 */
#include "link/CFTDI.h"

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>

#include "kestal/d2xx.h"

namespace kestal {

// The wrappers pass std::uint32_t pointers where the driver expects DWORD and return its FT_STATUS
// as Status, so the sizes must agree.
static_assert(sizeof(CFTDI::Status) == sizeof(FT_STATUS) && sizeof(std::uint32_t) == sizeof(DWORD));

namespace {

constexpr std::uint32_t ReadPollMs = 20;
constexpr const char* LibraryName = "libkestal-d2xx.so";

std::string ExecutablePath() {
    std::error_code error;
    const auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : path.string();
}

}  // namespace

std::vector<std::string> DriverLibraryCandidates(const char* kestalD2xx, const std::string& executablePath) {
    // A set variable replaces the built-in places, so a wrong value does not fall back to the
    // library beside the program. An empty value counts as unset.
    if (kestalD2xx && *kestalD2xx) return {kestalD2xx};
    if (executablePath.empty()) return {};
    const std::filesystem::path dir = std::filesystem::path(executablePath).parent_path();
    return {(dir / LibraryName).string(), (dir / ".." / "lib" / "kestal" / LibraryName).string()};
}

std::vector<std::string> ProgramDriverLibraryCandidates() {
    return DriverLibraryCandidates(std::getenv("KESTAL_D2XX"), ExecutablePath());
}

CFTDI::CFTDI(LinkPort& host, LinkClock& clock) : CFTDI(host, ProgramDriverLibraryCandidates(), clock) {}

CFTDI::CFTDI(LinkPort& host, const std::vector<std::string>& libraryCandidates, LinkClock& clock)
    : host_(host), clock_(clock) {
    Load(libraryCandidates);
    LinkState.Closed();
}

void CFTDI::Load(const std::vector<std::string>& libraryCandidates) {
    std::string why;  // each candidate tried and why it did not load
    for (const std::string& candidate : libraryCandidates) {
        // RTLD_NOW makes a library with unresolved symbols fail here, where the next candidate can
        // still be tried, and not at a later call.
        library = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (library) break;
        const char* error = dlerror();
        why += (why.empty() ? "" : "; ") + (error ? std::string(error) : candidate + ": not loaded");
    }
    if (!library) {
        host_.ShowMessage("Error: Can't Load ftd2xx.dll");
        host_.ShowMessage("The driver library was not loaded: " +
                          (why.empty() ? std::string("no path to try (KESTAL_D2XX is unset and this "
                                                     "program's own path is unknown)")
                                       : why));
        return;
    }
    struct Lookup {
        const char* name;
        EntryPoint* entry;
    };
    // At the first name not found, it and every name after it stay absent.
    const Lookup order[] = {
        {"FT_Open", &open_},      {"FT_OpenEx", &openEx_},
        {"FT_Close", &close_},    {"FT_Write", &write_},
        {"FT_Read", &read_},      {"FT_GetStatus", &getStatus_},
        {"FT_EE_Read", &eeRead_}, {"FT_EE_Program", &eeProgram_},
        {"FT_Purge", &purge_},
    };
    for (const Lookup& l : order) {
        void* symbol = dlsym(library, l.name);
        // Loaded() stays true on this path. With FT_Write missing, for example, OpenEx and Close
        // work, while Write, Read, GetStatus and Purge find null pointers.
        if (!symbol) {
            host_.ShowMessage(std::string("Error: Can't Find ") + l.name);
            return;
        }
        *l.entry = reinterpret_cast<EntryPoint>(symbol);
    }
}

namespace {

// Indexed by Wrapper, so the texts must keep the order of that enum.
constexpr const char* NotValidMessages[] = {
    "FT_OpenEx is not valid!",    "FT_Close is not valid!", "FT_Write is not valid!",
    "FT_GetStatus is not valid!", "FT_Purge is not valid!", "FT_Read is not valid!",
};

template <class Fn>
Fn As(void (*entry)()) {
    return reinterpret_cast<Fn>(entry);
}

}  // namespace

CFTDI::Status CFTDI::Missing(Wrapper wrapper) {
    // Other threads only set a bit, so repeated misses before the next ShowWorkerMessages merge
    // into one.
    if (std::this_thread::get_id() == windowThread_)
        ShowNotValid(wrapper);
    else
        workerMessages_.fetch_or(1u << wrapper);
    return NotFound;
}

void CFTDI::ShowNotValid(Wrapper wrapper) {
    const LinkClock::TimePoint now = clock_.Now();
    std::optional<LinkClock::TimePoint>& shown = notValidShown_[wrapper];
    // Within the interval the message is dropped, not postponed, and the stored time stays that of
    // the last box; otherwise steady misses would silence it for good.
    if (shown && now - *shown < NotValidInterval) return;
    shown = now;
    host_.ShowMessage(NotValidMessages[wrapper]);
}

void CFTDI::ShowWorkerMessages() {
    // The exchange takes and clears the bits in one step, so a bit set meanwhile waits for the
    // next call.
    const std::uint32_t pending = workerMessages_.exchange(0);
    for (unsigned w = 0; w < WrapperCount; ++w)
        if (pending & (1u << w)) ShowNotValid(static_cast<Wrapper>(w));
}

CFTDI::Status CFTDI::OpenEx(const char* argument, std::uint32_t flags) {
    if (!openEx_) return Missing(WOpenEx);
    return As<FT_OpenEx_Func>(openEx_)(const_cast<char*>(argument), flags, &handle);
}

CFTDI::Status CFTDI::OpenByDescription(const char* description) {
    LinkState.Closed();
    const Status status = OpenEx(description, FT_OPEN_BY_DESCRIPTION);
    if (status == FT_OK) LinkState.Opened();
    return status;
}

CFTDI::Status CFTDI::Close() {
    if (!close_) return Missing(WClose);
    return As<FT_Close_Func>(close_)(handle);
}

CFTDI::Status CFTDI::Write(const void* buffer, std::uint32_t count, std::uint32_t* written) {
    if (!write_) return Missing(WWrite);
    return As<FT_Write_Func>(write_)(handle, const_cast<void*>(buffer), count, written);
}

CFTDI::Status CFTDI::GetStatus(std::uint32_t* rxCount, std::uint32_t* txCount, std::uint32_t* events) {
    if (!getStatus_) return Missing(WGetStatus);
    return As<FT_GetStatus_Func>(getStatus_)(handle, rxCount, txCount, events);
}

CFTDI::Status CFTDI::Purge() {
    if (!purge_) return Missing(WPurge);
    return As<FT_Purge_Func>(purge_)(handle, FT_PURGE_RX | FT_PURGE_TX);
}

int CFTDI::Read(void* buffer, std::uint32_t count, std::uint32_t& received, const LinkHandOver* stopFlag,
                std::uint32_t timeoutMs) {
    received = 0;
    if (!read_) {
        Missing(WRead);
        return 1;  // with nothing received: a short read to the caller
    }
    // The time limit is counted in whole polls: 500 ms gives 25, and less than 20 ms gives none,
    // so Read returns 0 without looking at the queue.
    const std::uint32_t polls = timeoutMs / ReadPollMs;
    for (std::uint32_t poll = 0; poll < polls; ++poll) {
        std::uint32_t rxCount = 0, txCount = 0, events = 0;
        // The driver is asked to read only once count bytes are queued. A failed GetStatus counts
        // as not enough yet and is tried again at the next poll.
        if (GetStatus(&rxCount, &txCount, &events) == FT_OK && rxCount >= count) {
            DWORD got = 0;
            As<FT_Read_Func>(read_)(handle, buffer, count, &got);
            received = got;
            return 1;
        }
        clock_.Sleep(std::chrono::milliseconds(ReadPollMs));
        // Tested after the queue, so data already waiting at the first poll is read even when a
        // stop has been requested.
        if (stopFlag && stopFlag->Is(LinkStopping)) return 0;
    }
    return 0;
}

}  // namespace kestal

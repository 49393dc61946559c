// The link to the base station through the D2XX driver library, loaded at run time. Each
// wrapper checks that the driver function was found; the read polls the receive queue so that
// a stop request is noticed within one poll. It also carries LinkState, the hand-over of the
// driver between the window thread and the polling worker.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "link/LinkClock.h"
#include "link/LinkPort.h"
#include "link/LinkState.h"

namespace kestal {

inline constexpr const char* StationDescription = "USB <-> Serial";

// Where the driver library is looked for, in order: the path or name in KESTAL_D2XX when it is
// set, otherwise libkestal-d2xx.so beside the executable, then in ../lib/kestal/ from there.
// Never the working directory or the loader's search path unless KESTAL_D2XX names a bare name.
std::vector<std::string> DriverLibraryCandidates(const char* kestalD2xx, const std::string& executablePath);
// The candidates for this program, from KESTAL_D2XX and its own path.
std::vector<std::string> ProgramDriverLibraryCandidates();

class CFTDI {
  public:
    using Status = std::uint32_t;          // the driver's status; 0 is success
    static constexpr Status NotFound = 1;  // what a wrapper returns when its function is absent

    // Loads the library from DriverLibraryCandidates(KESTAL_D2XX, this program).
    explicit CFTDI(LinkPort& host, LinkClock& clock = SystemLinkClock());
    // Loads the first candidate that loads; none loading is the load failure.
    CFTDI(LinkPort& host, const std::vector<std::string>& libraryCandidates,
          LinkClock& clock = SystemLinkClock());
    // The device is not closed and the library is not unloaded: the worker closes the device.
    virtual ~CFTDI() = default;
    CFTDI(const CFTDI&) = delete;
    CFTDI& operator=(const CFTDI&) = delete;

    LinkHandOver LinkState;

    Status OpenEx(const char* argument, std::uint32_t flags);
    // LinkState 0, then 1 once the device with this description is open.
    Status OpenByDescription(const char* description);
    Status Close();
    Status Write(const void* buffer, std::uint32_t count, std::uint32_t* written);
    Status GetStatus(std::uint32_t* rxCount, std::uint32_t* txCount, std::uint32_t* events);
    Status Purge();  // receive and transmit buffers
    // All or nothing: 1 when the count was read (received = bytes read), 0 after timeoutMs / 20
    // polls of the receive queue, or one poll after *stopFlag became 3 (received = 0).
    int Read(void* buffer, std::uint32_t count, std::uint32_t& received, const LinkHandOver* stopFlag,
             std::uint32_t timeoutMs);

    // Window thread: the messages of absent functions that the worker ran into since the last
    // call, one box per function (a box cannot be shown from the worker).
    void ShowWorkerMessages();

    bool Loaded() const { return library != nullptr; }
    LinkClock& Clock() { return clock_; }

  private:
    using EntryPoint = void (*)();
    enum Wrapper : unsigned { WOpenEx, WClose, WWrite, WGetStatus, WPurge, WRead, WrapperCount };

    void Load(const std::vector<std::string>& libraryCandidates);
    Status Missing(Wrapper wrapper);
    void ShowNotValid(Wrapper wrapper);  // window thread

    EntryPoint read_ = nullptr;
    EntryPoint write_ = nullptr;
    EntryPoint close_ = nullptr;
    EntryPoint purge_ = nullptr;
    void* library = nullptr;
    void* handle = nullptr;
    EntryPoint open_ = nullptr;  // looked up, never called
    EntryPoint openEx_ = nullptr;
    EntryPoint getStatus_ = nullptr;
    EntryPoint eeRead_ = nullptr;     // looked up, never called
    EntryPoint eeProgram_ = nullptr;  // looked up, never called

    LinkPort& host_;
    LinkClock& clock_;
    // An absent function is named at its first use, then at most once a minute: a missing
    // library must not fill the journal twice a second for as long as the recorder runs.
    static constexpr std::chrono::minutes NotValidInterval{1};
    std::optional<LinkClock::TimePoint> notValidShown_[WrapperCount];
    const std::thread::id windowThread_ = std::this_thread::get_id();
    std::atomic<std::uint32_t> workerMessages_{0};  // one bit per Wrapper
};

}  // namespace kestal

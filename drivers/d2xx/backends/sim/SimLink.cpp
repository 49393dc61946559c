// The `sim` backend: the simulated base station inside the library, driven by the driver calls
// themselves on the monotonic clock, so answers arrive after the answer delay as from a real one.
// The station stays powered between opens, as a real one does while the console reconnects.
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

#include "sim/BaseStation.h"
#include "src/Backends.h"
#include "src/BufferedLink.h"
#include "text/TerminalText.h"

namespace kestal::d2xx {

namespace {

sim::Millis Now() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The one simulated station of this process.
struct SharedStation {
    std::mutex lock;
    std::unique_ptr<sim::BaseStation> station;
    std::string scenarioFile;  // what the station plays; empty for the built-in demonstration
    bool open = false;
    std::string failedFile;  // a scenario that did not load is not read again
    std::string lastError;
};

SharedStation& Shared() {
    static SharedStation shared;
    return shared;
}

class SimLink final : public BufferedLink {
  public:
    explicit SimLink(SharedStation& shared)
        : shared_(shared), disconnects_(shared.station->Disconnects(Now())) {}

    ~SimLink() override {
        std::lock_guard guard(shared_.lock);
        shared_.station->DropLink();
        shared_.open = false;
    }

  private:
    // A disconnect that began while we were open has broken this link for good.
    bool Alive(sim::BaseStation& station, sim::Millis now) {
        return !station.LinkDown(now) && station.Disconnects(now) == disconnects_;
    }

    bool Fill(ByteQueue& queue) override {
        std::lock_guard guard(shared_.lock);
        sim::BaseStation& station = *shared_.station;
        const sim::Millis now = Now();
        if (!Alive(station, now)) return false;
        const auto due = station.Output(now);
        station.Consume(queue.Push(due.data(), due.size()));
        return true;
    }

    void Wait(std::chrono::milliseconds limit) override {
        sim::Millis wake;
        {
            std::lock_guard guard(shared_.lock);
            wake = shared_.station->NextWake(Now());
        }
        const auto until = std::min<sim::Millis>(wake - Now(), limit.count());
        if (until > 0) std::this_thread::sleep_for(std::chrono::milliseconds(until));
    }

    bool Send(const std::uint8_t* data, std::size_t count, std::size_t& sent) override {
        std::lock_guard guard(shared_.lock);
        sim::BaseStation& station = *shared_.station;
        const sim::Millis now = Now();
        if (!Alive(station, now)) return false;
        station.Receive({data, count}, now);
        sent = count;
        return true;
    }

    SharedStation& shared_;
    unsigned disconnects_;
};

bool Wanted(const DeviceQuery& query) {
    if (query.by == DeviceQuery::By::Index) return query.index == 0;
    return query.by == DeviceQuery::By::Description && query.text == StationDescription;
}

// Builds the station for `scenarioFile` unless it already plays it; false (and one message on
// standard error) when the scenario does not load. Each scenario is read once: the opens that
// follow, on the console's window thread, neither read it again nor wait for it.
bool Prepare(SharedStation& shared, const std::string& scenarioFile) {
    if (shared.station && shared.scenarioFile == scenarioFile) return true;
    if (!shared.failedFile.empty() && shared.failedFile == scenarioFile) return false;
    const sim::ScenarioResult loaded =
        scenarioFile.empty() ? sim::ParseScenario(sim::DemoScenarioText()) : sim::LoadScenario(scenarioFile);
    if (!loaded.ok) {
        const std::string error = "kestal-d2xx: scenario " + scenarioFile + ": " + loaded.error;
        if (error != shared.lastError) std::fprintf(stderr, "%s\n", TerminalText(error).c_str());
        shared.lastError = error;
        shared.failedFile = scenarioFile;
        return false;
    }
    shared.failedFile.clear();
    shared.lastError.clear();
    shared.station = std::make_unique<sim::BaseStation>(loaded.scenario);
    shared.scenarioFile = scenarioFile;
    return true;
}

}  // namespace

FT_STATUS OpenSimLink(const std::string& argument, const DeviceQuery& query, std::unique_ptr<Link>& link) {
    if (!Wanted(query)) return FT_DEVICE_NOT_FOUND;
    SharedStation& shared = Shared();
    std::lock_guard guard(shared.lock);
    if (shared.open) return FT_DEVICE_NOT_OPENED;  // in use
    if (!Prepare(shared, argument)) return FT_DEVICE_NOT_FOUND;
    if (shared.station->LinkDown(Now())) return FT_DEVICE_NOT_FOUND;  // unplugged
    shared.station->DropLink();
    link = std::make_unique<SimLink>(shared);
    shared.open = true;
    return FT_OK;
}

}  // namespace kestal::d2xx

// Publishing on the loopback, against a mosquitto of its own: the latency from an event reaching
// protocol.dat to its arrival at a subscriber (median and p99), the rate at which one post
// replays a long backlog, and one broker with 100 simulated posts and the office keeping up.
// A program of its own that prints its figures, not a Google Benchmark: each figure is one
// measured run of seconds.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

#include "e2e/Broker.h"
#include "publish/PublishedJson.h"
#include "publish/Publisher.h"
#include "publish/Topics.h"
#include "settings/FactorySettings.h"

namespace {

using namespace kestal;
using namespace std::chrono;
using Clock = steady_clock;

// The module runs through 0 to 31 and starts again (i = 33 gives module 1), while the start time
// grows by one per record, so the records of a run differ from each other.
EventRecord Record(int i, std::int64_t duration) {
    EventRecord r{};
    r.module = static_cast<std::uint8_t>(i % 32);
    r.alarmKinds[DetectorDc] = 1;
    r.startTime = 1'700'000'000 + i;
    r.duration = duration;
    r.levelDc = 60;
    return r;
}

// Writes the struct's own bytes, so the file grows by exactly sizeof r. The stream is a temporary
// that closes at the end of the statement: the record has left its buffer when this returns.
void Append(const std::string& path, const EventRecord& r) {
    std::ofstream(path, std::ios::binary | std::ios::app).write(reinterpret_cast<const char*>(&r), sizeof r);
}

MqttEndpoint Loopback(int port) {
    MqttEndpoint e;
    e.host = "127.0.0.1";
    e.port = port;
    return e;
}

double Percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

void Latency(const std::filesystem::path& dir, int port, const SettingsBlock& settings) {
    const std::string log = (dir / "latency.dat").string();
    // The log has to begin empty: the wait below expects the record appended in round i to be
    // number i + 1.
    std::filesystem::remove(log);
    Publisher publisher({Loopback(port), "bench", log, (dir / "latency.cursor").string()}, settings);
    publisher.SetHealth(Json::object(), true);
    publisher.Start();
    e2e::Subscriber office(Loopback(port), {AllEventsFilter()});
    while (!office.Connected() || !publisher.Status().reached) std::this_thread::sleep_for(10ms);
    std::this_thread::sleep_for(300ms);
    constexpr int Events = 200;
    std::vector<double> ms;
    for (int i = 0; i < Events; ++i) {
        // The clock starts before the append, so a sample also covers opening, writing and closing
        // the file.
        const auto start = Clock::now();
        Append(log, Record(i, 0));
        // Records are numbered from 1 in the messages and from 0 here. The next event is not
        // written until this one has arrived, so a sample holds no queueing behind earlier events.
        const auto got = office.WaitFor(
            [i](const e2e::Received& m) {
                const auto e = ReadEventMessage(m.payload);
                return e && e->record == i + 1;
            },
            10s);
        // One event that fails to arrive within 10 s ends this measurement without percentiles;
        // main still goes on to the next one.
        if (!got) {
            std::printf("latency: event %d did not arrive\n", i + 1);
            return;
        }
        ms.push_back(duration<double, std::milli>(Clock::now() - start).count());
        std::this_thread::sleep_for(20ms);
    }
    std::printf("latency, record in protocol.dat -> subscriber: median %.1f ms, p99 %.1f ms (%d events)\n",
                Percentile(ms, 0.5), Percentile(ms, 0.99), Events);
}

void Backlog(const std::filesystem::path& dir, int port, const SettingsBlock& settings) {
    constexpr int Records = 200'000;
    const std::string log = (dir / "backlog.dat").string();
    {
        // The inner block releases the records and closes the file before the publisher exists, so
        // the timed part finds the whole backlog on disk.
        std::vector<EventRecord> records;
        for (int i = 0; i < Records; ++i) records.push_back(Record(i, 5));
        std::ofstream(log, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(records.data()), Records * sizeof(EventRecord));
    }
    Publisher publisher({Loopback(port), "backlog", log, (dir / "backlog.cursor").string()}, settings);
    publisher.SetHealth(Json::object(), true);
    // Started before Start(), so the time taken to connect is part of the replay figure.
    const auto start = Clock::now();
    // The wait asks for reached as well as for nothing behind, so a zero seen before the broker is
    // reached cannot end the run. Polling every 5 ms can add about that much to the result.
    publisher.Start();
    while (publisher.Status().behind != 0 || !publisher.Status().reached) std::this_thread::sleep_for(5ms);
    const double seconds = duration<double>(Clock::now() - start).count();
    std::printf("backlog replay: %d records acknowledged in %.2f s, %.0f records/s\n", Records, seconds,
                Records / seconds);
}

// This thread drives all the posts in turn, and a second thread runs the office's session. Send
// and arrival times are both measured from epoch on one steady clock, so they can be subtracted
// directly.
void ManyPosts(int port, const SettingsBlock& settings) {
    constexpr int Posts = 100, EventsPerPost = 200;
    constexpr auto Gap = 20ms;  // each post: 50 messages/s, 5000/s in all
    std::atomic<int> received{0};
    std::vector<double> delays;
    std::mutex delaysMutex;
    MqttSession::Handlers handlers;
    // The handlers have to exist before the session they are passed to, so the connected handler
    // reaches it through this pointer, which is set before Connect is called.
    MqttSession* office = nullptr;
    handlers.connected = [&](int code, std::string_view) {
        if (code == 0) office->Subscribe(AllEventsFilter());
    };
    const auto epoch = Clock::now();
    handlers.message = [&](std::string_view, std::string_view payload, bool) {
        const auto e = ReadEventMessage(payload);
        if (!e) return;
        // The comment carries when the message was sent, in microseconds since the run began.
        const double sent = std::stod(e->object["comment"].get<std::string>());
        // Both times are in microseconds and the stored delay in milliseconds: sent at 1500 and
        // arrived at 4000 gives 2.5.
        const double now = duration<double, std::micro>(Clock::now() - epoch).count();
        // delays is filled on the office thread and read by this function at the end, hence the
        // lock. received is atomic because the draining loop polls it without the lock.
        std::lock_guard lock(delaysMutex);
        delays.push_back((now - sent) / 1000.0);
        ++received;
    };
    MqttSession officeSession(Loopback(port), handlers);
    office = &officeSession;
    officeSession.Connect();
    std::atomic<bool> stop{false};
    std::thread officeThread([&] {
        while (!stop && officeSession.Loop(10)) {
        }
    });
    std::this_thread::sleep_for(500ms);

    std::vector<std::unique_ptr<MqttSession>> posts;
    for (int p = 0; p < Posts; ++p) {
        MqttEndpoint e = Loopback(port);
        // Each post needs an id of its own: an MQTT broker closes the existing connection when
        // another client connects with the same id.
        e.clientId = "bench-post-" + std::to_string(p);
        posts.push_back(std::make_unique<MqttSession>(e, MqttSession::Handlers{}));
        posts.back()->Connect();
    }
    // The posts have no threads, so their sessions are moved on by calls to Loop from here. These
    // rounds come before the clock starts, which keeps connection work out of the sending rate.
    for (int round = 0; round < 100; ++round)
        for (auto& p : posts) p->Loop(0);
    const auto start = Clock::now();
    for (int i = 0; i < EventsPerPost; ++i) {
        for (int p = 0; p < Posts; ++p) {
            Json o = EventMessage("post" + std::to_string(p), i + 1, Record(i, 5), settings);
            // Stamped for each message after the event is built, so the delay covers serialising
            // and publishing but not building it.
            o["comment"] = std::to_string(duration<double, std::micro>(Clock::now() - epoch).count());
            posts[p]->Publish(EventTopic("post" + std::to_string(p), 1), o.dump(), false);
            posts[p]->Loop(0);
        }
        // Sleeps to a fixed point on the clock, not for a fixed time: a round that took 15 ms is
        // followed by 5 ms of sleep, and a late round is made up by the next ones. 200 rounds thus
        // end near 4 s, which gives 20,000 messages at 5000/s.
        std::this_thread::sleep_until(start + Gap * (i + 1));
    }
    const auto sentBy = Clock::now();
    // Gives messages still under way about 2 s to arrive, and stops early once all 20,000 are in.
    // sentBy was taken before this, so the wait does not lower the printed rate.
    for (int round = 0; round < 200 && received < Posts * EventsPerPost; ++round) {
        for (auto& p : posts) p->Loop(0);
        std::this_thread::sleep_for(10ms);
    }
    // The office thread uses locals of this function, so it must be joined before they go out of
    // scope.
    stop = true;
    officeThread.join();
    const double seconds = duration<double>(sentBy - start).count();
    std::lock_guard lock(delaysMutex);
    std::printf(
        "%d posts, %d messages in %.1f s (%.0f/s): the office received %d, delay median %.1f ms, p99 %.1f "
        "ms\n",
        Posts, Posts * EventsPerPost, seconds, Posts * EventsPerPost / seconds, received.load(),
        delays.empty() ? 0.0 : Percentile(delays, 0.5), delays.empty() ? 0.0 : Percentile(delays, 0.99));
}

}  // namespace

int main() {
    if (!e2e::BrokerInstalled()) {
        std::printf("mosquitto is not installed\n");
        return 1;
    }
    // The process id in the name keeps two runs at the same time out of each other's files.
    const auto dir =
        std::filesystem::temp_directory_path() / ("kestal-publish-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    e2e::Broker broker(dir);
    if (!broker.Start()) {
        std::printf("the broker did not start\n");
        return 1;
    }
    SettingsBlock settings{};
    FactorySettings(settings, 768, [] {});
    Latency(dir, broker.Port(), settings);
    Backlog(dir, broker.Port(), settings);
    ManyPosts(broker.Port(), settings);
    // The broker was given this directory, so it is stopped before the directory is removed.
    broker.Stop();
    std::filesystem::remove_all(dir);
    return 0;
}

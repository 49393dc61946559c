// The post's publisher: follows protocol.dat from the cursor in the data folder and publishes
// each event when it opens and when it closes (QoS 1), the post's health and its recent events,
// both retained. The
// cursor moves only over what the broker acknowledged, so a broker away for hours, a restart
// or a SIGKILL costs repeats, never a loss.
//
// It runs on a thread of its own and holds at most MaxInFlight messages: the console's
// threads only hand it a copy of the settings and the health, under a lock, and read its state.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "log/EventJson.h"
#include "log/LogFollow.h"
#include "publish/MqttSession.h"
#include "publish/PublishCursor.h"
#include "publish/PublishTarget.h"
#include "publish/RecentEvents.h"
#include "settings/SettingsBlock.h"

namespace kestal {

struct PublisherConfig {
    MqttEndpoint endpoint;
    std::string post;
    std::string logPath;     // protocol.dat
    std::string cursorPath;  // publish.cursor beside it
};

// What the console shows of the publishing.
struct PublishStatus {
    bool reached = false;     // connected and accepted
    std::int64_t behind = 0;  // records of the log not yet acknowledged
    std::string problem;      // why the broker is not reached; empty while it is or while trying

    bool operator==(const PublishStatus&) const = default;
};

class Publisher {
  public:
    static constexpr std::size_t MaxInFlight = 100;
    static constexpr int FirstRetrySeconds = 1, LastRetrySeconds = 60;
    static constexpr int HealthPeriodSeconds = 60;
    static constexpr int RecentEveryMs = 1000;  // the recent events at most once a second

    Publisher(PublisherConfig config, const SettingsBlock& settings);
    ~Publisher();  // stops, leaving the post offline
    Publisher(const Publisher&) = delete;
    Publisher& operator=(const Publisher&) = delete;

    void Start();
    void Stop();

    // Window thread: the settings the rows are made with (module names), and the link's health
    // (changed: at once; otherwise it goes out once a minute).
    void SetSettings(const SettingsBlock& settings);
    void SetHealth(const Json& link, bool changed);
    PublishStatus Status() const;

  private:
    enum class Effect { Record, Close, Restart };
    struct Sent {
        int mid = -1;  // -1: nothing to wait for
        bool acknowledged = false;
        Effect effect = Effect::Record;
        std::int64_t position = 0;
        std::int64_t startTime = 0;
        bool open = false;
    };

    void Run();
    void Connect();
    void Rewind();
    void PublishChanges();
    void PublishHealth();
    void SeedRecent();
    void PublishRecent();
    void Commit();
    void SaveCursor(bool now);
    void WaitBeforeRetry();
    void SetStatus(bool reached, const std::string& problem);

    PublisherConfig config_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::mutex wakeMutex_;
    std::condition_variable wake_;

    // Handed over by the window thread.
    mutable std::mutex mutex_;
    SettingsBlock settingsIn_{};
    bool settingsNew_ = false;
    Json healthIn_;
    bool healthNew_ = false;
    PublishStatus status_;

    // The publisher's thread only.
    SettingsBlock settings_{};
    Json health_;
    std::unique_ptr<MqttSession> session_;
    LogFollower follower_;
    std::uint32_t restartsSeen_ = 0;
    std::deque<Sent> inFlight_;
    PublishCursor committed_;
    PublishCursor saved_;
    std::int64_t savedAtMs_ = 0;
    std::int64_t healthAtMs_ = 0;
    bool healthDue_ = true;
    RecentEvents recent_;
    std::int64_t recentAtMs_ = 0;
    bool recentDue_ = true;
    int goodbyeMid_ = -1;
    bool offlineAcknowledged_ = false;
    int retrySeconds_ = FirstRetrySeconds;
};

}  // namespace kestal

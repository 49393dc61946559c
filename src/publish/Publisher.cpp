/*
 * Carries log records to the broker on one thread and remembers how far the broker confirmed them.
 * Each round of Run takes over what other threads handed in, makes a session if there is none,
 * lets it handle traffic, then publishes changes, health and recent events and saves the cursor.
 * Messages wait in inFlight_ in the order sent; acknowledgements mark them, and Commit moves
 * committed_ over the confirmed front. When a session is lost, Rewind takes the follower back to
 * committed_, so whatever was unconfirmed is sent again.
 */
#include "publish/Publisher.h"

#include <algorithm>
#include <chrono>
#include <ctime>

#include "log/LogFile.h"
#include "publish/PublishedJson.h"
#include "publish/Topics.h"

namespace kestal {

namespace {

constexpr int LoopMs = 20;
constexpr std::int64_t PollEveryMs = 50;   // the log, while it has nothing new
constexpr std::int64_t SaveEveryMs = 200;  // the cursor, while acknowledgements come in
constexpr std::int64_t GoodbyeMs = 1000;   // for the broker to take "offline" at a stop

// Waits and periods are measured on the steady clock, so that setting the system time neither
// stalls nor hurries them; only the times inside messages come from std::time.
std::int64_t SteadyMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::string Payload(const Json& object) {
    std::string line = JsonLine(object);
    line.pop_back();  // one message, no line end
    return line;
}

}  // namespace

Publisher::Publisher(PublisherConfig config, const SettingsBlock& settings)
    : config_(std::move(config)),
      settingsIn_(settings),
      settings_(settings),
      follower_(config_.logPath, LogFilter{}, 0, 0) {  // the full list: every record
    // A broker ends the older of two connections that share a client id, so two posts of one name
    // would keep putting each other off.
    if (config_.endpoint.clientId.empty()) config_.endpoint.clientId = "kestal-" + config_.post;
}

Publisher::~Publisher() {
    // The thread works on the members, so it has to be joined before they are destroyed.
    Stop();
}

void Publisher::Start() {
    if (thread_.joinable()) return;
    stop_ = false;
    thread_ = std::thread([this] { Run(); });
}

void Publisher::Stop() {
    if (!thread_.joinable()) return;
    {
        // The flag is set under the mutex that WaitBeforeRetry holds while testing it; otherwise
        // the notification could fall between its test and its sleep, and the stop would wait out
        // the retry time.
        std::lock_guard lock(wakeMutex_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void Publisher::SetSettings(const SettingsBlock& settings) {
    std::lock_guard lock(mutex_);
    settingsIn_ = settings;
    settingsNew_ = true;
}

void Publisher::SetHealth(const Json& link, bool changed) {
    std::lock_guard lock(mutex_);
    healthIn_ = link;
    // A pending change stays pending: an unchanged sample that arrives before the thread looks
    // must not cancel it.
    healthNew_ = healthNew_ || changed;
}

PublishStatus Publisher::Status() const {
    std::lock_guard lock(mutex_);
    return status_;
}

void Publisher::SetStatus(bool reached, const std::string& problem) {
    std::lock_guard lock(mutex_);
    status_.reached = reached;
    status_.problem = problem;
}

void Publisher::Run() {
    const PublishCursor read = ReadPublishCursor(config_.cursorPath);
    committed_ = CursorForLog(read, config_.logPath);
    // This is the cursor as read, not as checked: if CursorForLog fell back to the start, the two
    // differ and the next SaveCursor replaces the outdated file.
    saved_ = read;
    SeedRecent();
    Rewind();
    std::int64_t lastPollMs = 0;
    while (!stop_) {
        {
            std::lock_guard lock(mutex_);
            if (settingsNew_) settings_ = settingsIn_;
            settingsNew_ = false;
            health_ = healthIn_;
            if (healthNew_) healthDue_ = true;
            healthNew_ = false;
            status_.behind = std::max<std::int64_t>(0, RecordCountBySize(config_.logPath) - committed_.next);
        }
        if (!session_) {
            Connect();
            if (!session_) {
                WaitBeforeRetry();
                continue;
            }
        }
        if (!session_->Loop(LoopMs)) {
            // The session goes first, so that none of its callbacks can touch the list that Rewind
            // empties.
            session_.reset();
            Rewind();
            SaveCursor(true);
            WaitBeforeRetry();
            continue;
        }
        if (session_->Connected()) {
            const std::int64_t now = SteadyMs();
            // While messages are in flight the log is polled in every round, which refills the
            // window as acknowledgements free places; when idle, polling drops to the slower
            // period.
            if (!inFlight_.empty() || now - lastPollMs >= PollEveryMs) {
                lastPollMs = now;
                PublishChanges();
            }
            PublishHealth();
            PublishRecent();
        }
        SaveCursor(false);
    }
    if (session_ && session_->Connected()) {
        // An orderly stop says so itself: the broker drops the will at a clean disconnect.
        goodbyeMid_ =
            session_->Publish(HealthTopic(config_.post), Payload(OfflineHealth(config_.post)), true);
        const std::int64_t until = SteadyMs() + GoodbyeMs;
        // Event acknowledgements that arrive during this wait still pass through Commit, and the
        // SaveCursor below keeps them. A failed publish gives -1 and skips the wait.
        while (goodbyeMid_ >= 0 && !offlineAcknowledged_ && SteadyMs() < until && session_->Loop(LoopMs)) {
        }
        session_->Disconnect();
    }
    session_.reset();
    SaveCursor(true);
}

void Publisher::Connect() {
    MqttSession::Handlers handlers;
    handlers.connected = [this](int code, std::string_view text) {
        if (code == 0) {
            retrySeconds_ = FirstRetrySeconds;
            // Both go out anew on each accepted connection: after a lost one the broker may have
            // put the will's "offline" in place of the retained health.
            healthDue_ = recentDue_ = true;
            SetStatus(true, {});
        } else {
            SetStatus(false, std::string(text));
        }
    };
    handlers.disconnected = [this](std::string_view text) {
        SetStatus(false, std::string(text) + " (" + config_.endpoint.host + ":" +
                             std::to_string(config_.endpoint.port) + ")");
    };
    handlers.acknowledged = [this](int mid) {
        if (mid == goodbyeMid_) offlineAcknowledged_ = true;
        // Health and recent messages are not listed here, so their ids match no entry and leave
        // the cursor alone.
        for (Sent& s : inFlight_)
            if (s.mid == mid) {
                s.acknowledged = true;
                break;
            }
        Commit();
    };
    // The will is handed over before connecting, because MQTT carries it in the connect request.
    session_ = std::make_unique<MqttSession>(
        config_.endpoint, std::move(handlers),
        MqttWill{HealthTopic(config_.post), Payload(OfflineHealth(config_.post))});
    if (const std::string error = session_->Connect(); !error.empty()) {
        SetStatus(false, error);
        session_.reset();
    }
}

// Must run whenever the follower may be ahead of committed_. Taking the restart count afresh keeps
// PublishChanges from taking the resume itself for a replaced log.
void Publisher::Rewind() {
    inFlight_.clear();
    follower_.Resume(committed_.next, committed_.open);
    restartsSeen_ = follower_.Restarts();
}

void Publisher::PublishChanges() {
    while (inFlight_.size() < MaxInFlight) {
        const std::vector<LogChange> changes = follower_.Poll(MaxInFlight - inFlight_.size());
        if (follower_.Restarts() != restartsSeen_) {
            // The log was deleted or replaced: what follows numbers from its start again.
            restartsSeen_ = follower_.Restarts();
            // The restart queues behind the old log's messages as an entry already acknowledged.
            // Commit thus resets the cursor only after those are confirmed, and before any record
            // of the new log counts.
            inFlight_.push_back({-1, true, Effect::Restart, 0, 0, false});
            recent_.Clear();
        }
        if (changes.empty()) break;
        for (const LogChange& change : changes) {
            const EventRecord& r = change.record;
            const Json message = EventMessage(config_.post, change.position + 1, r, settings_);
            std::string payload = Payload(message);
            const int mid = session_->Publish(EventTopic(config_.post, r.module + 1), payload, false);
            if (mid < 0) {
                session_->Disconnect();  // the next loop finds it gone and rewinds
                return;
            }
            recent_.Add(message, std::move(payload));
            // Only a record sent while its duration is 0 is marked open; a close refers back to a
            // position whose record was sent earlier.
            inFlight_.push_back({mid, false, change.closed ? Effect::Close : Effect::Record, change.position,
                                 r.startTime, !change.closed && r.duration == 0});
        }
    }
    Commit();
}

void Publisher::PublishHealth() {
    const std::int64_t now = SteadyMs();
    if (!health_.is_object()) return;  // the link's first sample is still to come
    if (!healthDue_ && now - healthAtMs_ < HealthPeriodSeconds * 1000) return;
    std::int64_t behind = 0;
    {
        std::lock_guard lock(mutex_);
        behind = status_.behind;
    }
    const Json health =
        OnlineHealth(config_.post, health_, behind, static_cast<std::int64_t>(std::time(nullptr)));
    // A failed publish leaves the due flag and the time as they were, so the next round tries
    // again.
    if (session_->Publish(HealthTopic(config_.post), Payload(health), true) < 0) return;
    healthDue_ = false;
    healthAtMs_ = now;
}

void Publisher::SeedRecent() {
    // What was published before this start: the log's last records before the cursor.
    const std::int64_t last = committed_.next;
    // With next at 0 the range is empty and nothing is seeded. Otherwise it ends at position next
    // - 1, whose record number is next.
    const std::int64_t first =
        std::max<std::int64_t>(0, last - static_cast<std::int64_t>(RecentEvents::MaxEvents));
    std::vector<EventRecord> records(static_cast<std::size_t>(last - first));
    const LogFile log(config_.logPath, LogFile::Mode::Read);
    const std::int64_t n = log.IsOpen() ? log.Read(first, records.data(), last - first) : 0;
    for (std::int64_t i = 0; i < n; ++i) {
        const Json message =
            EventMessage(config_.post, first + i + 1, records[static_cast<std::size_t>(i)], settings_);
        recent_.Add(message, Payload(message));
    }
}

void Publisher::PublishRecent() {
    const std::int64_t now = SteadyMs();
    // A new connection sends the list at once, even unchanged; after that it takes both a change
    // and the elapsed interval.
    if (!recentDue_ && (!recent_.Changed() || now - recentAtMs_ < RecentEveryMs)) return;
    const std::string message = recent_.Message(config_.post, static_cast<std::int64_t>(std::time(nullptr)));
    if (session_->Publish(RecentTopic(config_.post), message, true) < 0) return;
    recentDue_ = false;
    recentAtMs_ = now;
}

// Only the front is taken off, so next never passes an unconfirmed record. With positions 10 and
// 11 in flight, an acknowledgement for 11 alone moves nothing; once 10 is confirmed both go and
// next becomes 12. A close leaves next alone and only removes its position from open.
void Publisher::Commit() {
    while (!inFlight_.empty() && inFlight_.front().acknowledged) {
        const Sent& s = inFlight_.front();
        switch (s.effect) {
            case Effect::Record:
                committed_.next = s.position + 1;
                committed_.lastStartTime = s.startTime;
                if (s.open) committed_.open.push_back(s.position);
                break;
            case Effect::Close:
                std::erase(committed_.open, s.position);
                break;
            case Effect::Restart:
                committed_ = {};
                break;
        }
        inFlight_.pop_front();
    }
}

void Publisher::SaveCursor(bool now) {
    if (committed_ == saved_) return;
    const std::int64_t at = SteadyMs();
    if (!now && at - savedAtMs_ < SaveEveryMs) return;
    if (WritePublishCursor(config_.cursorPath, committed_)) saved_ = committed_;
    // The time is noted even when the write failed, so a full disk is not tried in every round;
    // saved_ stays different, which brings the next attempt.
    savedAtMs_ = at;
}

void Publisher::WaitBeforeRetry() {
    std::unique_lock lock(wakeMutex_);
    // The waits run 1, 2, 4, 8, 16, 32 and then 60 seconds, until an accepted connection sets them
    // back to 1. A stop ends the wait early.
    wake_.wait_for(lock, std::chrono::seconds(retrySeconds_), [this] { return stop_.load(); });
    retrySeconds_ = std::min(retrySeconds_ * 2, LastRetrySeconds);
}

}  // namespace kestal

// The desktop notification of new alarms: which events it tells of, and how often. Off unless
// chosen; at most one notification per interval, the alarms of a quiet interval gathered into
// the next one, so a burst of events never floods the desktop and none goes untold.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "log/EventRecord.h"
#include "settings/SettingsBlock.h"

namespace kestal {

// The switch is the additions' "notify"; the interval is fixed.
struct NotificationChoice {
    bool enabled = false;
    std::chrono::milliseconds minInterval{10'000};
};

struct AlarmNotice {
    std::string summary;       // "Kestal: new alarm", "Kestal: 3 new alarms"
    std::string body;          // one line per alarm, text (no markup: <, > and & escaped)
    std::vector<int> modules;  // the panels a click brings forward, first one first
};

// What an event's notice says of it: "Module 3 Hall: detector level".
std::string AlarmNoticeLine(const EventRecord& record, const SettingsBlock& settings);

class AlarmNotices {
  public:
    static constexpr std::size_t MaxLines = 5;  // then "and N more"

    explicit AlarmNotices(NotificationChoice choice) : choice_(choice) {}

    // An event opened (steady milliseconds): the notice to send now, if the interval allows.
    std::optional<AlarmNotice> EventOpened(const EventRecord& record, const SettingsBlock& settings,
                                           std::int64_t nowMs);
    // Timer 2: what was gathered, once the interval since the last notice is over.
    std::optional<AlarmNotice> Tick(std::int64_t nowMs);

  private:
    std::optional<AlarmNotice> Send(std::int64_t nowMs);

    NotificationChoice choice_;
    bool sentOnce_ = false;
    std::int64_t lastSentMs_ = 0;
    std::vector<std::string> lines_;
    std::vector<int> modules_;
    std::size_t gathered_ = 0;
};

}  // namespace kestal

// kestal-log --subscribe: every post's events from an MQTT broker, each once, in the tool's
// table, CSV or JSON lines with the post in front, filtered as a log file's would be.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <unordered_set>

#include "LogTool.h"
#include "log/LogRows.h"
#include "publish/PublishedJson.h"

namespace kestal::logtool {

// Lets each message through once: an event is (post, record, startTime), and its opening and
// its close are two messages. Remembers the last Capacity of them.
class RepeatFilter {
  public:
    static constexpr std::size_t Capacity = 1'000'000;
    bool FirstTime(const ReceivedEvent& e);

  private:
    std::unordered_set<std::string> seen_;
    std::deque<std::string> order_;
};

// The record's fields the filters look at, as far as the message carries them.
EventRecord RecordOf(const ReceivedEvent& e);
// The list's row of the event as the post's console showed it (its names, its values).
LogRow RowOf(const ReceivedEvent& e, const SettingsBlock& settings);

std::string SubscribedCsvHeader();
std::string SubscribedLine(const ReceivedEvent& e, Output output, const SettingsBlock& settings);
// A post's health message as a line; empty when the payload is none.
std::string SubscribedHealthLine(std::string_view payload, Output output);

int RunSubscribe(const Options& options, RunContext& context, const WindowQuery& query,
                 const SettingsBlock& settings);

}  // namespace kestal::logtool

// kestal-log's work on the engine's own query, rows and report: the filter a log window would
// hold for the options, and the run that reads the log and writes what the options ask.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>

#include "LogToolOptions.h"
#include "log/EventRecord.h"
#include "settings/SettingsBlock.h"

namespace kestal::logtool {

// What a log window holds for these options: its filter, its pickers' times (a bound not given
// is where the window's picker starts: now, and one day before), its minimum-length edit as
// typed, and the conditions no window has (kinds, open only).
struct WindowQuery {
    LogFilter filter{};
    std::int64_t from = 0, to = 0;
    std::string minLengthText;
    std::uint32_t kinds = 0;
    bool openOnly = false;
    std::string error;  // a filter the window would refuse

    bool Extra(const EventRecord& r) const;
};

WindowQuery BuildWindowQuery(const Options& options, std::int64_t now);

// Exit statuses.
constexpr int Done = 0, FileError = 1, UsageError = 2;

struct RunContext {
    std::ostream& out;
    std::ostream& err;
    std::int64_t now;
    int outFd = -1;  // the descriptor behind out, when there is one: never the log itself
    // With --follow: asked before each poll; false ends the run.
    std::function<bool()> keepFollowing = [] { return false; };
    std::function<void()> waitForPoll = [] {};
};

int Run(const Options& options, RunContext& context);

}  // namespace kestal::logtool

// kestal-log's command line: the log window's filters as options, the form of the output, and
// the files to read.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kestal::logtool {

enum class Output { Table, Csv, Json, Html };

struct Options {
    Output output = Output::Table;
    std::string htmlPath;  // "-": standard output
    std::string logPath = "protocol.dat";
    std::optional<std::string> settingsPath;
    bool follow = false;
    bool all = false;                         // the report without the window's limit
    std::optional<std::int64_t> picture;      // --picture N: record N's picture (from 1)
    std::optional<std::string> picturesPath;  // --pictures FILE; otherwise the one beside the log
    bool help = false;
    bool version = false;

    // --subscribe: the events of every post from an MQTT broker instead of a log file.
    std::string subscribe;  // mqtt[s]://HOST[:PORT]
    std::string caFile, user, passwordFile;
    bool health = false;  // the posts' health lines too

    // The filters; any of them selects "that matches the following conditions", none the full list.
    std::optional<std::int64_t> from, to;  // seconds since 1970 UTC
    std::optional<std::string> minLength;  // as typed, as the window's edit holds it
    std::optional<std::string> frequency;  // "A-B" MHz
    std::optional<std::string> modules;    // the window's module list: 1,3,6-9
    std::optional<std::string> types;      // gsm,dect,bluetooth,wlan
    std::uint32_t kinds = 0;               // one bit per alarm kind; 0: any kind
    bool openOnly = false;

    bool AnyFilter() const {
        return from || to || minLength || frequency || modules || types || kinds || openOnly;
    }
};

struct ParsedOptions {
    Options options;
    std::string error;  // empty when the command line is good
};

ParsedOptions ParseOptions(std::span<const std::string> args);

// A moment as the operator writes it, in local time: "2026-12-18 14:02[:11]" (or with "T"),
// "2026-12-18", the log window's "18-12-2026 14:02", or "@SECONDS" since 1970.
std::optional<std::int64_t> ParseMoment(std::string_view text);

// The kind names --kind takes, by alarm kind (empty: not offered).
std::optional<int> KindByName(std::string_view name);

std::string UsageText();
std::string VersionText();

}  // namespace kestal::logtool

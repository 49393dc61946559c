#include "LogToolOptions.h"

#include <cstdio>
#include <ctime>

#include "log/EventRecord.h"

namespace kestal::logtool {

namespace {

constexpr struct {
    std::string_view name;
    int kind;
} KindNames[] = {
    {"no-connect", NoConnect}, {"dc", DetectorDc}, {"ac", DetectorAc},   {"dect", Dect}, {"gsm", Gsm},
    {"bluetooth", Bluetooth},  {"wlan", Wlan},     {"scanner", Scanner},
};

std::optional<std::int64_t> LocalMoment(int year, int month, int day, int hour, int minute, int second) {
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0 ||
        minute > 59 || second < 0 || second > 60 || year < 1970 || year > 9999)
        return std::nullopt;
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_isdst = -1;
    const std::time_t seconds = std::mktime(&t);
    if (seconds == static_cast<std::time_t>(-1)) return std::nullopt;
    return static_cast<std::int64_t>(seconds);
}

}  // namespace

std::optional<std::int64_t> ParseMoment(std::string_view text) {
    const std::string s(text);
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0, used = 0;
    const auto whole = [&] { return used == static_cast<int>(s.size()); };
    if (s.size() > 1 && s[0] == '@') {
        long long seconds = 0;
        if (std::sscanf(s.c_str() + 1, "%lld%n", &seconds, &used) == 1 &&
            used + 1 == static_cast<int>(s.size()))
            return seconds;
        return std::nullopt;
    }
    for (const char* pattern : {"%4d-%2d-%2d %2d:%2d:%2d%n", "%4d-%2d-%2dT%2d:%2d:%2d%n"}) {
        used = 0;
        if (std::sscanf(s.c_str(), pattern, &y, &mo, &d, &h, &mi, &sec, &used) == 6 && whole())
            return LocalMoment(y, mo, d, h, mi, sec);
    }
    for (const char* pattern : {"%4d-%2d-%2d %2d:%2d%n", "%4d-%2d-%2dT%2d:%2d%n"}) {
        used = 0;
        if (std::sscanf(s.c_str(), pattern, &y, &mo, &d, &h, &mi, &used) == 5 && whole())
            return LocalMoment(y, mo, d, h, mi, 0);
    }
    used = 0;
    if (std::sscanf(s.c_str(), "%2d-%2d-%4d %2d:%2d%n", &d, &mo, &y, &h, &mi, &used) == 5 && whole() &&
        s.size() == 16)
        return LocalMoment(y, mo, d, h, mi, 0);
    used = 0;
    if (std::sscanf(s.c_str(), "%4d-%2d-%2d%n", &y, &mo, &d, &used) == 3 && whole() && s.size() == 10)
        return LocalMoment(y, mo, d, 0, 0, 0);
    return std::nullopt;
}

std::optional<int> KindByName(std::string_view name) {
    for (const auto& k : KindNames)
        if (k.name == name) return k.kind;
    return std::nullopt;
}

ParsedOptions ParseOptions(std::span<const std::string> args) {
    ParsedOptions parsed;
    Options& o = parsed.options;
    std::optional<std::string> logPath;
    int outputs = 0;
    const auto fail = [&](std::string message) {
        parsed.error = std::move(message);
        return parsed;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const auto value = [&]() -> const std::string* { return i + 1 < args.size() ? &args[++i] : nullptr; };
        const bool takesValue = a == "--from" || a == "--to" || a == "--min-length" || a == "--frequency" ||
                                a == "--modules" || a == "--type" || a == "--kind" || a == "--html" ||
                                a == "--settings";
        const std::string* v = takesValue ? value() : nullptr;
        if (takesValue && !v) return fail(a + " needs a value");
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--csv") {
            o.output = Output::Csv;
            ++outputs;
        } else if (a == "--json") {
            o.output = Output::Json;
            ++outputs;
        } else if (a == "--html") {
            o.output = Output::Html;
            o.htmlPath = *v;
            ++outputs;
        } else if (a == "--settings") {
            o.settingsPath = *v;
        } else if (a == "--follow") {
            o.follow = true;
        } else if (a == "--from" || a == "--to") {
            const auto moment = ParseMoment(*v);
            if (!moment) return fail("not a moment: " + *v + " (e.g. \"2026-12-18 14:02\")");
            (a == "--from" ? o.from : o.to) = *moment;
        } else if (a == "--min-length") {
            o.minLength = *v;
        } else if (a == "--frequency") {
            int low = 0, high = 0, used = 0;
            if (std::sscanf(v->c_str(), "%d-%d%n", &low, &high, &used) != 2 ||
                used != static_cast<int>(v->size()))
                return fail("not a frequency range: " + *v + " (e.g. 900-960)");
            o.frequency = *v;
        } else if (a == "--modules") {
            o.modules = *v;
        } else if (a == "--type") {
            o.types = *v;
        } else if (a == "--kind") {
            std::size_t start = 0;
            while (start <= v->size()) {
                const std::size_t end = std::min(v->find(',', start), v->size());
                const auto kind = KindByName(std::string_view(*v).substr(start, end - start));
                if (!kind) return fail("not an alarm kind: " + v->substr(start, end - start));
                o.kinds |= 1u << *kind;
                start = end + 1;
            }
        } else if (a == "--open") {
            o.openOnly = true;
        } else if (a.size() > 1 && a[0] == '-') {
            return fail("unknown option " + a);
        } else if (logPath) {
            return fail("one log file only: " + *logPath + " and " + a);
        } else {
            logPath = a;
        }
    }
    if (outputs > 1) return fail("--csv, --json and --html exclude each other");
    if (o.follow && o.output == Output::Html) return fail("--follow writes no report: --html without it");
    if (logPath) o.logPath = *logPath;
    return parsed;
}

std::string UsageText() {
    return "Usage: kestal-log [FILTER...] [--csv | --json | --html FILE] [--settings FILE] [--follow]\n"
           "                  [protocol.dat]\n"
           "Shows the events of a kestal event log (default: protocol.dat in the current folder) as a\n"
           "log window lists them, without the console.\n"
           "\n"
           "Filters (any of them: the events that match all; none: the full list):\n"
           "  --from TIME         events that began later than TIME (local time: \"2026-12-18 14:02\",\n"
           "                      \"2026-12-18\", \"18-12-2026 14:02\" or @SECONDS)\n"
           "  --to TIME           events that began no later than TIME; the log is read up to the\n"
           "                      first event that began later\n"
           "  --min-length SEC    events at least SEC seconds long, and the open ones\n"
           "  --frequency A-B     scanning-receiver frequency from A to B MHz\n"
           "  --modules LIST      the modules of LIST, as in a log window: 1,3,6-9\n"
           "  --type TYPES        identified signals: gsm, dect, bluetooth, wlan, separated by \",\"\n"
           "  --kind KINDS        events of any of these kinds: no-connect, dc, ac, scanner, dect, gsm,\n"
           "                      bluetooth, wlan, separated by \",\"\n"
           "  --open              events still open\n"
           "\n"
           "Output (default: an aligned table):\n"
           "  --csv               CSV (RFC 4180) with the list's twelve columns\n"
           "  --json              JSON lines, one object per event, times in ISO 8601\n"
           "  --html FILE         the HTML report a log window's \"Save to file\" writes (\"-\": standard\n"
           "                      output)\n"
           "\n"
           "  --settings FILE     module names, sort order and the report's tables from this settings\n"
           "                      file (current.cfg); otherwise the factory settings\n"
           "  --follow            after the events so far, print each new and each closed event as it\n"
           "                      reaches the log, until interrupted\n"
           "  --help              show this text\n"
           "\n"
           "At most 4000 events are listed, as in a log window.\n"
           "Exit status: 0 done, 1 a file could not be read or written, 2 a wrong command line.\n";
}

}  // namespace kestal::logtool

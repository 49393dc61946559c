#include "LogToolOptions.h"

#include <charconv>
#include <cstdio>
#include <ctime>

#include "log/EventRecord.h"
#include "settings/SettingsBlock.h"

namespace kestal::logtool {

namespace {

constexpr struct {
    std::string_view name;
    int kind;
} KindNames[] = {
    {"no-connect", NoConnect}, {"dc", DetectorDc}, {"ac", DetectorAc},   {"dect", Dect}, {"gsm", Gsm},
    {"bluetooth", Bluetooth},  {"wlan", Wlan},     {"scanner", Scanner},
};

int DaysInMonth(int year, int month) {
    constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

// A date that is not in the calendar (30 February) is refused, not carried into the next month.
std::optional<std::int64_t> LocalMoment(int year, int month, int day, int hour, int minute, int second) {
    if (year < 1970 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) ||
        hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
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

// A module number of digits only, 1 to 32.
std::optional<int> ModuleNumber(std::string_view digits) {
    int n = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    if (digits.empty() || digits.front() == '-' || error != std::errc() ||
        end != digits.data() + digits.size() || n < 1 || n > MaxModules)
        return std::nullopt;
    return n;
}

// Module numbers and upward ranges of them, separated by ",": a list that names no module
// beyond 1 to 32, so that a mistyped list never selects what was not meant.
bool ModuleListOfModules(std::string_view text) {
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(',', start), text.size());
        const std::string_view item = text.substr(start, end - start);
        const std::size_t dash = item.find('-');
        const auto first = ModuleNumber(item.substr(0, dash));
        const auto last = dash == std::string_view::npos ? first : ModuleNumber(item.substr(dash + 1));
        if (!first || !last || *first > *last) return false;
        start = end + 1;
    }
    return true;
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
                                a == "--settings" || a == "--subscribe" || a == "--ca" || a == "--user" ||
                                a == "--password-file" || a == "--picture" || a == "--pictures";
        const std::string* v = takesValue ? value() : nullptr;
        if (takesValue && !v) return fail(a + " needs a value");
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--version") {
            o.version = true;
        } else if (a == "--all") {
            o.all = true;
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
        } else if (a == "--picture") {
            long long n = 0;
            int used = 0;
            if (std::sscanf(v->c_str(), "%lld%n", &n, &used) != 1 || used != static_cast<int>(v->size()) ||
                n < 1)
                return fail("not a record number: " + *v + " (records count from 1)");
            o.picture = n;
        } else if (a == "--pictures") {
            o.picturesPath = *v;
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
            if (!ModuleListOfModules(*v))
                return fail("not a module list: " + *v + " (modules 1 to 32, e.g. 1,3,6-9)");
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
        } else if (a == "--subscribe") {
            o.subscribe = *v;
        } else if (a == "--ca") {
            o.caFile = *v;
        } else if (a == "--user") {
            o.user = *v;
        } else if (a == "--password-file") {
            o.passwordFile = *v;
        } else if (a == "--health") {
            o.health = true;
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
    if (o.all && o.output != Output::Html)
        return fail("--all is for the report (--html): exports hold every event");
    if (o.picture && (o.follow || o.output == Output::Html || o.output == Output::Csv || o.AnyFilter()))
        return fail(
            "--picture shows one record's picture: as text, or with --json; no filter, --follow, --csv or "
            "--html");
    if (!o.subscribe.empty()) {
        if (o.picture || o.picturesPath)
            return fail("--picture and --pictures read a log's pictures, not a broker");
        if (logPath) return fail("--subscribe reads a broker, not a log file: " + *logPath);
        if (o.output == Output::Html) return fail("--subscribe writes no report: --html without it");
        if (o.types)
            return fail("--type is not carried by the published events: --kind gsm,dect,... instead");
        if (o.health && o.output == Output::Csv) return fail("--health has no CSV form: the table or --json");
    } else if (!o.caFile.empty() || !o.user.empty() || !o.passwordFile.empty() || o.health) {
        return fail("--ca, --user, --password-file and --health are for --subscribe");
    }
    if (logPath) o.logPath = *logPath;
    return parsed;
}

std::string VersionText() {
    return "kestal-log " KESTAL_VERSION "\n";
}

std::string UsageErrorText(std::string_view error) {
    return "kestal-log: " + std::string(error) + "\nTry 'kestal-log --help' for more information.\n";
}

std::string UsageText() {
    return "Usage: kestal-log [FILTER...] [--csv | --json | --html FILE [--all]] [--settings FILE]\n"
           "                  [--follow] [--pictures FILE] [protocol.dat]\n"
           "       kestal-log --picture N [--json] [--pictures FILE] [protocol.dat]\n"
           "       kestal-log --subscribe mqtt[s]://HOST[:PORT] [--ca FILE] [--user USER --password-file "
           "FILE]\n"
           "                  [--health] [FILTER...] [--csv | --json] [--follow]\n"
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
           "  --modules LIST      the modules of LIST (1 to 32), as in a log window: 1,3,6-9\n"
           "  --type TYPES        identified signals: gsm, dect, bluetooth, wlan, separated by \",\"\n"
           "  --kind KINDS        events of any of these kinds: no-connect, dc, ac, scanner, dect, gsm,\n"
           "                      bluetooth, wlan, separated by \",\"\n"
           "  --open              events still open\n"
           "\n"
           "Output (default: an aligned table):\n"
           "  --csv               CSV (RFC 4180) with the list's columns, times in ISO 8601 and the\n"
           "                      length in seconds beside the duration\n"
           "  --json              JSON lines, one object per event, times in ISO 8601\n"
           "  --html FILE         the HTML report a log window's \"Save to file\" writes (\"-\": standard\n"
           "                      output), with at most 4000 events as in a log window\n"
           "  --all               with --html: every matching event in the report\n"
           "  --picture N         what record N's module showed when its event opened: the spectrum\n"
           "                      point by point (MHz, level, templates) or the meters; N counts from\n"
           "                      1, as the \"record\" of the JSON lines\n"
           "  --pictures FILE     the events' pictures from FILE; otherwise from the file beside the\n"
           "                      log (protocol.pictures). The report shows each with its event, the\n"
           "                      JSON lines a summary\n"
           "\n"
           "  --settings FILE     module names, sort order and the report's tables from this settings\n"
           "                      file (current.cfg); otherwise the factory settings\n"
           "  --follow            after the events so far, print each new and each closed event as it\n"
           "                      reaches the log, until interrupted; a log not made yet is waited for\n"
           "  --subscribe URL     every post's events from the MQTT broker at URL, with a post column,\n"
           "                      each event once; without --follow until a second passes quietly\n"
           "  --ca FILE           for mqtts://: the CA certificate the broker is checked against\n"
           "  --user USER         the broker's user name\n"
           "  --password-file FILE  the file whose first line is the broker's password\n"
           "  --health            with --subscribe: the posts' health lines too\n"
           "  --help              show this text\n"
           "  --version           show the version\n"
           "\n"
           "The table, CSV and JSON hold every matching event; the report keeps a log window's limit\n"
           "of 4000 unless --all is given, and says so on the standard error when it cuts.\n"
           "Exit status: 0 done, 1 a file could not be read or written, 2 a wrong command line.\n";
}

}  // namespace kestal::logtool

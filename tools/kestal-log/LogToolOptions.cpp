/*
 * Turns the command line into an Options value or one error text. ParseOptions lets the option
 * parser fill locals and Options fields, then converts the texts that need checking, with
 * ParseMoment for times, ModuleListOfModules for modules and KindByName for kinds, and last
 * refuses combinations that do not go together. The order matters: the combination checks read the
 * output form and the filters, so both must be stored by then. The first fault found ends the
 * parse with its message.
 */
#include "LogToolOptions.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <limits>
#include <utility>
#include <vector>

#include "cli/OptionParser.h"
#include "cli/ProgramText.h"
#include "log/EventRecord.h"
#include "settings/SettingsBlock.h"

namespace kestal::logtool {

namespace {

// ParseOptions shifts 1u by the kind, so each value here must stay below 32. The usage text and
// the --type message spell kind names out by hand and do not follow this table.
constexpr struct {
    std::string_view name;
    int kind;
} KindNames[] = {
    {"no-connect", NoConnect}, {"dc", DetectorDc}, {"ac", DetectorAc},   {"dect", Dect}, {"gsm", Gsm},
    {"bluetooth", Bluetooth},  {"wlan", Wlan},     {"scanner", Scanner},
};

// The month must be 1 to 12, since it indexes the table after subtracting 1. February has 29 days
// in 2000 and 2028, but 28 in 2100, which divides by 100 and not by 400.
int DaysInMonth(int year, int month) {
    constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

// A date that is not in the calendar (30 February) is refused, not carried into the next month.
std::optional<std::int64_t> LocalMoment(int year, int month, int day, int hour, int minute, int second) {
    // The month is tested before DaysInMonth is called, because || stops at the first true
    // operand; a month of 13 would otherwise read past the table.
    if (year < 1970 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) ||
        hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return std::nullopt;
    std::tm t{};
    // std::tm counts years from 1900 and months from 0: December 2026 is stored as 126 and 11.
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    // A negative value leaves it to mktime to find out whether daylight saving time applies at
    // that moment; 0 would read a summer time as standard time.
    t.tm_isdst = -1;
    const std::time_t seconds = std::mktime(&t);
    // mktime reports a time it cannot represent as -1.
    if (seconds == static_cast<std::time_t>(-1)) return std::nullopt;
    return static_cast<std::int64_t>(seconds);
}

// A module number of digits only, 1 to 32.
std::optional<int> ModuleNumber(std::string_view digits) {
    int n = 0;
    // from_chars takes no leading blank or plus sign and reports overflow as an error. The end
    // test below refuses trailing text, so "6x" fails although 6 was read; leading zeros pass, so
    // "07" is 7.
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
    // start may equal the size, so an empty list, or the empty item after a trailing comma, is
    // still examined and refused. At the last item find gives npos, min turns it into the size,
    // and start becomes size + 1, which ends the loop.
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(',', start), text.size());
        const std::string_view item = text.substr(start, end - start);
        const std::size_t dash = item.find('-');
        const auto first = ModuleNumber(item.substr(0, dash));
        // A single number is a range of itself. "6-9" gives 6 and 9; "6-" has an empty end and
        // "9-6" runs downward, so both are refused.
        const auto last = dash == std::string_view::npos ? first : ModuleNumber(item.substr(dash + 1));
        if (!first || !last || *first > *last) return false;
        start = end + 1;
    }
    return true;
}

}  // namespace

// Tries the forms in turn and takes one only if all its numbers were read and the text was used
// up. Once a form fits, LocalMoment decides alone: "2026-02-30" gives no moment, and no further
// form is tried.
std::optional<std::int64_t> ParseMoment(std::string_view text) {
    const std::string s(text);
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0, used = 0;
    // %n stores how many characters were read and is not counted in sscanf's result. "2026-12-18
    // 14:02x" yields five numbers but uses 16 of 17 characters, so it is refused.
    const auto whole = [&] { return used == static_cast<int>(s.size()); };
    if (s.size() > 1 && s[0] == '@') {
        long long seconds = 0;
        // Reading starts after the "@", so used is one short of the whole: "@86400" uses 5 of 6
        // characters. The number is returned as it stands, without LocalMoment's time zone or year
        // limits.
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
    // Seconds that are left out count as 0.
    for (const char* pattern : {"%4d-%2d-%2d %2d:%2d%n", "%4d-%2d-%2dT%2d:%2d%n"}) {
        used = 0;
        if (std::sscanf(s.c_str(), pattern, &y, &mo, &d, &h, &mi, &used) == 5 && whole())
            return LocalMoment(y, mo, d, h, mi, 0);
    }
    used = 0;
    // A text that starts with the year fails here, since %2d stops after "20" where a dash must
    // follow. The length of 16 is that of the fully padded form, so "8-12-2026 14:02" is refused.
    if (std::sscanf(s.c_str(), "%2d-%2d-%4d %2d:%2d%n", &d, &mo, &y, &h, &mi, &used) == 5 && whole() &&
        s.size() == 16)
        return LocalMoment(y, mo, d, h, mi, 0);
    used = 0;
    // A date alone means the start of that day, for --to as well: "--to 2026-12-18" leaves out
    // events that began after 00:00:00 on the 18th.
    if (std::sscanf(s.c_str(), "%4d-%2d-%2d%n", &y, &mo, &d, &used) == 3 && whole() && s.size() == 10)
        return LocalMoment(y, mo, d, 0, 0, 0);
    return std::nullopt;
}

// The comparison is exact, case included. An empty name matches no entry, which is how "gsm,,dect"
// comes to be refused.
std::optional<int> KindByName(std::string_view name) {
    for (const auto& k : KindNames)
        if (k.name == name) return k.kind;
    return std::nullopt;
}

ParsedOptions ParseOptions(std::span<const std::string> args) {
    ParsedOptions parsed;
    Options& o = parsed.options;
    // Returns a copy of what has been filled so far, so a caller must look at error before it uses
    // the options.
    const auto fail = [&](std::string message) {
        parsed.error = std::move(message);
        return parsed;
    };
    // These hold what still needs a check or a conversion before it goes into Options. An empty
    // optional means that the option was not given.
    bool csv = false, json = false;
    std::optional<std::string> html, from, to, frequency, modules, picture;
    std::vector<std::string> kinds, operands;
    cli::OptionParser parser;
    parser.Flag("--help,-h", o.help);
    parser.Flag("--version", o.version);
    parser.Flag("--all", o.all);
    parser.Flag("--csv", csv);
    parser.Flag("--json", json);
    parser.Text("--html", html);
    parser.Text("--picture", picture);
    parser.Text("--pictures", o.picturesPath);
    parser.Text("--settings", o.settingsPath);
    parser.Flag("--follow", o.follow);
    parser.Text("--from", from);
    parser.Text("--to", to);
    parser.Text("--min-length", o.minLength);
    parser.Text("--frequency", frequency);
    parser.Text("--modules", modules);
    parser.Text("--type", o.types);
    parser.Texts("--kind", kinds);
    parser.Flag("--open", o.openOnly);
    parser.Text("--subscribe", o.subscribe);
    parser.Text("--ca", o.caFile);
    parser.Text("--user", o.user);
    parser.Text("--password-file", o.passwordFile);
    parser.Flag("--health", o.health);
    parser.Operands(operands);
    if (std::string error = parser.Parse(args); !error.empty()) return fail(std::move(error));

    // Both bounds go through the same conversion; the pointers pair each text with the field it
    // fills.
    for (const auto& [text, moment] : {std::pair{&from, &o.from}, std::pair{&to, &o.to}}) {
        if (!*text) continue;
        *moment = ParseMoment(**text);
        if (!*moment) return fail("not a moment: " + **text + " (e.g. \"2026-12-18 14:02\")");
    }
    if (picture) {
        o.picture = cli::WholeNumber(*picture, 1, std::numeric_limits<std::int64_t>::max());
        if (!o.picture) return fail("not a record number: " + *picture + " (records count from 1)");
    }
    if (frequency) {
        // low and high only prove the shape "A-B"; what is kept is the text itself. used must
        // reach the end, so "900-960MHz" is refused.
        int low = 0, high = 0, used = 0;
        if (std::sscanf(frequency->c_str(), "%d-%d%n", &low, &high, &used) != 2 ||
            used != static_cast<int>(frequency->size()))
            return fail("not a frequency range: " + *frequency + " (e.g. 900-960)");
        o.frequency = frequency;
    }
    if (modules) {
        if (!ModuleListOfModules(*modules))
            return fail("not a module list: " + *modules + " (modules 1 to 32, e.g. 1,3,6-9)");
        o.modules = modules;
    }
    for (const std::string& list : kinds) {
        // Walks the commas as ModuleListOfModules does. Bits from all the lists are joined with
        // |=, so a kind named twice changes nothing.
        for (std::size_t start = 0; start <= list.size();) {
            const std::size_t end = std::min(list.find(',', start), list.size());
            const auto kind = KindByName(std::string_view(list).substr(start, end - start));
            if (!kind) return fail("not an alarm kind: " + list.substr(start, end - start));
            o.kinds |= 1u << *kind;
            start = end + 1;
        }
    }
    if (operands.size() > 1) return fail("one log file only: " + operands[0] + " and " + operands[1]);
    // Kept apart from o.logPath until the end, so that --subscribe can refuse a file that was
    // named without mistaking the default protocol.dat for one.
    const std::optional<std::string> logPath =
        operands.empty() ? std::nullopt : std::optional<std::string>(operands.front());

    // Each bool adds 0 or 1, so any two of the three forms make at least 2.
    if (csv + json + html.has_value() > 1) return fail("--csv, --json and --html exclude each other");
    if (csv) o.output = Output::Csv;
    if (json) o.output = Output::Json;
    if (html) {
        o.output = Output::Html;
        o.htmlPath = *html;
    }
    if (o.follow && o.output == Output::Html) return fail("--follow writes no report: --html without it");
    if (o.all && o.output != Output::Html)
        return fail("--all is for the report (--html): exports hold every event");
    // What remains for --picture is the table or --json, with --pictures or --settings if wanted.
    if (o.picture && (o.follow || o.output == Output::Html || o.output == Output::Csv || o.AnyFilter()))
        return fail(
            "--picture shows one record's picture: as text, or with --json; no filter, --follow, --csv or "
            "--html");
    // The options for a broker are refused without --subscribe, not ignored, so leaving it out is
    // noticed at once.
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
    // Without an operand the default path in Options stays.
    if (logPath) o.logPath = *logPath;
    return parsed;
}

std::string VersionText() {
    return cli::VersionText("kestal-log", KESTAL_VERSION);
}

// The module range, kind names, the report's limit and the exit statuses are written out here as
// plain text, so a change to any of them in the code has to be repeated by hand.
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

// kestal-log: its command line, the CSV and JSON of a fixture log, the filters of a log window and
// its own, a damaged log, and the program itself.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <limits>

#include "LogToolFixture.h"

namespace kestal::testing {
namespace {

using logtool::Options;
using logtool::Output;

// Tests the kestal-log engine from its command line to its output. Command lines and moments are
// parsed on their own; the fixture's tests run the engine in this process on files in a temporary
// folder and read what it left in out and err, often cut into rows by Lines. Following is driven
// by two callbacks, so the polls happen without waiting. The last test starts the built program
// and holds it to the engine's own texts and CSV. Lines drops the end mark of each row, so a text
// that closes with one gives no empty last row.
std::vector<std::string> Lines(const std::string& text, const std::string& end = "\n") {
    std::vector<std::string> lines;
    for (std::size_t at = 0, next; at < text.size(); at = next + end.size()) {
        next = text.find(end, at);
        if (next == std::string::npos) next = text.size();
        lines.push_back(text.substr(at, next - at));
    }
    return lines;
}

// A module list takes numbers from 1 to 32, single or as rising ranges, with no empty item:
// 1-0000005,32 passes because leading zeros do not change a number, while 0, 33, 5-3 and 1,,2 are
// refused.
TEST(LogToolOptions, CommandLinesAreReadOrRefusedWithAReason) {
    const struct {
        std::vector<std::string> args;
        std::string error;  // a part of it; empty: accepted
    } cases[] = {
        {{}, ""},
        {{"--csv", "--from", "2023-11-14 22:00", "--modules", "1,3", "post.dat"}, ""},
        {{"--json", "--follow", "--kind", "dc,scanner", "--open"}, ""},
        {{"--csv", "--json"}, "exclude each other"},
        {{"--html", "r.html", "--follow"}, "--follow"},
        {{"--html"}, "option '--html' needs an argument"},
        {{"--from", "yesterday"}, "not a moment"},
        {{"--frequency", "900"}, "not a frequency range"},
        {{"--kind", "dc,loud"}, "not an alarm kind: loud"},
        {{"--verbose"}, "unknown argument '--verbose'"},
        {{"a.dat", "b.dat"}, "one log file only"},
        {{"--from", "2026-02-30 10:00"}, "not a moment"},
        {{"--modules", "1-0000005,32"}, ""},
        {{"--kind", "dc", "--kind", "loud"}, "not an alarm kind: loud"},  // each --kind counts
        {{"--picture", "2"}, ""},
        {{"--picture", "0"}, "not a record number: 0"},
        {{"--picture", "+2"}, "not a record number"},
        {{"--picture", "2", "--csv"}, "--picture shows one record's picture"},
        {{"--modules", "0"}, "not a module list: 0"},
        {{"--modules", "33"}, "not a module list"},
        {{"--modules", "1-40"}, "not a module list"},
        {{"--modules", "5-3"}, "not a module list"},
        {{"--modules", "1,,2"}, "not a module list"},
        {{"--modules", ""}, "not a module list"},
        {{"--all"}, "--all is for the report"},
        {{"--html", "r.html", "--all"}, ""},
        {{"--version"}, ""},
        {{"--subscribe", "mqtt://office", "--csv", "--follow", "--modules", "1-4"}, ""},
        {{"--subscribe", "mqtt://office", "--health", "--json", "--user", "u", "--password-file", "pw"}, ""},
        {{"--subscribe", "mqtt://office", "post.dat"}, "not a log file"},
        {{"--subscribe", "mqtt://office", "--html", "r.html"}, "writes no report"},
        {{"--subscribe", "mqtt://office", "--type", "gsm"}, "--type is not carried"},
        {{"--subscribe", "mqtt://office", "--health", "--csv"}, "no CSV form"},
        {{"--ca", "ca.pem"}, "are for --subscribe"},
    };
    for (const auto& c : cases) {
        const auto parsed = logtool::ParseOptions(c.args);
        if (c.error.empty())
            EXPECT_EQ(parsed.error, "") << c.args.size();
        else
            EXPECT_NE(parsed.error.find(c.error), std::string::npos) << parsed.error;
    }
    const auto parsed =
        logtool::ParseOptions(std::vector<std::string>{"--csv", "--kind", "dc,scanner", "post.dat"});
    EXPECT_EQ(parsed.options.output, Output::Csv);
    EXPECT_EQ(parsed.options.logPath, "post.dat");
    EXPECT_EQ(parsed.options.kinds, (1u << DetectorDc) | (1u << Scanner));
    // A second --kind adds to the first instead of replacing it, and --kind=scanner reads like
    // --kind scanner.
    EXPECT_EQ(logtool::ParseOptions(std::vector<std::string>{"--kind", "dc", "--kind=scanner"}).options.kinds,
              parsed.options.kinds);
}

// A time without seconds counts from second 0, so 23:13 is 20 seconds before 23:13:20, and a bare
// date is local midnight. A day the month does not have is refused, where mktime would roll 30
// February over into March.
TEST(LogToolOptions, MomentsInEveryOfferedFormAreLocalTimes) {
    // In POSIX notation CET-1 lies one hour east of UTC, so 23:13:20 here is 22:13:20 UTC, which
    // is 1700000000. The @ form is already in UTC seconds and takes no shift.
    TimeZone zone("CET-1");
    const struct {
        std::string text;
        std::optional<std::int64_t> seconds;
    } cases[] = {
        {"2023-11-14 23:13:20", 1'700'000'000},
        {"2023-11-14T23:13:20", 1'700'000'000},
        {"2023-11-14 23:13", 1'700'000'000 - 20},
        {"14-11-2023 23:13", 1'700'000'000 - 20},
        {"2023-11-15", 1'700'002'800},  // 23:00 UTC
        {"@1700000000", 1'700'000'000},
        {"2023-13-01", std::nullopt},
        {"2024-02-29", 1'709'161'200},  // a leap day
        {"2023-02-29", std::nullopt},
        {"2026-02-30 10:00", std::nullopt},
        {"2026-04-31 00:00", std::nullopt},
        {"2026-04-30 24:00", std::nullopt},
        {"2023-11-14 23:13 and more", std::nullopt},
        {"@17x", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(logtool::ParseMoment(c.text), c.seconds) << c.text;
}

// Pins the whole CSV text: lines end in CR LF, a cell with a comma, a quote or a space at either
// end is quoted with inner quotes doubled, and the name stored in Windows-1251 comes out as UTF-8.
TEST_F(LogToolTest, TheCsvOfAFixtureLogHoldsTheListsRows) {
    Options o;
    o.output = Output::Csv;
    o.settingsPath = SettingsPath();
    ASSERT_EQ(Run(o), logtool::Done) << err.str();
    // DC and AC levels are stored at 4 units to the decibel, the scanner and zero levels at 3.8:
    // 100 gives 25.0 and 60 gives 15.0, while 95 gives 25.0 and 38 gives 10.0.
    EXPECT_EQ(
        Lines(out.str(), "\r\n"),
        (std::vector<std::string>{
            "N,Module,Time,Duration,Duration(s),Frequency SA(MHz),Width(MHz),Level SA(dB),"
            "Level zero(dB),Level DC(dB),Level AC(dB),Type of signal,Comment",
            "1,\"1 Gate, \"\"east\"\"\",2023-11-14T22:03:20+00:00,00:00:40,40,,,,,25.0,0.0,,\">20.0dB  \"",
            "2,3 Пост,2023-11-14T22:08:20+00:00,ACTIVE,,948,3.0,25.0,10.0,0.0,0.0,GSM,\" GSM900 base\"",
            "3,2 module,2023-11-14T22:10:00+00:00,CLOSED,,,,,,,,,NO CONNECT",
            // a day and more: the list's text drops the day, the seconds do not
            "4,4 module,2023-11-14T22:11:40+00:00,01:01:01,90061,,,,,25.0,15.0,,>20.0dB  >10.0dB",
        }));
    EXPECT_EQ(err.str(), "");

    settings.logSortColumn = 1;  // by module, descending: the stored sort of the settings
    settings.logSortDescending = 1;
    // SettingsPath writes the file anew, so the changed sort reaches the engine only through this
    // call.
    o.settingsPath = SettingsPath();
    ASSERT_EQ(Run(o), logtool::Done);
    const auto lines = Lines(out.str(), "\r\n");
    ASSERT_EQ(lines.size(), 5u);
    // N counts the rows as listed, not the records: module 4 comes first and takes number 1, and
    // record 1 ends at number 4.
    EXPECT_EQ(lines[1].substr(0, 9), "1,4 modul");
    EXPECT_EQ(lines[4].substr(0, 4), "4,\"1");
}

// A value the event does not have is written as null, so a reader finds the key in place, while an
// open event has no end key at all.
TEST_F(LogToolTest, TheJsonOfAFixtureLogIsOneObjectPerRecordWithIsoTimes) {
    Options o;
    o.output = Output::Json;
    o.settingsPath = SettingsPath();
    ASSERT_EQ(Run(o), logtool::Done) << err.str();
    const auto lines = Lines(out.str());
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0],
              "{\"n\":1,\"record\":1,\"module\":1,\"name\":\"Gate, "
              "\\\"east\\\"\",\"start\":\"2023-11-14T22:03:20+00:00\","
              "\"startTime\":1699999400,\"end\":\"2023-11-14T22:04:00+00:00\",\"open\":false,\"duration\":40,"
              "\"kinds\":[\"DetectorDc\"],"
              "\"frequencyMHz\":null,\"widthMHz\":null,\"levelScannerDb\":null,\"levelZeroDb\":null,"
              "\"levelDcDb\":25.0,\"levelAcDb\":0.0,\"signal\":null,\"comment\":\">20.0dB  \"}");
    EXPECT_EQ(
        lines[1],
        "{\"n\":2,\"record\":2,\"module\":3,\"name\":\"Пост\",\"start\":\"2023-11-14T22:08:20+00:00\","
        "\"startTime\":1699999700,\"open\":true,"
        "\"duration\":null,\"kinds\":[\"Gsm\",\"Scanner\"],\"frequencyMHz\":948,\"widthMHz\":3.0,"
        "\"levelScannerDb\":25.0,\"levelZeroDb\":10.0,\"levelDcDb\":0.0,\"levelAcDb\":0.0,\"signal\":\"GSM\","
        "\"comment\":\" GSM900 base\"}");
    // A lost connection is closed, yet its stored duration of 1 is not given as a length, and its
    // DC level is null though the record holds zero.
    EXPECT_NE(lines[2].find("\"open\":false,\"duration\":null,\"kinds\":[\"NoConnect\",\"DetectorDc\"]"),
              std::string::npos);
    EXPECT_NE(lines[2].find("\"levelDcDb\":null"), std::string::npos);
}

// The period leaves out an event that starts on its first second and keeps one on its last: the
// first event starts at 1699999400 and is dropped, the third at 1699999800 and is listed. An open
// event passes a minimum length, having no final one, and events without a frequency pass the
// range 0-100.
TEST_F(LogToolTest, TheWindowsFiltersAndTheToolsOwnSelectTheRecords) {
    const struct {
        const char* what;
        std::vector<std::string> args;
        std::vector<std::string> times;  // the Time cells listed
    } cases[] = {
        {"full list", {}, {"22:03:20", "22:08:20", "22:10:00", "22:11:40"}},
        {"period", {"--from", "@1699999400", "--to", "@1699999800"}, {"22:08:20", "22:10:00"}},
        {"minimum length, open ones pass", {"--min-length", "41"}, {"22:08:20", "22:11:40"}},
        {"modules", {"--modules", "2-4"}, {"22:08:20", "22:10:00", "22:11:40"}},
        {"signal types", {"--type", "gsm,dect"}, {"22:08:20"}},
        {"frequency", {"--frequency", "0-100"}, {"22:03:20", "22:10:00", "22:11:40"}},
        {"kinds", {"--kind", "no-connect,ac"}, {"22:10:00", "22:11:40"}},
        {"open only", {"--open"}, {"22:08:20"}},
        {"nothing", {"--from", "@1700000000"}, {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        args.push_back("--csv");
        auto parsed = logtool::ParseOptions(args);
        ASSERT_EQ(parsed.error, "") << c.what;
        ASSERT_EQ(Run(parsed.options), logtool::Done) << c.what << err.str();
        // The cell's date is 11 characters up to the T, so the 8 after it are the time of day. The
        // header row has no date and drops out.
        std::vector<std::string> times;
        for (const auto& line : Lines(out.str(), "\r\n"))
            if (const auto at = line.find("2023-11-14T"); at != std::string::npos)
                times.push_back(line.substr(at + 11, 8));
        EXPECT_EQ(times, c.times) << c.what;
    }
}

// Puts a record with impossible values at place 2 and loose bytes after the last record. The
// engine has to print the record as far as it can and go on with those behind it.
TEST_F(LogToolTest, ADamagedLogIsReadWithoutACrash) {
    EventRecord damaged{};
    damaged.module = 40;  // beyond the name table
    damaged.startTime = std::numeric_limits<std::int64_t>::min();
    damaged.duration = std::numeric_limits<std::int64_t>::max();
    damaged.alarmKinds[Scanner] = 1;
    damaged.frequencyMHz = std::numeric_limits<double>::quiet_NaN();
    damaged.signalType = 200;
    std::vector<EventRecord> records = FixtureEvents(now);
    records.insert(records.begin() + 1, damaged);
    WriteAll(LogPath(), records, std::string(33, '\x7f'));  // and a torn tail

    for (Output output : {Output::Table, Output::Csv, Output::Json}) {
        Options o;
        o.output = output;
        ASSERT_EQ(Run(o), logtool::Done) << err.str();
        if (output == Output::Table) {
            // Module 40 prints as 41, since module numbers are shown from 1.
            EXPECT_NE(out.str().find("\n2  41 "), std::string::npos) << out.str();
        }
        if (output == Output::Csv) {
            // The header and five records; the 33 loose bytes make no row.
            EXPECT_EQ(Lines(out.str(), "\r\n").size(), 6u);
            EXPECT_NE(out.str().find("\r\n2,\"41 \","), std::string::npos) << out.str();
        }
        if (output == Output::Json) {
            const auto lines = Lines(out.str());
            ASSERT_EQ(lines.size(), 5u);
            EXPECT_NE(lines[1].find("\"module\":41,\"name\":null,\"start\":null,\"startTime\":"),
                      std::string::npos)
                << lines[1];
            // JSON has no way to write NaN, so one such value would make the line unreadable for a
            // parser.
            EXPECT_EQ(out.str().find("nan"), std::string::npos);
        }
    }
    Options report;
    report.output = Output::Html;
    report.htmlPath = dir.File("damaged.html");
    EXPECT_EQ(Run(report), logtool::Done);
    report.from = now - 250;  // through the index, on the damaged file
    report.output = Output::Csv;
    ASSERT_EQ(Run(report), logtool::Done);
    // The header and the events that start at now - 200 and now - 100; the damaged start is far
    // before the period.
    EXPECT_EQ(Lines(out.str(), "\r\n").size(), 3u);
}

TEST_F(LogToolTest, MissingFilesAndAWrongModuleListAreToldAndNothingIsWritten) {
    Options o;
    o.logPath = dir.File("none.dat");
    EXPECT_EQ(Run(o), logtool::FileError);
    EXPECT_NE(err.str().find("cannot open"), std::string::npos);
    o = {};
    o.settingsPath = dir.File("none.cfg");
    EXPECT_EQ(Run(o), logtool::FileError);
    o = {};
    // Set on the options directly, past ParseOptions, so here the engine itself has to refuse the
    // list.
    o.modules = "1,a";
    EXPECT_EQ(Run(o), logtool::UsageError);
    EXPECT_NE(err.str().find("Incorrect format."), std::string::npos);
    EXPECT_EQ(out.str(), "");
}

// However the report's name reaches the log or the settings it reads, it is refused and they
// keep every byte.
TEST_F(LogToolTest, AnOutputThatIsAnInputIsRefused) {
    namespace fs = std::filesystem;
    const std::string log = LogPath(), config = SettingsPath();
    // Both links lead to the log under names that a comparison of path texts would not match.
    fs::create_hard_link(log, dir.File("other-name.dat"));
    fs::create_symlink(log, dir.File("link.html"));
    const auto logBefore = fs::file_size(log);
    const auto configBefore = fs::file_size(config);
    const struct {
        std::string output;
        std::string named;
    } cases[] = {
        {log, log},
        {dir.File("other-name.dat"), log},
        {dir.File("link.html"), log},
        {dir.Path().string() + "/./protocol.dat", log},
        {config, config},
    };
    for (const auto& c : cases) {
        Options o;
        o.output = Output::Html;
        o.htmlPath = c.output;
        o.settingsPath = config;
        EXPECT_EQ(Run(o), logtool::UsageError) << c.output;
        EXPECT_EQ(err.str(), "kestal-log: the output would overwrite " + c.named + ", which it reads\n");
        // Sizes are compared after the run because opening a file for writing would already have
        // cut it to nothing.
        EXPECT_EQ(fs::file_size(log), logBefore);
        EXPECT_EQ(fs::file_size(config), configBefore);
    }
    // Nor through standard output, as >> protocol.dat would make it.
    const int fd = ::open(log.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    Options o;
    // The fixture's Run makes its own context without outFd, so this one is built by hand and out
    // and err are emptied here.
    out.str({});
    err.str({});
    logtool::RunContext context{out, err, now};
    context.outFd = fd;
    o.logPath = log;
    EXPECT_EQ(logtool::Run(o, context), logtool::UsageError);
    ::close(fd);
    EXPECT_EQ(out.str(), "");
}

TEST_F(LogToolTest, AFileThatIsNoEventLogIsRefusedWithAMessage) {
    Options report;
    report.output = Output::Html;
    report.htmlPath = dir.File("report.html");
    ASSERT_EQ(Run(report), logtool::Done);
    for (const std::string& path : {dir.File("report.html"), SettingsPath()}) {
        Options o;
        o.logPath = path;
        // Whole records would leave no remainder. The remainder alone does not decide, though: the
        // damaged log above has loose bytes at its end and is still read.
        ASSERT_NE(std::filesystem::file_size(path) % EventRecordSize, 0u) << path;
        EXPECT_EQ(Run(o), logtool::FileError) << path;
        EXPECT_EQ(err.str(), "kestal-log: " + path + " is not an event log\n");
        EXPECT_EQ(out.str(), "");
    }
}

// The table and the lines of --follow are for a terminal: a name from a post's settings cannot
// drive it. CSV is data and keeps the name, guarded only where a spreadsheet would run it.
TEST_F(LogToolTest, NamesReachTheTerminalEscapedAndTheCsvAsTheyAre) {
    // An escape sequence that would set a terminal's title, then one that clears its screen.
    std::strcpy(settings.moduleName[0], "\x1b]0;pwned\x07\x1b[2J");
    Options o;
    o.settingsPath = SettingsPath();
    ASSERT_EQ(Run(o), logtool::Done);
    EXPECT_EQ(out.str().find('\x1b'), std::string::npos);
    EXPECT_NE(out.str().find("1 \\e]0;pwned\\x07\\e[2J"), std::string::npos) << out.str();

    o.output = Output::Csv;
    ASSERT_EQ(Run(o), logtool::Done);
    EXPECT_NE(out.str().find("\r\n1,1 \x1b]0;pwned\x07\x1b[2J,"), std::string::npos) << out.str();
}

// The window's limit is the report's alone: exports and the table hold every event, and the
// report cut to 4000 says so unless --all asks for them all.
TEST_F(LogToolTest, OnlyTheReportKeepsTheWindowsLimit) {
    std::vector<EventRecord> records;
    for (int i = 0; i < 4100; ++i) records.push_back(MakeRecord(i % 32, now - 5000 + i));
    WriteAll(LogPath(), records);
    const auto count = [](const std::string& text, const std::string& what) {
        std::size_t n = 0;
        for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    };
    for (Output output : {Output::Csv, Output::Json, Output::Table}) {
        Options o;
        o.output = output;
        ASSERT_EQ(Run(o), logtool::Done);
        // CSV and the table begin with a header line, JSON has none.
        EXPECT_EQ(count(out.str(), "\n"), output == Output::Json ? 4100u : 4101u);
        EXPECT_EQ(err.str(), "");
    }
    Options report;
    report.output = Output::Html;
    report.htmlPath = "-";
    ASSERT_EQ(Run(report), logtool::Done);
    EXPECT_EQ(count(out.str(), "<TR><TD align=middle>"), 4000u + 1);  // and the header row
    // The notice goes to err, so a report sent to standard output holds nothing but the page.
    EXPECT_NE(err.str().find("Only the first 4000 entries"), std::string::npos);
    EXPECT_NE(err.str().find("--all"), std::string::npos);
    report.all = true;
    ASSERT_EQ(Run(report), logtool::Done);
    EXPECT_EQ(count(out.str(), "<TR><TD align=middle>"), 4100u + 1);
    EXPECT_EQ(err.str(), "");
}

// The first poll finds the file rewritten with one event closed and two added, the second finds it
// unchanged and must print nothing more. With the filter on module 3 that makes three lines: the
// event listed at the start, its close and the new record 5.
TEST_F(LogToolTest, FollowPrintsNewAndClosedEventsAsTheyReachTheFile) {
    Options o;
    o.output = Output::Json;
    o.follow = true;
    o.modules.emplace("3");
    out.str({});
    std::vector<EventRecord> records = FixtureEvents(now);
    int polls = 0;
    logtool::RunContext context{out, err, now};
    context.keepFollowing = [&] { return polls < 2; };
    context.waitForPoll = [&] {
        if (++polls == 1) {
            records[1].duration = 77;                   // the open GSM event of module 3 closes
            records.push_back(MakeRecord(2, now + 1));  // and module 3 has a new one
            records.push_back(MakeRecord(0, now + 2));  // not of module 3
            WriteAll(LogPath(), records);
        }
    };
    o.logPath = LogPath();
    ASSERT_EQ(logtool::Run(o, context), logtool::Done);
    const auto lines = Lines(out.str());
    ASSERT_EQ(lines.size(), 3u);
    // The opening list numbers its rows, so n is 1 for the only row of module 3 while record is 2.
    EXPECT_EQ(lines[0].rfind("{\"n\":1,\"record\":2,\"module\":3", 0), 0u) << lines[0];
    // A followed line carries its record's number in the file, as the console's lines do.
    EXPECT_EQ(lines[1].rfind("{\"event\":\"closed\",\"n\":2,\"record\":2,\"module\":3", 0), 0u) << lines[1];
    EXPECT_NE(lines[1].find("\"duration\":77"), std::string::npos);
    EXPECT_EQ(lines[2].rfind("{\"event\":\"opened\",\"n\":5,\"record\":5,\"module\":3", 0), 0u) << lines[2];
}

// A FIFO or a folder at the log's name is refused at once, also when following; only a log not
// made yet is waited for.
TEST_F(LogToolTest, ALogThatIsNoRegularFileIsRefusedAndAMissingOneFollowedIsWaitedFor) {
    // A plain open of a FIFO for reading waits until something opens it to write, so the engine
    // has to look at the file type first, or the test would hang here.
    const std::string fifo = dir.File("fifo.dat");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {fifo, dir.File("")}) {
        for (bool follow : {false, true}) {
            Options o;
            o.logPath = path;
            o.follow = follow;
            EXPECT_EQ(Run(o), logtool::FileError) << path;
            EXPECT_EQ(err.str(), "kestal-log: " + path + " is not a regular file\n");
            EXPECT_EQ(out.str(), "");
        }
    }

    Options o;
    o.output = Output::Json;
    o.follow = true;
    o.logPath = dir.File("later.dat");
    int polls = 0;
    out.str({});
    err.str({});
    logtool::RunContext context{out, err, now};
    // Three polls: the log is still absent at the first, appears at the second and is unchanged at
    // the third.
    context.keepFollowing = [&] { return polls < 3; };
    context.waitForPoll = [&] {
        if (++polls == 2) WriteAll(o.logPath, FixtureEvents(now));  // the console's first event
    };
    ASSERT_EQ(logtool::Run(o, context), logtool::Done);
    // Said once, though the start and the first poll both find no file.
    EXPECT_EQ(err.str(), "kestal-log: " + o.logPath + " does not exist yet; waiting for it\n");
    const auto lines = Lines(out.str());
    ASSERT_EQ(lines.size(), 4u);
    // Three of these events are already closed, but each is new to the follower, so it comes as
    // opened.
    for (const auto& line : lines) EXPECT_EQ(line.rfind("{\"event\":\"opened\"", 0), 0u) << line;
}

// The program itself: its help, its refusal of a wrong command line, and the engine's CSV.
std::pair<int, std::string> RunProgram(const std::string& arguments) {
    std::string output;
    // The shell joins standard error to the output, so refusals can be read too. The arguments go
    // in unquoted: a path with a space in it would fall apart.
    FILE* pipe = ::popen((std::string(KESTAL_LOG_PROGRAM) + " " + arguments + " 2>&1").c_str(), "r");
    if (!pipe) return {-1, ""};
    char buffer[4096];
    // Read to the end before pclose, or the program could be cut off while still writing.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    const int status = ::pclose(pipe);
    // A program ended by a signal has no exit code, so it gives -1, as a failed popen does.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

TEST_F(LogToolTest, TheProgramIsTheEngineBehindItsCommandLine) {
    const auto help = RunProgram("--help");
    EXPECT_EQ(help.first, 0);
    EXPECT_EQ(help.second, logtool::UsageText());
    const auto version = RunProgram("--version");
    EXPECT_EQ(version.first, 0);
    EXPECT_EQ(version.second, logtool::VersionText());
    EXPECT_EQ(version.second.rfind("kestal-log ", 0), 0u);
    const auto wrong = RunProgram("--csv --json");
    EXPECT_EQ(wrong.first, logtool::UsageError);
    EXPECT_EQ(wrong.second,
              "kestal-log: --csv, --json and --html exclude each other\n"
              "Try 'kestal-log --help' for more information.\n");

    Options o;
    o.output = Output::Csv;
    o.modules = "1-3";
    ASSERT_EQ(Run(o), logtool::Done);
    const auto program = RunProgram("--csv --modules 1-3 " + LogPath());
    EXPECT_EQ(program.first, 0);
    // Since standard error is joined in, equality also shows that the program printed no message
    // beside the rows.
    EXPECT_EQ(program.second, out.str());
}

}  // namespace
}  // namespace kestal::testing

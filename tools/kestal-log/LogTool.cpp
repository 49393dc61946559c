/*
 * Runs the log tool: it turns the options into a window query, reads settings and log, and writes
 * a report, CSV, JSON or a text table. Run makes its checks in order, from the options to the
 * files, before the first record is written, and hands over to RunSubscribe or ShowPicture when
 * those are asked for. For a log file, LogQuery collects the stored records and LogFollower
 * reports later changes; both use the same filter, period and extra conditions. Messages go to the
 * error stream, so they do not mix with the records.
 */
#include "LogTool.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <limits>
#include <optional>
#include <ostream>

#include "LogSubscribe.h"
#include "log/EventJson.h"
#include "log/EventLog.h"
#include "log/EventPictureFile.h"
#include "log/LogExport.h"
#include "log/LogFile.h"
#include "log/LogFollow.h"
#include "log/LogQuery.h"
#include "log/LogReport.h"
#include "log/LogRows.h"
#include "log/LogWindowRules.h"
#include "log/PictureForms.h"
#include "log/StartTimeIndex.h"
#include "settings/ConfigFile.h"
#include "settings/FactorySettings.h"
#include "settings/FieldReader.h"
#include "settings/RegularFile.h"
#include "text/TerminalText.h"

namespace kestal::logtool {

namespace {

// The screen height only places panels, which a log tool has none of.
constexpr int AnyScreenHeight = 1080;
constexpr std::int64_t DefaultPeriodSec = 86'400;  // the window's lower picker starts a day back

// Returns false at the first unknown name; flags set before it stay set, so the caller has to give
// up the query.
bool SetTypes(LogFilter& f, const std::string& list) {
    f.typeOn = 1;
    std::size_t start = 0;
    // The <= also examines the empty piece after a last comma, so "gsm," is refused. For
    // "gsm,dect" the ends are 3 and 8, and start = 9 then stops the loop.
    while (start <= list.size()) {
        const std::size_t end = std::min(list.find(',', start), list.size());
        const std::string name = list.substr(start, end - start);
        if (name == "gsm")
            f.typeGsm = 1;
        else if (name == "dect")
            f.typeDect = 1;
        else if (name == "bluetooth")
            f.typeBluetooth = 1;
        else if (name == "wlan")
            f.typeWlan = 1;
        else
            return false;
        start = end + 1;
    }
    return true;
}

// A followed change under its record's number in the file (from 1), the number the console's
// lines and the published events carry.
void WriteChange(const Options& o, std::ostream& out, const LogChange& change,
                 const SettingsBlock& settings) {
    const EventRecord& r = change.record;
    const bool closed = change.closed;
    // The position counts from 0 and the JSON number from 1, so the first record of the file is
    // published as 1.
    const LogRow row = BuildLogRow(r, static_cast<int>(change.position), settings);
    switch (o.output) {
        case Output::Csv:
            out << LogCsvLine(r, row);
            break;
        case Output::Json:
            out << LogJsonLine(r, row, closed ? "closed" : "opened", change.position + 1);
            break;
        default:
            out << (closed ? "closed  " : "opened  ") << LogTextLine(row);
            break;
    }
}

// An inode number is unique only within its device, so both must match.
bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The file that output would overwrite when it is one of the inputs (under any name, through a
// link): the report over the post's log is the log lost.
std::optional<std::string> OutputOverInput(const Options& o, int outFd) {
    struct stat log {
    }, settings{}, output{};
    // stat() follows links, so a link to the log is recognised as the log itself.
    const bool haveLog = ::stat(o.logPath.c_str(), &log) == 0;
    const bool haveSettings = o.settingsPath && ::stat(o.settingsPath->c_str(), &settings) == 0;
    const bool toFile = o.output == Output::Html && o.htmlPath != "-";
    const bool haveOutput =
        toFile ? ::stat(o.htmlPath.c_str(), &output) == 0 : outFd >= 0 && ::fstat(outFd, &output) == 0;
    // A report file that does not exist yet cannot be an input. For standard output only a regular
    // file matters; a terminal or a pipe overwrites nothing.
    if (!haveOutput || (!toFile && !S_ISREG(output.st_mode))) return std::nullopt;
    if (haveLog && SameFile(log, output)) return o.logPath;
    if (haveSettings && SameFile(settings, output)) return *o.settingsPath;
    struct stat pictures {};
    // The picture file is an input too, whether named by an option or derived from the log's path.
    const std::string picturesPath = o.picturesPath.value_or(PicturesPathFor(o.logPath));
    if (::stat(picturesPath.c_str(), &pictures) == 0 && SameFile(pictures, output)) return picturesPath;
    return std::nullopt;
}

bool WriteReport(const std::string& path, const std::string& text, std::ostream& out) {
    if (path == "-") {
        out << text;
        return static_cast<bool>(out.flush());
    }
    // Opening with trunc empties the file at once, so OutputOverInput has to be asked before this
    // is called.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    // A full disk may show only when the buffer is written out, so the state is tested after the
    // flush.
    file.flush();
    return static_cast<bool>(file);
}

// The log is opened as the console opens it, so that a FIFO or a device at its name is refused
// rather than waited on for good. A log not made yet is waited for when following.
bool CheckLog(const Options& o, std::ostream& err) {
    // Opened only to see whether it can be; the later readers open the log by its path again.
    const int fd = OpenRegularFile(o.logPath, O_RDONLY);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    // errno still holds the reason from OpenRegularFile here; a call put in between could change
    // it.
    if (errno == ENOENT && o.follow) {
        err << "kestal-log: " << TerminalText(o.logPath) << " does not exist yet; waiting for it\n";
        return true;
    }
    if (errno == EINVAL)
        err << "kestal-log: " << TerminalText(o.logPath) << " is not a regular file\n";
    else
        err << "kestal-log: cannot open " << TerminalText(o.logPath) << ": " << std::strerror(errno) << "\n";
    return false;
}

std::string PicturesPath(const Options& o) {
    return o.picturesPath.value_or(PicturesPathFor(o.logPath));
}

// --picture N: the picture, when the log's record N is the event it was taken of.
int ShowPicture(const Options& o, std::ostream& out, std::ostream& err) {
    // The option must be set: Run calls this only when it is.
    const std::int64_t n = *o.picture;
    EventRecord record{};
    {
        // Record numbers start at 1 and positions in the file at 0, hence n - 1. The block closes
        // the log before the pictures are read.
        LogFile log(o.logPath, LogFile::Mode::Read);
        if (!log.IsOpen() || log.Read(n - 1, &record, 1) != 1) {
            err << "kestal-log: " << TerminalText(o.logPath) << " holds no record " << n << "\n";
            return FileError;
        }
    }
    const PictureRead read = ReadPictureFile(PicturesPath(o));
    // Damage is only a warning: the pictures read before it are still searched.
    if (read.damaged)
        err << "kestal-log: " << TerminalText(PicturesPath(o)) << " is damaged; read as far as it is sound\n";
    const PictureIndex pictures(read.pictures);
    // The key is made from the record as well as its number, so a picture of another event under
    // the same number is not shown. FindRecord below goes by number alone, to explain that case.
    const EventPicture* picture = pictures.Find(PictureKeyOf(record, n));
    if (!picture) {
        err << "kestal-log: record " << n << " has no picture";
        if (pictures.FindRecord(n)) err << " (the one under its number was taken of another event)";
        err << "\n";
        return FileError;
    }
    if (o.output == Output::Json)
        out << JsonLine(PictureJson(*picture));
    else
        out << PictureText(*picture);
    out.flush();
    return out ? Done : FileError;
}

}  // namespace

bool WindowQuery::Extra(const EventRecord& r) const {
    // A duration of 0 means the event is still open.
    if (openOnly && r.duration != 0) return false;
    // kinds is a bit set in which 0 sets no condition. The value 5 has bits 0 and 2 set, so a
    // record passes when it has alarm kind 0 or 2.
    if (kinds == 0) return true;
    for (int k = 0; k < AlarmKindCount; ++k)
        if ((kinds >> k & 1u) && r.alarmKinds[k]) return true;
    return false;
}

// Problems come back in q.error and the rest of the query may then be half filled, so error has to
// be checked first. A wrong type list replaces the message of a wrong module list.
WindowQuery BuildWindowQuery(const Options& o, std::int64_t now) {
    WindowQuery q;
    LogFilter& f = q.filter;
    // The factory values of a filter, as a window shows them before anything is ticked.
    f.minDurationSec = 10;
    f.frequencyFromMHz = 70;
    f.frequencyToMHz = 1200;
    f.useConditions = o.AnyFilter();
    // The period limits are switched on only when given, although from and to always get values.
    // With now = 1,000,000 and no options, from is 913,600 but filters nothing.
    f.fromOn = o.from.has_value();
    f.toOn = o.to.has_value();
    q.from = o.from.value_or(now - DefaultPeriodSec);
    q.to = o.to.value_or(now);
    if (o.minLength) {
        f.minDurationOn = 1;
        f.minDurationSec = LeadingInteger(*o.minLength);
    }
    // The length is kept as it was typed for the report, while the filter uses the number read
    // from it.
    q.minLengthText = o.minLength.value_or(std::to_string(f.minDurationSec));
    if (o.frequency) {
        f.frequencyOn = 1;
        // The search starts at the second character, so a leading minus sign is not taken for the
        // separator. "430-440" gives 430 to 440; "433" has no dash and gives 433 for both ends.
        const auto dash = o.frequency->find('-', 1);
        f.frequencyFromMHz = LeadingInteger(o.frequency->substr(0, dash));
        f.frequencyToMHz =
            dash == std::string::npos ? f.frequencyFromMHz : LeadingInteger(o.frequency->substr(dash + 1));
    }
    if (o.modules) {
        f.selectedModulesOn = 1;
        if (!ParseModuleList(*o.modules, f.moduleSelected)) q.error = std::string(ModuleListFormatError);
    }
    if (o.types && !SetTypes(f, *o.types))
        q.error = "not a signal type in " + *o.types + " (gsm, dect, bluetooth, wlan)";
    q.kinds = o.kinds;
    q.openOnly = o.openOnly;
    return q;
}

// Returns Done, UsageError for options that cannot be used, or FileError when something cannot be
// read or written.
int Run(const Options& o, RunContext& context) {
    std::ostream& out = context.out;
    std::ostream& err = context.err;
    if (o.help) {
        out << UsageText();
        return Done;
    }
    if (o.version) {
        out << VersionText();
        return Done;
    }
    const WindowQuery q = BuildWindowQuery(o, context.now);
    if (!q.error.empty()) {
        err << "kestal-log: " << TerminalText(q.error) << "\n";
        return UsageError;
    }
    // The factory values come first, so the block is filled even without a settings file.
    SettingsBlock settings{};
    FactorySettings(settings, AnyScreenHeight, [] {});
    if (o.settingsPath && !ReadSettingsFile(*o.settingsPath, settings)) {
        err << "kestal-log: " << TerminalText(*o.settingsPath) << " is no settings file that can be read\n";
        return FileError;
    }
    // Leaves before the checks of the log, since a subscription reads none.
    if (!o.subscribe.empty()) return RunSubscribe(o, context, q, settings);
    // Comes before everything else that opens the log, so that a FIFO is turned away here and does
    // not block a later reader.
    if (!CheckLog(o, err)) return FileError;
    // Has to come before any output, because writing the report empties its file.
    if (const auto input = OutputOverInput(o, context.outFd)) {
        err << "kestal-log: the output would overwrite " << TerminalText(*input) << ", which it reads\n";
        return UsageError;
    }
    if (!CouldBeEventLog(o.logPath)) {
        err << "kestal-log: " << TerminalText(o.logPath) << " is not an event log\n";
        return FileError;
    }
    if (o.picture) return ShowPicture(o, out, err);

    // A new process knows no index: one pass over the start times builds it (as the console's
    // start-up count does), and with --follow finds the open events to watch.
    LogFollower follower(o.logPath, q.filter, q.from, q.to,
                         [&q](const EventRecord& r) { return q.Extra(r); });
    StartTimeIndex index;
    // The index goes by start time, so the query is given it only when the period has a lower
    // limit.
    const bool useIndex = q.filter.useConditions && q.filter.fromOn;
    if (o.follow || useIndex) follower.Start(&index);
    LogQuery query(o.logPath, q.filter, q.from, q.to, std::numeric_limits<std::int64_t>::max(),
                   useIndex ? &index : nullptr);
    // The same test as the follower's, so stored records and later changes are chosen alike. Both
    // lambdas refer to q, which lives until Run returns.
    query.AlsoRequire([&q](const EventRecord& r) { return q.Extra(r); });
    // Only the report is the window's, with its limit; the exports and the table hold every record.
    const bool windowLimit = o.output == Output::Html && !o.all;
    if (!windowLimit) query.SetLimit(std::numeric_limits<std::int64_t>::max());
    query.Run();
    if (windowLimit && query.Truncated())
        err << "kestal-log: " << TooManyRecordsWarning << " (--all writes them all)\n";
    // The two lists run parallel: numbers[i] is the number in the file of records[i], so both must
    // be read with the same index.
    const auto records = query.Records();
    const auto numbers = query.Numbers();
    // The pictures are read only for the forms that show them.
    PictureIndex pictures;
    if (o.output == Output::Html || o.output == Output::Json) {
        PictureRead read = ReadPictureFile(PicturesPath(o));
        if (read.damaged)
            err << "kestal-log: " << TerminalText(PicturesPath(o))
                << " is damaged; read as far as it is sound\n";
        pictures = PictureIndex(std::move(read.pictures));
    }

    // The report is complete in itself and returns here, before the sorting and the follow loop.
    if (o.output == Output::Html) {
        const ReportPeriod period = ReportPeriodTexts(q.filter, q.from, q.to);
        const std::string text = LogReportText(
            {settings, period.fromText, period.toText, q.minLengthText, records, numbers, &pictures});
        if (!WriteReport(o.htmlPath, text, out)) {
            err << "kestal-log: cannot write " << TerminalText(o.htmlPath) << "\n";
            return FileError;
        }
        return Done;
    }

    // Holds indexes into records, not the records themselves. If order is {2, 0, 1}, the first
    // line shows records[2] with numbers[2].
    const std::vector<int> order =
        SortLogRecords(records, settings.logSortColumn, settings.logSortDescending != 0);
    switch (o.output) {
        case Output::Csv:
            out << LogCsvHeader();
            for (std::size_t k = 0; k < order.size(); ++k) {
                const EventRecord& r = records[order[k]];
                // The row is built with its place in the sorted output, k, not with its number in
                // the file.
                out << LogCsvLine(r, BuildLogRow(r, static_cast<int>(k), settings));
            }
            break;
        case Output::Json:
            for (std::size_t k = 0; k < order.size(); ++k) {
                const EventRecord& r = records[order[k]];
                const std::int64_t number = numbers[order[k]];
                // The state is left empty, as a stored record is not a change; lines written while
                // following say opened or closed. Find gives the picture under the record's own
                // key.
                out << LogJsonLine(r, BuildLogRow(r, static_cast<int>(k), settings), {}, number,
                                   pictures.Find(PictureKeyOf(r, number)));
            }
            break;
        default:
            if (records.empty()) {  // the list's own "No events" row
                out << LogTextTable(LogListRows(records, settings), settings.logSortColumn,
                                    settings.logSortDescending != 0);
                break;
            }
            // Takes a function for the rows, so the table's rows need not be gathered in a list
            // here first.
            WriteLogTextTable(
                out, order.size(),
                [&](std::size_t k) { return BuildLogRow(records[order[k]], static_cast<int>(k), settings); },
                settings.logSortColumn, settings.logSortDescending != 0);
            break;
    }
    // Sends out the stored records before the first wait, which could otherwise hold them back in
    // the buffer.
    out.flush();

    // Asks whether to go on before every wait. Each round is flushed, so a reader at the other end
    // of a pipe sees changes as they come.
    while (o.follow && context.keepFollowing()) {
        context.waitForPoll();
        for (const LogChange& change : follower.Poll()) WriteChange(o, out, change, settings);
        out.flush();
    }
    // The stream keeps an earlier write failure, so one test at the end covers all the output.
    return out ? Done : FileError;
}

}  // namespace kestal::logtool

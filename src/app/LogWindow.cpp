/*
 * Turns the operator's filter edits and the two timers' calls into queries over the event log, and
 * the records read into list rows or a report file. The control handlers write into the settings
 * block and, where the change can alter the result, raise filtersChanged_, which OnTimer2 later
 * answers with a refill. FillLogList, ContinueRefill and FinishFill share the single query_ slot:
 * the first starts a query, the second steps it, and the third takes the records and goes by
 * fillKind_. While a report's query still reads, both timers put off their refill.
 */
#include "app/LogWindow.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "log/LogReport.h"
#include "log/LogWindowRules.h"
#include "settings/FieldReader.h"

namespace kestal {

namespace {

// Creates (or empties) the file and writes all of text to disk; false on any failure.
bool WriteWholeFile(const std::string& path, std::string_view text) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        // A signal came before any byte was written: the same range is tried again.
        if (n < 0 && errno == EINTR) continue;
        // A write that makes no progress would loop forever; leaving with done short makes the
        // result false.
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    // Empty text skips the loop with 0 == 0, so only fsync decides; after a short write fsync is
    // not called.
    const bool ok = done == text.size() && ::fsync(fd) == 0;
    // close stands first in the condition so that the descriptor is released even when ok is
    // already false.
    return ::close(fd) == 0 && ok;
}

}  // namespace

// The settings, log and host are held by reference and must outlive the window. windowIndex
// selects the entry of settings_.logFilter and is not range-checked here.
LogWindow::LogWindow(int windowIndex, Context context)
    : windowIndex_(windowIndex),
      settings_(context.settings),
      log_(context.log),
      host_(context.host),
      resetEventCounters_(std::move(context.resetEventCounters)) {}

std::string LogWindow::Title() const {
    return windowIndex_ == 0 ? "Log (window 1)" : "Log (window 2)";
}

void LogWindow::Create(std::int64_t now) {
    created_ = true;
    ForceFirstOpenFilter(F());
    to_ = now;
    // With now = 1,000,000 the period starts at 913,600.
    from_ = now - DefaultPeriodSec;
    toPickerEnabled_ = false;  // the upper-bound picker starts disabled
    // Putting the texts into the edits runs their handlers, which read the values back.
    OnFrequencyFromText(std::to_string(F().frequencyFromMHz));
    OnFrequencyToText(std::to_string(F().frequencyToMHz));
    OnMinLengthText(std::to_string(F().minDurationSec));
    OnModuleListText(FormatModuleList(F().moduleSelected));
    // Comes after the picker was disabled above, since it enables it again when the stored filter
    // has both the conditions and the upper bound on.
    EnableConditionControls();
    // The handlers above raise the flag only while their conditions are on, so it is set here in
    // any case; the next OnTimer2 then fills the list.
    filtersChanged_ = true;
}

// Can only switch the upper-bound picker on; unticking the bound in OnToOn switches it off.
void LogWindow::EnableConditionControls() {
    conditionControlsEnabled_ = F().useConditions != 0;
    if (F().useConditions && F().toOn) toPickerEnabled_ = true;
}

std::string LogWindow::ColumnHeader(int column) const {
    return LogColumnHeader(column, settings_.logSortColumn, settings_.logSortDescending != 0);
}

// ---- control handlers ----

void LogWindow::OnUseConditions(bool conditions) {
    F().useConditions = conditions ? 1 : 0;
    EnableConditionControls();
    RequestRefresh(true);
}

void LogWindow::OnFromOn(bool ticked) {
    F().fromOn = ticked;
    // With the full list shown, the tick is stored but cannot change the rows, so no refill is
    // asked for.
    RequestRefresh(F().useConditions);
}

// The two times live in this object and not in the settings block, unlike the other filter values.
void LogWindow::OnPickersChanged(std::int64_t from, std::int64_t to) {
    from_ = from;
    to_ = to;
    RequestRefresh(true);
}

void LogWindow::OnToOn(bool ticked) {
    F().toOn = ticked;
    toPickerEnabled_ = ticked;
    if (ticked && settings_.logNoDateWarning == 0) host_.RunDateWarningDialog(settings_.logNoDateWarning);
    RequestRefresh(true);
}

void LogWindow::OnMinDurationOn(bool ticked) {
    F().minDurationOn = ticked;
    RequestRefresh(F().useConditions);
}

void LogWindow::OnMinLengthText(const std::string& text) {
    // The text is kept beside the number because the report is given the text as typed, while the
    // filter works with the number.
    minLengthText_ = text;
    F().minDurationSec = LeadingInteger(text);
    RequestRefresh(F().useConditions && F().minDurationOn);
}

void LogWindow::OnFrequencyOn(bool ticked) {
    F().frequencyOn = ticked;
    RequestRefresh(F().useConditions);
}

void LogWindow::OnFrequencyFromText(const std::string& text) {
    frequencyFromText_ = text;
    F().frequencyFromMHz = LeadingInteger(text);
    RequestRefresh(F().useConditions && F().frequencyOn);
}

void LogWindow::OnFrequencyToText(const std::string& text) {
    frequencyToText_ = text;
    F().frequencyToMHz = LeadingInteger(text);
    RequestRefresh(F().useConditions && F().frequencyOn);
}

void LogWindow::OnTypeOn(bool ticked) {
    F().typeOn = ticked;
    RequestRefresh(F().useConditions);
}

void LogWindow::OnTypeBox(SignalTypeBox box, bool ticked) {
    switch (box) {
        case SignalTypeBox::Gsm:
            F().typeGsm = ticked;
            break;
        case SignalTypeBox::Dect:
            F().typeDect = ticked;
            break;
        case SignalTypeBox::Bluetooth:
            F().typeBluetooth = ticked;
            break;
        case SignalTypeBox::Wlan:
            F().typeWlan = ticked;
            break;
    }
    // A box matters only while both the conditions and the type filter are on: with useConditions
    // 1 and typeOn 0 it is stored without a refill.
    RequestRefresh(F().useConditions && F().typeOn);
}

void LogWindow::OnAllModules(bool ticked) {
    // Shares one field with OnSelectedModules, inverted: ticking this one and unticking the other
    // both give 0, so the order of the two calls does not matter.
    F().selectedModulesOn = ticked ? 0 : 1;
    RequestRefresh(F().useConditions);
}

void LogWindow::OnSelectedModules(bool ticked) {
    F().selectedModulesOn = ticked;
    RequestRefresh(F().useConditions);
}

void LogWindow::OnModuleListText(const std::string& text) {
    moduleListText_ = text;
    if (!ParseModuleList(text, F().moduleSelected)) {
        host_.MessageBox(ModuleListFormatError, "Error!", MessageButtons::Ok, MessageIcon::Error);
        // The text stays as typed, but no refill is asked for.
        return;
    }
    RequestRefresh(F().useConditions && F().selectedModulesOn);
}

void LogWindow::OnAdditionalInfo(bool ticked) {
    settings_.logReportAdditionalInfo = ticked;
}

void LogWindow::OnAutoRefresh(bool ticked) {
    settings_.logAutoRefresh = ticked;
}

void LogWindow::OnColumnClick(int column) {
    // A true result runs the whole query again at once instead of reordering rows_.
    if (ClickLogColumn(settings_, column, listRows_)) FillLogList();
}

void LogWindow::OnCloseFromCaption(std::span<const int, LogColumnCount> widths) {
    for (int c = 0; c < LogColumnCount; ++c) settings_.logColumnWidth[c] = StoredColumnWidth(widths[c]);
}

void LogWindow::OnDeleteLogs() {
    if (host_.MessageBox(DeleteLogQuestion, "Warning!", MessageButtons::YesNo, MessageIcon::Exclamation) !=
        Answer::Yes)
        return;
    int error = 0;
    if (!log_.DeleteEventLog(&error)) {
        host_.MessageBox(
            "The log file " + log_.LogPath() + " could not be deleted: " + std::strerror(error) + ".",
            "Error!", MessageButtons::Ok, MessageIcon::Error);
        // Leaves before the refill and the counter reset, as the log was not deleted.
        return;
    }
    FillLogList();
    // The callback may be empty, and calling an empty std::function throws.
    if (resetEventCounters_) resetEventCounters_();
}

void LogWindow::OnSaveToFile() {
    // A list refill in progress does not block a report; FillLogList puts it off.
    if (Busy() && fillKind_ == FillKind::Report) return;  // one report at a time
    const auto chosen = host_.ChooseReportFile();
    if (!chosen) return;
    const std::string path = ReportFileName(*chosen);
    std::error_code error;
    // The error_code form does not throw; a failed check counts as "not there" and the question is
    // skipped.
    if (std::filesystem::exists(path, error) &&
        host_.MessageBox(OverwriteReportQuestion, "Warning", MessageButtons::YesNo,
                         MessageIcon::Exclamation) != Answer::Yes)
        return;
    // Created now, as the operator expects; written once the query has read its records.
    if (!WriteWholeFile(path, {})) return;
    reportPath_ = path;
    // Copied before FillLogList computes new period texts, so the report carries those of the
    // previous fill, or "_" if there was none.
    reportPeriodFrom_ = periodFromText_;
    reportPeriodTo_ = periodToText_;
    FillLogList(FillKind::Report);
}

// ---- timers and the refill ----

void LogWindow::OnTimer1() {
    if (!settings_.logAutoRefresh) return;
    log_.FlushEventLog();
    if (Busy() && fillKind_ == FillKind::Report)
        filtersChanged_ = true;  // refilled once the report is written
    else
        FillLogList();
}

// Edits made between two calls are merged into one refill. While a report is being read the flag
// stays set, so the refill is only delayed.
void LogWindow::OnTimer2() {
    if (!filtersChanged_ || (Busy() && fillKind_ == FillKind::Report)) return;
    FillLogList();
    filtersChanged_ = false;
}

// Starting a fill drops whatever query was running. The first slice runs before this returns, so a
// short query may already be finished by then.
void LogWindow::FillLogList(FillKind kind) {
    const LogFilter& f = Filter();
    ReportPeriod period = ReportPeriodTexts(f, from_, to_);
    periodFromText_ = std::move(period.fromText);
    periodToText_ = std::move(period.toText);
    // Must be tested before fillKind_ and query_ are overwritten below, as both still describe the
    // interrupted fill.
    if (Busy() && fillKind_ == FillKind::List && kind == FillKind::Report)
        filtersChanged_ = true;  // the list's refill comes again after the report
    fillKind_ = kind;
    query_.emplace(log_.StartQuery(f, from_, to_));
    queryGeneration_ = log_.Generation();
    ContinueRefill();
}

void LogWindow::ContinueRefill() {
    // An idle call after the query has finished does nothing.
    if (!query_) return;
    // The log was deleted or renumbered meanwhile: the query starts again on the new one.
    if (log_.Generation() != queryGeneration_) {
        // The filter and times are read again, so a restart uses their present values.
        query_.emplace(log_.StartQuery(Filter(), from_, to_));
        queryGeneration_ = log_.Generation();
    }
    if (query_->Step()) FinishFill();
}

void LogWindow::FinishFill() {
    // Moved out and the slot emptied first, so Busy() is already false while the message box below
    // is open. The local query stays alive until the records have been used.
    LogQuery query = std::move(*query_);
    query_.reset();
    const auto records = query.Records();
    if (query.Truncated())
        host_.MessageBox(TooManyRecordsWarning, "Warning", MessageButtons::Ok, MessageIcon::Exclamation);
    if (fillKind_ == FillKind::Report) {
        WriteReport(records, query.Numbers());
        // A report leaves the rows, their count and the list version as they were.
        return;
    }
    rows_ = LogListRows(records, settings_);
    // Raised once the new rows are in place, since a changed version tells the window to rebuild.
    ++listVersion_;
    listRows_ = static_cast<int>(rows_.size());
    // Counts the records, not the rows made from them.
    eventsShown_ = std::to_string(records.size());
}

void LogWindow::WriteReport(std::span<const EventRecord> records, std::span<const std::int64_t> numbers) {
    // Read anew for each report, from the path that belongs to the current log. The input below
    // points to this local, so it must not outlive this call.
    const PictureIndex pictures(ReadPictureFile(PicturesPathFor(log_.LogPath())).pictures);
    const LogReportInput input{settings_, reportPeriodFrom_, reportPeriodTo_, minLengthText_,
                               records,   numbers,           &pictures};
    WriteWholeFile(reportPath_, LogReportText(input));  // a failure is not reported
}

}  // namespace kestal

// A log window driven through its handlers, without widgets: the forced filter, which controls
// refresh, the enable rules, the date warning, deletion, the report and the sliced refill.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/LogWindow.h"
#include "app/TestHost.h"
#include "log/LogFixture.h"
#include "log/LogWindowRules.h"

namespace kestal::testing {
namespace {

// Plays the user for the dialogs the window opens. A test sets the answers in the fields before it
// calls a handler, and reads the count afterwards.
class LogWindowHost : public test::TestHost {
  public:
    // The reference is the setting that silences the warning, so writing 1 through it has the
    // effect of a user ticking the box before closing the dialog.
    void RunDateWarningDialog(std::int32_t& noDateWarning) override {
        ++dateWarnings;
        if (tickNoShow) noDateWarning = 1;
    }
    // An empty optional plays a file dialog that was cancelled.
    std::optional<std::string> ChooseReportFile() override { return reportChoice; }
    int dateWarnings = 0;
    bool tickNoShow = false;
    std::optional<std::string> reportChoice;
};

// Members are built in the order they are declared, so the log and the host exist before the
// window that is given them, and the window is destroyed first. The constructor body runs after
// all of them: the window is already built when the filter values are set, but a test calls Create
// only later.
class LogWindowTest : public ::testing::Test {
  protected:
    LogWindowTest() {
        settings.logOffDelay = 30;
        settings.logFilter[0].minDurationSec = 10;
        settings.logFilter[0].frequencyFromMHz = 70;
        settings.logFilter[0].frequencyToMHz = 1200;
        settings.logSortColumn = 2;
        log.SetPath(dir.File("protocol.dat"));
    }
    // Runs the remaining slices of a refill, as the program's idle time would. It ends only when
    // the window stops being busy, so rows are compared after it and not in the middle of a
    // refill.
    void Settle() {
        while (window.Busy()) window.ContinueRefill();
    }
    // The timer handler takes up changed filters and starts the refill; Settle then finishes it.
    void Refresh() {
        window.OnTimer2();
        Settle();
    }
    std::string ReadText(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    TempDir dir;
    LogWindowHost host;
    SettingsBlock settings{};
    // The log's clock reads this variable at each call, so a test moves time forward by assigning
    // to it.
    std::int64_t now = 1'700'000'000;
    EventLog log{settings, [this] { return now; }};
    int counterResets = 0;
    LogWindow window{0, {settings, log, host, [this] { ++counterResets; }}};
};

// The flags start as the reverse of what Create must force, so none of the later checks can pass
// just because a flag already had the right value.
TEST_F(LogWindowTest, TheFirstOpenForcesTheLastDayOfLongEventsAndFillsWithinASecond) {
    LogFilter& f = settings.logFilter[0];
    f.useConditions = 0;
    f.toOn = f.frequencyOn = f.typeOn = f.selectedModulesOn = 1;
    f.moduleSelected[2] = f.moduleSelected[3] = 1;
    // The records sit on the edges of the forced filter: one starts 90,000 seconds back, 3,600
    // before the lower limit of 86,400, and the durations 10 and 9 lie on the minimum of 10 and
    // just under it.
    EventRecord old = MakeRecord(0, now - 90'000), longer = MakeRecord(1, now - 100),
                brief = MakeRecord(2, now - 50), open = MakeRecord(3, now - 20);
    longer.duration = 10;
    brief.duration = 9;
    old.duration = 100;
    WriteAll(dir.File("protocol.dat"), {old, longer, brief, open});
    // Counting closes events a previous run left open, so the open record from the file can no
    // longer show as active. Only one queued after the count can.
    log.CountEventLog();  // marks the open one closed: queue a new open one
    log.QueueEventRecord(MakeRecord(4, now - 5));
    log.FlushEventLog();

    window.Create(now);
    EXPECT_EQ(window.Title(), "Log (window 1)");
    EXPECT_TRUE(f.useConditions && f.fromOn && f.minDurationOn);
    EXPECT_FALSE(f.toOn || f.frequencyOn || f.typeOn || f.selectedModulesOn);
    EXPECT_EQ(f.moduleSelected[2], 1);  // values stay
    // Indexes 2 and 3 are shown counted from one and joined into a range. The text is kept
    // although the module condition itself was switched off.
    EXPECT_EQ(window.ModuleListText(), "3-4");
    EXPECT_EQ(window.MinLengthText(), "10");
    EXPECT_EQ(window.FromTime(), now - 86'400);
    EXPECT_FALSE(window.ToPickerEnabled());
    EXPECT_TRUE(window.FiltersChanged());
    Refresh();
    EXPECT_FALSE(window.FiltersChanged());
    // The old record fails the lower limit, the brief one misses the minimum by a second and the
    // one closed by the count drops out too. What remains is module index 1, shown as 2, and the
    // queued event, which is listed although it has no duration yet.
    ASSERT_EQ(window.Rows().size(), 2u);
    EXPECT_EQ(window.Rows()[0][1].text, "2 ");
    EXPECT_EQ(window.Rows()[1][3].text, "ACTIVE");
    EXPECT_EQ(window.EventsShownText(), "2");
}

TEST_F(LogWindowTest, EachControlRefreshesOnlyWhereItsConditionIsInForce) {
    window.Create(now);
    Refresh();
    // The cases build on each other and must stay in this order: the upper frequency refreshes
    // only because the case before it switched the frequency condition on, and the last three run
    // with the conditions off.
    struct Case {
        const char* control;
        std::function<void()> act;
        bool refresh;
    } cases[] = {
        {"1007 with conditions", [&] { window.OnFromOn(false); }, true},
        {"1010 with conditions", [&] { window.OnTypeOn(false); }, true},
        {"1011 without 1010", [&] { window.OnTypeBox(SignalTypeBox::Gsm, true); }, false},
        {"1003 without 1009", [&] { window.OnFrequencyFromText("100"); }, false},
        {"1009", [&] { window.OnFrequencyOn(true); }, true},
        {"1006 with 1009", [&] { window.OnFrequencyToText("500"); }, true},
        {"1002 with 1008", [&] { window.OnMinLengthText("  30s"); }, true},
        {"1023 without 1022", [&] { window.OnModuleListText("1,2"); }, false},
        {"1022", [&] { window.OnSelectedModules(true); }, true},
        {"1023 with 1022", [&] { window.OnModuleListText("5"); }, true},
        {"1023 bad text", [&] { window.OnModuleListText("1,a"); }, false},
        {"1005", [&] { window.OnAdditionalInfo(false); }, false},
        {"1024", [&] { window.OnAutoRefresh(false); }, false},
        {"1029/1030", [&] { window.OnPickersChanged(now - 10, now); }, true},
        {"1014 full list", [&] { window.OnUseConditions(false); }, true},
        {"1008 without conditions", [&] { window.OnMinDurationOn(false); }, false},
        {"1017 without conditions", [&] { window.OnAllModules(true); }, false},
        {"1004 always", [&] { window.OnToOn(false); }, true},
    };
    for (const auto& c : cases) {
        c.act();
        // The flag is read before the refresh that clears it. Without that refresh a change from
        // one case would still be pending in the next and hide a wrong result.
        EXPECT_EQ(window.FiltersChanged(), c.refresh) << c.control;
        Refresh();
    }
    const LogFilter& f = settings.logFilter[0];
    // The box was ticked while its condition was off: the value is stored all the same, it only
    // causes no refresh.
    EXPECT_EQ(f.typeGsm, 1);
    EXPECT_EQ(f.frequencyFromMHz, 100);
    // Typed as "  30s": leading blanks are skipped and the text after the digits is ignored.
    EXPECT_EQ(f.minDurationSec, 30);
    EXPECT_EQ(f.selectedModulesOn, 0);
    EXPECT_EQ(f.moduleSelected[0], 1);  // "1,a": module 1 stays selected
    EXPECT_EQ(settings.logReportAdditionalInfo, 0);
    // Exactly one message shows that the lists "1,2" and "5" were accepted and that only "1,a" was
    // refused.
    EXPECT_EQ(host.Messages(), std::vector<std::string>{std::string(ModuleListFormatError)});
    EXPECT_EQ(host.Captions(), std::vector<std::string>{"Error!"});
}

TEST_F(LogWindowTest, FullListDisablesTheConditionsButLeavesTheUpperPickerAndTheDateWarningCanBeSilenced) {
    window.Create(now);
    window.OnToOn(true);
    EXPECT_EQ(host.dateWarnings, 1);
    EXPECT_TRUE(window.ToPickerEnabled());
    // The upper picker follows its own tick and not the conditions, so it stays enabled here while
    // the condition controls do not.
    window.OnUseConditions(false);
    EXPECT_FALSE(window.ConditionControlsEnabled());
    EXPECT_TRUE(window.ToPickerEnabled());
    window.OnToOn(false);
    EXPECT_EQ(host.dateWarnings, 1);  // unticking asks nothing
    EXPECT_FALSE(window.ToPickerEnabled());
    // From here the dialog comes back with its box ticked. The next tick still shows it, which
    // makes two, and the one after that finds the setting at 1 and shows nothing.
    host.tickNoShow = true;
    window.OnToOn(true);
    window.OnToOn(false);
    window.OnToOn(true);
    EXPECT_EQ(host.dateWarnings, 2);
    EXPECT_EQ(settings.logNoDateWarning, 1);
}

TEST_F(LogWindowTest, SortClicksRefillAndDeletionAsksThenEmptiesAndResetsTheCounters) {
    for (int i = 0; i < 3; ++i) {
        EventRecord r = MakeRecord(i, now - 100 + i);
        r.duration = 50;
        log.QueueEventRecord(r);
    }
    // The index is kept so that this event can be closed after the log it belongs to has been
    // deleted.
    const RecordIndex open = log.QueueEventRecord(MakeRecord(9, now - 30));
    log.FlushEventLog();
    window.Create(now);
    Refresh();
    ASSERT_EQ(window.Rows().size(), 4u);
    // Column 2 is already the sort column, so the click reverses the order. The newest record, of
    // module index 9, comes first and is shown as 10.
    window.OnColumnClick(2);
    Settle();
    EXPECT_EQ(window.ColumnHeader(2), "v Time");
    EXPECT_EQ(window.Rows()[0][1].text, "10 ");
    const std::uint32_t version = window.ListVersion();
    // A click on this column leaves the list as it is, which the unchanged version shows.
    window.OnColumnClick(11);
    EXPECT_EQ(window.ListVersion(), version);

    window.OnDeleteLogs();  // answered No
    EXPECT_EQ(window.Rows().size(), 4u);
    host.questionAnswer = Answer::Yes;
    window.OnDeleteLogs();
    Settle();
    EXPECT_EQ(host.Captions().back(), "Warning!");
    // An empty list still has two rows, and the second carries the text. They are not events, so
    // the counter below shows 0.
    ASSERT_EQ(window.Rows().size(), 2u);
    EXPECT_EQ(window.Rows()[1][2].text, "No events");
    EXPECT_EQ(window.EventsShownText(), "0");
    // Once and not twice: the deletion answered with No must not reset anything.
    EXPECT_EQ(counterResets, 1);
    // The event open during the deletion closes without touching the new log.
    const RecordIndex fresh = log.QueueEventRecord(MakeRecord(20, now));
    log.FlushEventLog();
    // Time has to move before the old event closes. Otherwise a close that wrongly reached the new
    // record would write a duration of 0 and the check below could not tell.
    now += 100;
    log.CloseEventRecord(open);
    EXPECT_EQ(ReadAll(dir.File("protocol.dat"))[0].duration, 0);
    EXPECT_TRUE(log.CloseEventRecord(fresh));
}

TEST_F(LogWindowTest, ALogThatCannotBeRemovedIsReportedAndNothingChanges) {
    // One record is written and a second only queued, so the test can show that a failed deletion
    // loses neither the count nor the pending event.
    log.QueueEventRecord(MakeRecord(0, now - 5));
    log.FlushEventLog();
    log.QueueEventRecord(MakeRecord(1, now - 1));
    window.Create(now);
    Refresh();
    host.questionAnswer = Answer::Yes;
    // A directory in its place: not even root can unlink it.
    std::filesystem::remove(dir.File("protocol.dat"));
    // The entry inside keeps the directory from being empty, so a removal that also handles empty
    // directories fails as well.
    std::filesystem::create_directories(dir.File("protocol.dat") + "/inside");
    window.OnDeleteLogs();
    EXPECT_EQ(host.Captions().back(), "Error!");
    EXPECT_EQ(host.Messages().back(),
              "The log file " + dir.File("protocol.dat") + " could not be deleted: Is a directory.");
    EXPECT_EQ(log.RecordCount(), 1u);
    EXPECT_EQ(log.PendingCount(), 1u);
    EXPECT_EQ(counterResets, 0);
}

TEST_F(LogWindowTest, TheReportAsksOnceBeforeOverwritingAndWritesTheWindowsRows) {
    EventRecord r = MakeRecord(0, now - 60);
    r.duration = 40;
    log.QueueEventRecord(r);
    log.FlushEventLog();
    window.Create(now);
    Refresh();
    const std::string chosen = dir.File("report");
    // The chosen name has no extension; the window adds .html, which is why the file is read under
    // the longer name.
    host.reportChoice = chosen;
    window.OnSaveToFile();
    Settle();
    const std::string text = ReadText(chosen + ".html");
    // Searching backwards from position 0 can match only at the start, so this checks what the
    // text begins with.
    EXPECT_EQ(text.rfind("<HTML>\n", 0), 0u);
    EXPECT_NE(text.find("<TD align=middle>00:00:40</TD>"), std::string::npos);
    EXPECT_TRUE(host.Boxes().empty());

    // The temporary stream is closed at the end of the statement, so the marker text is on disk
    // before the save looks for an existing file.
    std::ofstream(chosen + ".html") << "kept";
    window.OnSaveToFile();  // answered No
    Settle();
    EXPECT_EQ(ReadText(chosen + ".html"), "kept");
    EXPECT_EQ(host.Messages(), std::vector<std::string>{std::string(OverwriteReportQuestion)});
    // Cancelling the file dialog ends the save before any question, so the number of boxes stays
    // at one.
    host.reportChoice.reset();
    window.OnSaveToFile();
    EXPECT_EQ(host.Boxes().size(), 1u);
}

TEST_F(LogWindowTest, AHugeQueryRunsInSlicesAndEveryRefillThatReachesTheLimitWarns) {
    std::vector<EventRecord> records;
    for (int i = 0; i < 5 * LogQuery::SliceRecords; ++i)
        records.push_back(MakeRecord(i % 32, now - 80'000 + i / 100));
    // Being last, it is found only if the query carries on through every slice.
    records.back().duration = 10;  // the only long one, at the end
    // With 5 seconds these records count as closed and still fall below the minimum of 10.
    for (auto& r : records)
        if (r.duration == 0) r.duration = 5;
    records.back().duration = 10;
    WriteAll(dir.File("protocol.dat"), records);
    log.CountEventLog();
    window.Create(now);
    window.OnTimer2();
    // Starts at one to count the timer call above along with the continuations.
    int slices = 1;
    for (; window.Busy(); ++slices) window.ContinueRefill();
    EXPECT_GE(slices, 5);
    ASSERT_EQ(window.Rows().size(), 1u);
    EXPECT_EQ(window.EventsShownText(), "1");

    // Without the minimum duration every record qualifies, so this refill runs into the list limit
    // and gives the first warning.
    window.OnMinDurationOn(false);
    Refresh();
    window.OnTimer1();  // auto refresh off: nothing
    EXPECT_FALSE(window.Busy());
    settings.logAutoRefresh = 1;
    window.OnTimer1();  // flushes and refills, warning again
    Settle();
    EXPECT_EQ(window.Rows().size(), static_cast<std::size_t>(LogQuery::MaxListedRecords));
    // Two warnings for the two refills that reached the limit; the first query, with its single
    // row, gave none.
    EXPECT_EQ(host.Messages(), std::vector<std::string>(2, std::string(TooManyRecordsWarning)));
}

TEST_F(LogWindowTest, ClosingFromTheCaptionKeepsTheWidthsWithinAByte) {
    const int widths[LogColumnCount] = {30, 300, 90, 60, 110, 100, 90, 105, 90, 90, 100, 256};
    // Widths are limited, not cut down to their low byte, which would turn 300 into 44 and 256
    // into 0.
    window.OnCloseFromCaption(widths);
    EXPECT_EQ(settings.logColumnWidth[1], 255);
    EXPECT_EQ(settings.logColumnWidth[11], 255);
    EXPECT_EQ(settings.logColumnWidth[4], 110);
}

}  // namespace
}  // namespace kestal::testing

// The log list's rows (one function for list and report), its sort, the module-list syntax and
// the report's bytes, names and escaping.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "log/LogFixture.h"
#include "log/LogReport.h"
#include "log/LogRows.h"
#include "log/LogWindowRules.h"

namespace kestal::testing {
namespace {

// Compares rows, sort orders, column titles, module lists and the HTML report with literal
// expected results. The tests that format times derive from this fixture, which sets the process
// to UTC first, because the expected texts would otherwise depend on the machine's zone. Dc and
// ScannerAt build the two kinds of record that the row, sort and report tests vary. LogReportBytes
// adds settings with two named modules, which its tests then change before they build the report
// text.
class FixedZone : public ::testing::Test {
  protected:
    void SetUp() override {
        ::setenv("TZ", "UTC", 1);
        ::tzset();
    }
};

// Detector levels and thresholds are in quarter decibels, so a level of 100 shows as 25.0 and a
// threshold of 80 as 20.0. MakeRecord has already set the DC alarm.
EventRecord Dc(std::uint8_t level, std::uint8_t threshold) {
    EventRecord r = MakeRecord(0, 0);
    r.levelDc = level;
    r.thresholdDc = threshold;
    r.duration = 25;
    return r;
}

// The DC alarm from MakeRecord is cleared so that the scanner columns alone are in alarm. Width
// code 5 shows as 3.0, and the levels 190 and 95 as 50.0 and 25.0, a different scale from the
// detector's quarters.
EventRecord ScannerAt(double mhz) {
    EventRecord r = MakeRecord(2, 0);
    r.alarmKinds[DetectorDc] = 0;
    r.alarmKinds[Scanner] = 1;
    r.frequencyMHz = mhz;
    r.widthCode = 5;
    r.levelScanner = 190;
    r.levelZero = 95;
    return r;
}

using LogRowsTest = FixedZone;

TEST_F(LogRowsTest, CellsAndCommentsFollowTheRecordsKinds) {
    SettingsBlock s{};
    std::strcpy(s.moduleName[0], "Hall");
    EventRecord dcAc = Dc(100, 80);
    dcAc.alarmKinds[DetectorAc] = 1;
    dcAc.thresholdAc = 40;
    // Three whole days after 1 January is the 4th, and the text puts the day before the month.
    dcAc.startTime = 86400 * 3 + 3600 + 62;  // 04-01 01:01:02
    // The row number is the zero-based position plus one, so 6 shows as 7; the module number is
    // shifted the same way.
    LogRow row = BuildLogRow(dcAc, 6, s);
    EXPECT_EQ(row[0].text, "7");
    EXPECT_EQ(row[1].text, "1 Hall");
    EXPECT_EQ(row[2].text, "04-01 01:01:02");
    EXPECT_EQ(row[8].text, "25.0");
    // The AC cell is red although its level is 0: the colour follows the alarm kind, not the
    // value.
    EXPECT_TRUE(row[8].red && row[9].red);
    // The comment gives the thresholds that were passed, 80 / 4 and 40 / 4, not the amount above
    // them.
    EXPECT_EQ(row[11].text, ">20.0dB  >10.0dB");
    EXPECT_FALSE(row[11].red);
    for (int c = 4; c <= 7; ++c) EXPECT_TRUE(row[c].placeholder) << c;

    row = BuildLogRow(ScannerAt(948.3), 0, s);
    EXPECT_EQ(row[4].text, "948");
    EXPECT_EQ(row[5].text, "3.0");
    EXPECT_EQ(row[6].text, "50.0");
    EXPECT_EQ(row[7].text, "25.0");
    EXPECT_TRUE(row[4].red && row[7].red);
    EXPECT_FALSE(row[8].red);
    EXPECT_EQ(row[11].text, " GSM900 base");
    // A scanner alarm with frequency 0.0 has no frequency to show, so its cell stays a
    // placeholder.
    EXPECT_TRUE(BuildLogRow(ScannerAt(0.0), 0, s)[4].placeholder);

    EventRecord lost = Dc(100, 80);
    // The DC alarm is still set in this record; the lost connection takes precedence and blanks
    // the measured columns.
    lost.alarmKinds[NoConnect] = 1;
    row = BuildLogRow(lost, 0, s);
    EXPECT_EQ(row[11].text, "NO CONNECT");
    EXPECT_TRUE(row[11].red);
    for (int c = 4; c <= 10; ++c) EXPECT_TRUE(row[c].placeholder && row[c].text.empty()) << c;

    // A damaged record's module beyond the name table: its number alone.
    EventRecord damaged = Dc(1, 1);
    // The number must be formed without reading moduleName[200]. The space that separates it from
    // a name stays.
    damaged.module = 200;
    EXPECT_EQ(BuildLogRow(damaged, 0, s)[1].text, "201 ");
    // Names are Windows-1251 bytes.
    std::strcpy(s.moduleName[0], "\xC7\xE0\xEB");
    // The row text is UTF-8, so the three name bytes become Cyrillic letters on the way.
    EXPECT_EQ(BuildLogRow(Dc(1, 1), 0, s)[1].text, "1 Зал");
}

TEST_F(LogRowsTest, DurationsAndFrequencyRemarks) {
    const SettingsBlock s{};
    // 0 stands for a running event and 1 for one closed without a measured length. 90061 seconds
    // is a day, an hour, a minute and a second, and the day is dropped from the text.
    struct Case {
        std::int64_t duration;
        const char* text;
    } durations[] = {{0, "ACTIVE"}, {1, "CLOSED"}, {90061, "01:01:01"}, {59, "00:00:59"}};
    for (const auto& c : durations) {
        EventRecord r = Dc(1, 1);
        r.duration = c.duration;
        EXPECT_EQ(BuildLogRow(r, 0, s)[3].text, c.text);
    }
    // The values sit at the edges of the bands: 935.0 gets no remark while 935.1 does, and 50.0 is
    // marked while 51.0 is not.
    struct Remark {
        double mhz;
        const char* remark;
    } remarks[] = {{433.2, ""},    {50.0, " TV"},  {51.0, ""},
                   {47.01, " TV"}, {935.0, ""},    {935.1, " GSM900 base"},
                   {960.0, ""},    {928.9, " TV"}, {175.5, " TV"}};
    for (const auto& c : remarks) EXPECT_EQ(BuildLogRow(ScannerAt(c.mhz), 0, s)[11].text, c.remark) << c.mhz;
}

TEST_F(LogRowsTest, TheSortIsStableInBothDirectionsAndSomeColumnsDoNotSort) {
    std::vector<EventRecord> records;
    const std::int64_t durations[] = {30, 0, 1, 30, 0};
    for (std::int64_t d : durations) {
        EventRecord r = Dc(1, 1);
        r.duration = d;
        records.push_back(r);
    }
    records.push_back(ScannerAt(500));  // the others sort as 0 MHz
    records[5].duration = 30;
    // Records 1 and 4 have duration 0, record 2 has 1, and records 0, 3 and 5 have 30.
    EXPECT_EQ(SortLogRecords(records, 3, false), (std::vector<int>{1, 4, 2, 0, 3, 5}));
    // Equal durations keep their file order here too, 0, 3, 5. Simply reversing the ascending
    // result would give 5, 3, 0.
    EXPECT_EQ(SortLogRecords(records, 3, true), (std::vector<int>{0, 3, 5, 2, 1, 4}));
    // All six start at time 0, and still the descending time column gives the file backwards. For
    // equal times it does not keep file order as the other columns do.
    EXPECT_EQ(SortLogRecords(records, 2, true), (std::vector<int>{5, 4, 3, 2, 1, 0}));
    EXPECT_EQ(SortLogRecords(records, 4, true), (std::vector<int>{5, 0, 1, 2, 3, 4}));
    // A column that does not sort returns the file order even when descending is asked for, and so
    // does a number beyond the last column.
    for (int column : {0, 11, 12, 255})
        EXPECT_EQ(SortLogRecords(records, column, true), (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

TEST_F(LogRowsTest, DamagedFrequenciesThatAreNoNumberSortLastInBothDirections) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<EventRecord> records;
    // Every comparison with NaN is false, so mixing it into an ordinary less-than breaks the
    // ordering a standard sort requires. Both signs of NaN are tried.
    for (double mhz : {nan, 500.0, -nan, 0.0, 100.0, nan, 500.0}) records.push_back(ScannerAt(mhz));
    records[3] = Dc(1, 1);  // no scanning-receiver alarm: 0 MHz
    // Record 3 counts as 0, then come 100 and the two 500s in file order, then the NaN records 0,
    // 2 and 5. The descending order turns round the numbers but leaves that tail alone.
    EXPECT_EQ(SortLogRecords(records, 4, false), (std::vector<int>{3, 4, 1, 6, 0, 2, 5}));
    EXPECT_EQ(SortLogRecords(records, 4, true), (std::vector<int>{1, 6, 4, 3, 0, 2, 5}));

    // Enough records for the merging sort, every third one damaged.
    records.clear();
    // The 200 real values fall on at most 101 different numbers, 70 to 170, so ties are certain
    // and the stability check below has pairs to look at.
    for (int i = 0; i < 300; ++i) records.push_back(ScannerAt(i % 3 == 0 ? nan : (i * 37) % 101 + 70.0));
    for (bool descending : {false, true}) {
        const std::vector<int> order = SortLogRecords(records, 4, descending);
        ASSERT_EQ(order.size(), records.size());
        // Every third of the 300 records is NaN, so the numbers must fill places 0 to 199 in
        // either direction.
        const std::size_t numbers = 200;
        for (std::size_t k = 0; k < order.size(); ++k) {
            const double mhz = records[order[k]].frequencyMHz;
            ASSERT_EQ(std::isnan(mhz), k >= numbers) << k;
            if (k >= numbers) {
                // The damaged records were stored at 0, 3, 6 and so on, so place 201 must hold
                // record 3.
                EXPECT_EQ(order[k], static_cast<int>((k - numbers) * 3)) << "file order";
            } else if (k > 0) {
                const double before = records[order[k - 1]].frequencyMHz;
                EXPECT_TRUE(descending ? before >= mhz : before <= mhz) << k;
                // Neighbours with equal frequency must keep rising record numbers, in the
                // descending order as well.
                if (before == mhz) {
                    EXPECT_LT(order[k - 1], order[k]) << "stable";
                }
            }
        }
    }
}

TEST(LogColumns, ClicksFlipOrMoveTheSortAndMarkTheTitle) {
    SettingsBlock s{};
    s.logSortColumn = 2;
    EXPECT_EQ(LogColumnHeader(2, 2, false), "^ Time");
    // A click on the column already sorted flips the direction and keeps the column.
    EXPECT_TRUE(ClickLogColumn(s, 2, 5));
    EXPECT_EQ(s.logSortDescending, 1);
    EXPECT_EQ(LogColumnHeader(2, s.logSortColumn, true), "v Time");
    // A click on another column moves the sort there and starts ascending again, even though the
    // last direction was descending.
    EXPECT_TRUE(ClickLogColumn(s, 1, 5));
    EXPECT_EQ(s.logSortColumn, 1);
    EXPECT_EQ(s.logSortDescending, 0);
    EXPECT_EQ(LogColumnHeader(1, 1, false), "^ Module");
    EXPECT_EQ(LogColumnHeader(2, 1, false), "Time");
    for (int column : {0, 10, 11, 12}) EXPECT_FALSE(ClickLogColumn(s, column, 5)) << column;
    // The last argument is the number of rows. With none the click is refused, and the settings
    // must stay as they were.
    EXPECT_FALSE(ClickLogColumn(s, 3, 0));  // no rows
    EXPECT_EQ(s.logSortColumn, 1);
}

TEST(ModuleList, ParsesTheSyntaxAndFormatsRuns) {
    // The modules are expected even where the text is invalid, because the parser keeps what it
    // selected before the bad character: "1,a" fails but leaves module 1 selected.
    struct Case {
        const char* text;
        bool valid;
        std::vector<int> modules;
    } cases[] = {
        {"1,3,6-9", true, {1, 3, 6, 7, 8, 9}},
        {"0-3", true, {1, 2, 3}},
        {"33", true, {}},
        {"1,a", false, {1}},
        {"2-4-7", true, {2, 3, 4, 7}},
        {"5-", true, {5}},
        {",,,", true, {}},
        {"9-3", true, {9}},  // the start is selected at the "-"
        {"30-40", true, {30, 31, 32}},
        {"-5", true, {}},
        {"1 ,2", false, {}},  // the space comes before the "," selects 1
        {"99999999999", true, {}},
        {"1-0000005", true, {1, 2, 3, 4, 5}},  // leading zeros are read, however many
        {"0000031-0000000032", true, {31, 32}},
        {"00000000", true, {}},
        {"31-99999999999", true, {31, 32}},
    };
    // Numbers outside 1 to 32 are not errors. "33" selects nothing, "30-40" stops at 32, and a
    // number too long for an int must act as one too large instead of wrapping round. In "2-4-7"
    // the second dash opens no new range, so 7 stands alone.
    for (const auto& c : cases) {
        std::int32_t selected[MaxModules];
        // Filled with ones so that a parser that does not clear the old selection first shows up
        // as extra modules.
        std::fill(std::begin(selected), std::end(selected), 1);
        EXPECT_EQ(ParseModuleList(c.text, selected), c.valid) << c.text;
        std::vector<int> got;
        // The array counts modules from 0, the text from 1.
        for (int m = 0; m < MaxModules; ++m)
            if (selected[m]) got.push_back(m + 1);
        EXPECT_EQ(got, c.modules) << c.text;
    }
    std::int32_t selected[MaxModules] = {};
    EXPECT_EQ(FormatModuleList(selected), "");
    for (int m : {1, 3, 6, 7, 8, 9, 30, 31, 32}) selected[m - 1] = 1;
    // Single modules are separated by commas and runs are joined by a dash. The last run reaches
    // module 32, so it has to be closed at the end of the array.
    EXPECT_EQ(FormatModuleList(selected), "1,3,6-9,30-32");
}

TEST(LogWindowRules, ColumnWidthsAboveAByteAreKeptAt255) {
    // Cut to a byte without the limit, 300 would become 44, and -4 would become 252.
    EXPECT_EQ(StoredColumnWidth(300), 255);
    EXPECT_EQ(StoredColumnWidth(110), 110);
    EXPECT_EQ(StoredColumnWidth(-4), 0);
}

TEST(LogReport, NamesEndInHtmlAndTextsAreEscaped) {
    EXPECT_EQ(ReportFileName("report"), "report.html");
    EXPECT_EQ(ReportFileName("report.htm"), "report.htm.html");
    // The ending is compared with case, so .HTML gets a second ending. It is also compared without
    // the dot, which is why "reporthtml" stays as it is.
    EXPECT_EQ(ReportFileName("report.HTML"), "report.HTML.html");
    EXPECT_EQ(ReportFileName("reporthtml"), "reporthtml");
    EXPECT_EQ(EscapeHtml("<script>alert(1)</script>"), "&lt;script&gt;alert(1)&lt;/script&gt;");
    // Both kinds of quote are replaced too, so the text cannot end an attribute value.
    EXPECT_EQ(EscapeHtml("\"onmouseover='x' & y"), "&quot;onmouseover=&#39;x&#39; &amp; y");
    // Characters outside ASCII become decimal references, which display correctly whatever
    // encoding the reader assumes.
    EXPECT_EQ(EscapeHtml("Зал №1"), "&#1047;&#1072;&#1083; &#8470;1");
    // Each byte that does not form a character gives one replacement character: 0xFF cannot start
    // one, and 0xC3 lacks its second byte.
    EXPECT_EQ(EscapeHtml("\xFF\xC3"), "&#65533;&#65533;");  // no UTF-8
    // Four bytes give one reference with the full code point, not two surrogate halves.
    EXPECT_EQ(EscapeHtml("\xF0\x9F\x93\xA1"), "&#128225;");
}

// The report's "Period events" row shows the pickers' times only where the query applied them.
TEST_F(LogRowsTest, ThePeriodTextsFollowTheConditionsAndTheUpperBound) {
    struct Case {
        const char* what;
        bool conditions, toOn;
        const char *fromText, *toText;
    } const cases[] = {
        {"the full list", false, true, "_", "_"},
        {"conditions, To off", true, false, "01-01-1970 00:01", "_"},
        {"conditions, To on", true, true, "01-01-1970 00:01", "02-01-1970 00:00"},
    };
    // The lower bound is switched on in each case, so the first one shows that it counts for
    // nothing while the conditions are off. 60 seconds is 00:01 on 1 January, and 86400 is
    // midnight of the 2nd.
    for (const Case& c : cases) {
        LogFilter f{};
        f.useConditions = c.conditions;
        f.fromOn = 1;
        f.toOn = c.toOn;
        const ReportPeriod period = ReportPeriodTexts(f, 60, 86400);
        EXPECT_EQ(period.fromText, c.fromText) << c.what;
        EXPECT_EQ(period.toText, c.toText) << c.what;
    }
}

class LogReportBytes : public FixedZone {
  protected:
    SettingsBlock s{};
    void SetUp() override {
        // This override replaces the base SetUp, so it has to be called by hand; without it the
        // time zone would not be set.
        FixedZone::SetUp();
        s.moduleCount = 2;
        std::strcpy(s.moduleName[0], "<b>Hall</b>");
        std::strcpy(s.moduleName[1], "\xC7\xE0\xEB");
        // Sorting by column 8, descending, puts the "v" into that title and the grey background on
        // that column's cells.
        s.logSortColumn = 8;
        s.logSortDescending = 1;
    }
};

TEST_F(LogReportBytes, WithoutAdditionalInfoTheHeadAndTheLogTableOnly) {
    EventRecord a = Dc(100, 80);
    a.startTime = 60;
    EventRecord b = ScannerAt(50.0);
    b.startTime = 120;
    // Duration 0 makes the second row show ACTIVE, and module 1 gives it the Cyrillic name.
    b.duration = 0;
    b.module = 1;
    const EventRecord records[] = {a, b};
    const std::string text = LogReportText({s, "_", "_", "10", records});
    // The whole text is compared, so any change to the markup has to be made here as well. The
    // class "tm" marks a red cell and the background the sorted column; the 25.0 cell carries
    // both.
    EXPECT_EQ(text,
              "<HTML>\n<HEAD>\n<title>RM 417 protocol</title>\n<style>td.tm{color:#ff0000}</style>\n"
              "<TABLE border=1>\n<TR><TD colspan=\"12\" align=middle><B>Log</B></TD></TR>\n"
              "<TR><TD align=middle>N</TD><TD align=middle>Module</TD><TD align=middle>Time</TD>"
              "<TD align=middle>Duration</TD><TD align=middle>Frequency SA(MHz)</TD><TD "
              "align=middle>Width(MHz)</TD>"
              "<TD align=middle>Level SA(dB)</TD><TD align=middle>Level zero(dB)</TD>"
              "<TD align=middle>v Level DC(dB)</TD><TD align=middle>Level AC(dB)</TD>"
              "<TD align=middle>Type of signal</TD><TD align=middle>Comment</TD></TR>\n"
              "<TR><TD align=middle>1</TD><TD align=middle>1 &lt;b&gt;Hall&lt;/b&gt;</TD>"
              "<TD align=middle>01-01 00:01:00</TD><TD align=middle>00:00:25</TD>"
              "<TD align=middle>_</TD><TD align=middle>_</TD><TD align=middle>_</TD><TD align=middle>_</TD>"
              "<TD align=middle class=\"tm\" bgcolor=\"#aaaaaa\">25.0</TD><TD align=middle>0.0</TD>"
              "<TD align=middle>_</TD><TD align=middle>&gt;20.0dB  </TD></TR>\n"
              "<TR><TD align=middle>2</TD><TD align=middle>2 &#1047;&#1072;&#1083;</TD>"
              "<TD align=middle>01-01 00:02:00</TD><TD align=middle>ACTIVE</TD>"
              "<TD align=middle class=\"tm\">50</TD><TD align=middle class=\"tm\">3.0</TD>"
              "<TD align=middle class=\"tm\">50.0</TD><TD align=middle class=\"tm\">25.0</TD>"
              "<TD align=middle bgcolor=\"#aaaaaa\">0.0</TD><TD align=middle>0.0</TD>"
              "<TD align=middle>_</TD><TD align=middle> TV</TD></TR>\n"
              "</TABLE>\n</HTML>");
    // Without records the table keeps its titles but has no numbered row.
    EXPECT_EQ(LogReportText({s, "_", "_", "10", {}}).find("<TR><TD align=middle>1<"), std::string::npos);
}

TEST_F(LogReportBytes, TheSettingsAndAdaptationTables) {
    s.logReportAdditionalInfo = 1;
    // The margins are quarter decibels: 10 prints as 2.50 dB and 3 as 0.75 dB.
    s.detectorMarginQdb = 10;
    s.receiverMarginQdb = 3;
    s.alarmOnIdentified = 1;
    // The sensitivity is printed as a share of 32: one step is 3.125 percent, shown as 3%, and the
    // 32 set further down gives 100%.
    s.identSensitivity = 1;
    s.autoDetect = 1;
    // A length of 35 prints as 106, and the 100 set further down as 655, the top of the range
    // named in the row's label.
    s.adaptationLength = 35;
    s.excludeRangesOn = 1;
    // The range sits in the second slot while the first stays empty, so the report must skip the
    // empty slot and still reach this one.
    s.excludedRange[1] = {1, 400, 450};
    s.moduleEnabled[0] = 1;
    // The fill level is in hundredths of a percent, so 1234 prints as 12.34%.
    s.adaptTrack[1].fillLevel = 1234;
    // The thresholds are quarter decibels as well: 81 is 20.25 dB and 2 is 0.50 dB. Each is set
    // for one module, so swapped columns would show.
    s.thresholdDc[0] = 81;
    s.thresholdAc[1] = 2;
    // The minimum length arrives as text, and the angle brackets show that it is escaped like the
    // module names.
    const std::string text = LogReportText({s, "01-01-1970 00:00", "_", "<1>", {}});
    const std::string head =
        "<HTML>\n<HEAD>\n<title>RM 417 protocol</title>\n<style>td.tm{color:#ff0000}</style>\n";
    // An assertion, since the cut below starts at the length of this head and would mean nothing
    // if the head differed.
    ASSERT_EQ(text.substr(0, head.size()), head);
    // Takes the part between the head and the log table, which is recognised by its title cell
    // spanning 12 columns.
    const std::string tables =
        text.substr(head.size(), text.find("<TABLE border=1>\n<TR><TD colspan=\"12\"") - head.size());
    EXPECT_EQ(
        tables,
        "<TABLE border=1>\n<TR><TD colspan=\"3\" align=middle><B>Current settings</B></TD></TR>\n"
        "<TR><TD>Period events</TD><TD>01-01-1970 00:00</TD><TD>_</TD></TR>\n"
        "<TR><TD>Event length no less than</TD><TD>&lt;1&gt; sec</TD><TD>_</TD></TR>\n"
        "<TR><TD>Maximum number of modules</TD><TD>2</TD><TD>_</TD></TR>\n"
        "<TR><TD>The threshold level of the detector and the threshold level of the scanning receiver</TD>"
        "<TD>2.50 dB</TD><TD>0.75 dB</TD></TR>\n"
        "<TR><TD>Detecting the pulse component of the signal is enable</TD><TD>NO</TD><TD>_</TD></TR>\n"
        "<TR><TD>Detecting the identified signal is enable<br>(GSM,DECT,BLUETOOTH,WLAN)</TD><TD>YES</TD>"
        "<TD>_</TD></TR>\n"
        "<TR><TD>Sensitivity level for identifying<br>GSM, DECT, Bluetooth, and WLAN signals</TD>"
        "<TD>3% from maximum</TD><TD>_</TD></TR>\n"
        "<TR><TD>Automatically switch from the Adaptation Mode to Detection Mode</TD><TD>YES</TD>"
        "<TD>_</TD></TR>\n"
        "<TR><TD>Coefficient of adaptation for the automatic mode "
        "(30...655)</TD><TD>106</TD><TD>_</TD></TR>\n"
        "<TR><TD>Ignore the following ranges of the scanning receiver (MHz):</TD>"
        "<TD>below 70; from 70</TD><TD>to 1200; above 1200</TD></TR>\n"
        "<TR><TD>400</TD><TD> - 450 MHz</TD></TR>\n"
        "</TABLE>\n<br>\n"
        "<TABLE border=1>\n<TR><TD colspan=\"3\" align=middle><B>Result of adaptation</B></TD></TR>\n"
        "<TR><TD>Name of module</TD><TD>1 &lt;b&gt;Hall&lt;/b&gt;</TD><TD>2 &#1047;&#1072;&#1083;</TD></TR>\n"
        "<TR><TD>Module is enable</TD><TD>YES</TD><TD>NO</TD></TR>\n"
        "<TR><TD>Level fill spectrum<br>template of the scanning "
        "receiver</TD><TD>0.00%</TD><TD>12.34%</TD></TR>\n"
        "<TR><TD>The threshold level DC of the detector</TD><TD>20.25 dB</TD><TD>0.00 dB</TD></TR>\n"
        "<TR><TD>The threshold level AC of the detector</TD><TD>0.00 dB</TD><TD>0.50 dB</TD></TR>\n"
        "</TABLE>\n<br>\n");
    s.identSensitivity = 32;
    s.adaptationLength = 100;
    const std::string full = LogReportText({s, "_", "_", "10", {}});
    EXPECT_NE(full.find("<TD>100% from maximum</TD>"), std::string::npos);
    EXPECT_NE(full.find("<TD>655</TD>"), std::string::npos);
    // The bytes are read as unsigned char because a signed char above 0x7F would be negative and
    // pass the comparison. The Cyrillic module name is in this report, so the check has something
    // to catch.
    for (const char* text : std::initializer_list<const char*>{full.c_str()})
        for (const unsigned char c : std::string(text)) ASSERT_LT(c, 0x80);  // 8-bit file, plain ASCII
}

}  // namespace
}  // namespace kestal::testing

/*
 * Checks the text and colours that DrawMainView writes onto a recording canvas, plus the helpers
 * for durations, times, log scrolling and service key sequences. The fixture holds the inputs of a
 * drawing as members: a test changes them, calls Draw() and looks up texts by their exact
 * position. Draw() makes a new canvas on each call, so nothing carries over from an earlier
 * drawing. The last two tests need no fixture and call their helpers directly.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "monitor/MainView.h"
#include "monitor/RecordingCanvas.h"
#include "settings/FactorySettings.h"

namespace kestal {
namespace {

struct MainViewTest : ::testing::Test {
    SettingsBlock s{};
    LinkDiagnostics diagnostics;
    CorrectionState correction;
    std::vector<EventRecord> pending;

    // The time zone is fixed to UTC because start times are drawn as calendar text, which would
    // otherwise depend on the machine. The callback sets adaptation mode, which the first test
    // expects to see.
    void SetUp() override {
        ::setenv("TZ", "UTC", 1);
        ::tzset();
        FactorySettings(s, 768, [&] { s.modeFlags = ModeAdaptation; });
    }
    // The canvas comes back by value. TextAt() points into it, so a result taken straight from
    // Draw() lasts only for that one statement; tests with several lookups keep the canvas in a
    // variable. The 100 is the number of records before the pending ones, so pending record 0 is
    // shown as 101.
    testing::RecordingCanvas Draw(int height = 600) {
        testing::RecordingCanvas canvas(1000, height);
        DrawMainView(canvas, {s, 100, pending, diagnostics, 7, correction, 0});
        return canvas;
    }
};

TEST_F(MainViewTest, ModeLineAndOfflineCount) {
    EXPECT_EQ(Draw().TextAt(0, 0)->text, "ADAPTATION");
    s.modeFlags = ModeDetecting;
    EXPECT_EQ(Draw().TextAt(0, 0)->text, "DETECTING");
    // With no module enabled, the failure text replaces the mode, although detecting mode is still
    // set.
    for (auto& e : s.moduleEnabled) e = 0;
    EXPECT_EQ(Draw().TextAt(0, 0)->text, "Module scan failed...");

    s.moduleEnabled[0] = 1;
    s.moduleCount = 4;
    s.moduleOffline[1] = s.moduleOffline[2] = s.moduleOffline[3] = 1;
    s.moduleOffline[10] = 1;  // beyond the count: not counted
    s.showLiveLog = 1;
    pending.push_back(EventRecord{});
    const auto canvas = Draw();
    EXPECT_EQ(canvas.TextAt(0, 16)->text, "Number of modules temporarily offline: 3");
    EXPECT_EQ(canvas.TextAt(0, 28)->text, "101");  // the live log starts below it
}

TEST_F(MainViewTest, LiveLogRecordTexts) {
    s.showLiveLog = 1;
    // Fields not set here stay zero. Module index 1 is shown as 2, and levels are quarter decibels
    // for DC and AC: 50 gives 12.5 and 6 gives 1.5. DC is red because its alarm kind is set; AC
    // has none and stays black.
    EventRecord r{};
    r.module = 1;
    r.alarmKinds[DetectorDc] = 1;
    r.alarmKinds[Scanner] = 1;
    r.alarmKinds[NoConnect] = 1;
    r.levelDc = 50;
    r.levelAc = 6;
    r.frequencyMHz = 433.4;
    r.widthCode = 2;
    r.levelScanner = 95;
    r.frequencyCode = 675;
    r.signalType = 2;
    r.startTime = 1'700'000'000;  // 14-11 22:13:20 UTC
    pending.push_back(r);
    const auto canvas = Draw();
    EXPECT_EQ(canvas.TextAt(0, 14)->text, "101");
    EXPECT_EQ(canvas.TextAt(40, 14)->text, "2 module");
    EXPECT_EQ(canvas.TextAt(590, 14)->text, "12.5dB");
    EXPECT_EQ(canvas.TextAt(590, 14)->color, colors::Red);
    EXPECT_EQ(canvas.TextAt(640, 14)->text, "1.5dB");
    EXPECT_EQ(canvas.TextAt(640, 14)->color, colors::Black);
    EXPECT_EQ(canvas.TextAt(250, 14)->text, "433MHz");
    EXPECT_EQ(canvas.TextAt(320, 14)->text, "width=1.2MHz");
    EXPECT_EQ(canvas.TextAt(410, 14)->text, "level=25.0dB");
    EXPECT_EQ(canvas.TextAt(690, 14)->text, "GSM");
    EXPECT_EQ(canvas.TextAt(690, 14)->color, colors::Black);  // no identification flag
    EXPECT_EQ(canvas.TextAt(100, 14)->text, "14-11 22:13:20");
    EXPECT_EQ(canvas.TextAt(190, 14)->text, "ACTIVE");
    // TextAt() would return just the later of the two texts, so they are counted instead.
    EXPECT_EQ(canvas.CountTextsAt(760, 14), 2);  // "garm=" and "NO CONNECT" share their place
    EXPECT_TRUE(canvas.FontRestored());
}

TEST_F(MainViewTest, LiveLogMovesOnByHalfAScreen) {
    // Pairs of record count and first index shown, for ten rows. With 15 records the log starts at
    // index 10, which leaves five rows free for new ones; ten or fewer start at 0. Zero rows must
    // also give 0.
    const std::pair<unsigned, unsigned> cases[] = {{15, 10}, {20, 15}, {25, 20}, {10, 0}, {3, 0}};
    for (auto [n, first] : cases) EXPECT_EQ(LiveLogFirstRecord(n, 10), first) << n;
    EXPECT_EQ(LiveLogFirstRecord(5, 0), 0u);

    s.showLiveLog = 1;
    pending.resize(3);
    // The first row would start at y 14, and the 13 pixels left are too few for it.
    EXPECT_EQ(Draw(14 + 13).Texts().size(), 1u);  // no room for a row: only the mode line
}

TEST_F(MainViewTest, CorrectionDisplay) {
    s.showCorrectionData = 1;
    s.moduleCount = 1;
    correction.table[0][0] = 42;
    correction.table[0][1] = 0;  // taken as 256
    correction.table[0][3] = 512;
    correction.requested[0] = 1;
    const auto canvas = Draw();
    // The position lies below the 600 pixel canvas; the text is still found because the recording
    // canvas does not clip.
    EXPECT_EQ(canvas.TextAt(10, 800)->text, "0 7");
    EXPECT_EQ(canvas.TextAt(70, 184)->text, "70");
    EXPECT_EQ(canvas.TextAt(920, 184)->text, "1200");
    EXPECT_EQ(canvas.TextAt(0, 200)->text, "1 module=");
    EXPECT_EQ(canvas.TextAt(70, 200)->text, "42");
    EXPECT_EQ(canvas.TextAt(70, 216)->text, "530");
    EXPECT_EQ(canvas.TextAt(120, 216)->text, "265");
    EXPECT_EQ(canvas.TextAt(970, 200)->text, "ERROR");
    EXPECT_EQ(canvas.TextAt(0, 232)->text, "default=");
    EXPECT_EQ(canvas.TextAt(120, 232)->text, "1739");
    EXPECT_EQ(canvas.TextAt(920, 232)->text, "65535");
}

TEST(TextHelpers, DurationsAndTimes) {
    const std::pair<long, const char*> cases[] = {
        {90061, "01:01:01"}, {86400, "00:00:00"}, {59, "00:00:59"}, {3600, "01:00:00"}};
    for (auto [seconds, text] : cases) EXPECT_EQ(FormatDuration(seconds, "%H:%M:%S"), text) << seconds;
    // 90061 seconds are one day, one hour, one minute and one second. %D takes the whole days,
    // while %H alone drops them, which is why 86400 gives 00:00:00 above.
    EXPECT_EQ(FormatDuration(90061, "%D d %H h 100%%"), "1 d 01 h 100%");
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    EXPECT_EQ(FormatTime(0, "%d-%m-%Y %H:%M:%S"), "01-01-1970 00:00:00");
    EXPECT_EQ(FormatTime(0, ""), "");
}

TEST(ServiceKeys, ThreeDigitSequencesAndWrongKeys) {
    ServiceKeys k2;
    std::vector<int> results;
    for (char c : std::string("41")) results.push_back(k2.Feed(c));
    results.push_back(k2.Feed('4'));  // wrong third key: not a new start
    for (char c : std::string("17")) results.push_back(k2.Feed(c));
    for (char c : std::string("417")) results.push_back(k2.Feed(c));
    for (char c : std::string("x725")) results.push_back(k2.Feed(c));  // the 7 of 417 began 725
    // One result per key: 0 while nothing is complete, 1 on the last key of 417 and 2 on the last
    // key of 725. Had the second 4 begun a new sequence, the 17 after it would have put a 1 at
    // index 4.
    EXPECT_EQ(results, (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 2}));
}

}  // namespace
}  // namespace kestal

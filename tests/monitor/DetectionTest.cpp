// The rules of event detection that the pass tables pin down one by one.
#include <gtest/gtest.h>

#include "monitor/EventDetection.h"
#include "monitor/PassRig.h"

namespace kestal::testing {
namespace {

// Drives the detection rules with made-up module reports and checks what they leave behind in the
// module state, the event log and the alarm list. Two groups call the rule functions directly with
// a bare history word or module state. The others set the settings and the next report's values,
// run passes, then read the results. Report values and state carry over from pass to pass, so the
// order of calls within a test matters, and tests that run several cases build a new panel for
// each to start from fresh state.
struct DueCase {
    std::uint32_t history;
    int hits, window;
    bool due;
};

TEST(LevelAlarmDue, CountsHitsInTheWindowFromBitZero) {
    // Bit 0 is the latest pass. The second word with eight hits has them on bits 1 to 15, so a
    // window of 15 (bits 0 to 14) sees seven. A window of 40 counts the 32 bits there are, a
    // window of 0 counts none, and zero wanted hits are met even by an empty history.
    const DueCase cases[] = {
        {0b111111111, 9, 15, true},        {0b11111111, 9, 15, false},
        {0b101010101010101u, 8, 15, true}, {0b1010101010101010u, 8, 15, false},  // one bit outside
        {0xFFFFFFFFu, 1, 0, false},        {0xFFFFFFFFu, 32, 32, true},
        {0xFFFFFFFFu, 32, 40, true},       {0x80000000u, 1, 31, false},
        {0xFFFFFFFFu, 255, 255, false},    {0u, 0, 255, true},  // any byte a service dialog stores
    };
    for (const DueCase& c : cases)
        EXPECT_EQ(LevelAlarmDue(c.history, c.hits, c.window), c.due)
            << std::hex << c.history << " " << c.hits;
}

// Thresholds from a hand-edited current.cfg that reached the pass unclamped: the difference
// must neither overflow nor turn negative.
TEST(ComputeMeterValues, ExtremeThresholdsGiveAFullOrEmptyMeter) {
    // Taken in 32 bits, 0 - INT32_MIN would be 2^31, one more than an int32 holds, so the meter
    // must saturate at INT32_MAX. In the last row the level is far below the threshold and the
    // difference stops at 0.
    const struct {
        std::int32_t level, threshold, diff;
    } cases[] = {
        {0, INT32_MIN, INT32_MAX},
        {255, INT32_MIN + 1, INT32_MAX},
        {INT32_MAX, -1, INT32_MAX},
        {0, INT32_MAX, 0},
    };
    SettingsBlock s{};
    s.meterRange = 0;
    for (const auto& c : cases) {
        ModuleState st(0);
        st.levelDc = st.levelAc = c.level;
        s.thresholdDc[0] = s.thresholdAc[0] = c.threshold;
        const MeterValues v = ComputeMeterValues(st, s);
        EXPECT_EQ(v.diffDc, c.diff) << c.level << " over " << c.threshold;
        EXPECT_EQ(v.diffAc, c.diff) << c.level << " over " << c.threshold;
        EXPECT_TRUE(v.dcCells >= 0 && v.dcCells <= 16) << c.level << " over " << c.threshold;
    }
}

// Shorthands for changing one group of report values. Values that a helper does not name stay as
// the previous call left them, so calls can be combined before a pass.
class Detection : public PassRig {
  protected:
    // Writes both levels: Levels(60) also puts the AC level back to 40, whatever an earlier call
    // set.
    void Levels(std::int32_t dc, std::int32_t ac = 40) {
        Report([&](ReportValues& v) {
            v.levelDc = dc;
            v.levelAc = ac;
        });
    }
    // Also overwrites the AC level, so a test that needs a high one must pass it again here, even
    // straight after Levels.
    void Signal(std::uint8_t type, std::int32_t ac = 40) {
        Report([&](ReportValues& v) {
            v.signalType = type;
            v.levelAc = ac;
        });
    }
    // Leaving out the last argument clears an alarm-off frequency from an earlier call.
    void Scanning(std::int32_t width, std::int32_t freq, std::int32_t off = 0) {
        Report([&](ReportValues& v) {
            v.widthCode = width;
            v.frequencyCode = freq;
            v.alarmOffFreq = off;
        });
    }
};

TEST_F(Detection, NineOfFifteenOpensAndASingleHitKeepsTheEventOpen) {
    s.levelAlarmHits = 9;
    s.levelAlarmWindow = 15;
    s.logOffDelay = 6;
    // The ninth hit opens the event only while the first is still among the last fifteen passes.
    const struct {
        // One character per pass, oldest first. The first pattern has its nine hits in exactly 15
        // passes; in the second the first hit is 16 passes back and only eight count. The third
        // has ten hits in 17 passes, and the last 15 reach nine only with the final one.
        const char* hits;
        bool opensOnLast;
    } patterns[] = {{"111111110000001", true}, {"1111111100000001", false}, {"10101010101010111", true}};
    for (const auto& p : patterns) {
        // A new panel drops the hit history, so hits of the previous pattern cannot help to open
        // this one.
        panel = std::make_unique<CDlgKestal>(M);
        Report([](ReportValues& v) { v.goodReports = 5; });
        for (int i = 0; p.hits[i]; ++i) {
            Levels(p.hits[i] == '1' ? 60 : 40);
            Pass();
            // The string's terminator follows the last pass; on all passes before it the event
            // must still be closed.
            const bool last = p.hits[i + 1] == 0;
            EXPECT_EQ(Open(DetectorDc), last && p.opensOnLast) << p.hits << " pass " << i;
        }
    }
    // Goes on with the event left open by the last pattern, so a pattern that opens must stay at
    // the end of the table.
    ASSERT_TRUE(Open(DetectorDc));
    // Once open, a single hit keeps it open without restarting the count: it closes after six
    // passes without a hit in all.
    Levels(40);
    Passes(3);
    Levels(60);
    Pass();
    EXPECT_TRUE(Open(DetectorDc));
    // The hold began at 6 and three quiet passes took it to 3, where the hit leaves it. Two more
    // quiet passes make it 1, the next hit leaves that too, and the last quiet pass brings it to 0
    // and closes the event.
    EXPECT_EQ(St().kindHoldTimer[DetectorDc], 3);
    EXPECT_EQ(St().dcHistory, 0u) << "a hit on an open event starts the history afresh";
    Levels(40);
    Passes(2);
    Levels(60);
    Pass();
    EXPECT_TRUE(Open(DetectorDc));
    Levels(40);
    Pass();
    EXPECT_FALSE(Open(DetectorDc));
    EXPECT_EQ(St().eventsOpened, 1);
    EXPECT_EQ(St().eventsClosed, 1);
}

TEST_F(Detection, AThresholdOfZeroDisablesHitsAndIdentifiedAlarms) {
    s.thresholdDc[M] = 0;
    s.thresholdAc[M] = 0;
    s.identOnDelay = 0;
    Levels(190, 190);
    // The 190 has to be repeated, or the default would pull the AC level down to 40.
    Signal(2, 190);
    Passes(6);
    // Identification itself still works: the type is confirmed, and only the events and the alarm
    // are held back.
    EXPECT_EQ(St().confirmedSignalType, 2);
    for (int k = 0; k < AlarmKindCount; ++k) EXPECT_FALSE(Open(k)) << k;
    EXPECT_EQ(St().alarmActive, 0);
}

TEST_F(Detection, AMarginOfZeroMakesEveryFreshPassAHit) {
    s.detectorMarginQdb = 0;
    // Three hits instead of two leave a point after the second pass where the history can be read
    // before the event opens.
    s.levelAlarmHits = 3;
    Levels(10, 10);  // below the thresholds
    Passes(2);
    EXPECT_EQ(St().dcHistory, 0b11u);
    EXPECT_EQ(St().acHistory, 0b11u);
    Pass();
    EXPECT_TRUE(Open(DetectorDc));
    EXPECT_TRUE(Open(DetectorAc));
    EXPECT_EQ(log->PendingCount(), 1u) << "both kinds in one record";
}

TEST_F(Detection, PulseHitsNeedAlarmOnPulse) {
    s.alarmOnPulse = 0;
    Levels(40, 90);
    Passes(4);
    EXPECT_FALSE(Open(DetectorAc));
    // Passes with the setting off leave no bits, so there is no backlog of hits to open an event
    // once it is switched on.
    EXPECT_EQ(St().acHistory, 0u);
}

struct IdentCase {
    std::uint8_t type;
    int onDelay;
    int confirmedOnPass;  // 1-based
};

TEST_F(Detection, IdentificationOnDelays) {
    // Types 1 and 2 are confirmed on pass onDelay + 2: 5 gives 7 and 0 gives 2. Types 3 and 4 take
    // four passes with a delay of 5 as well as 9.
    const IdentCase cases[] = {{1, 5, 7}, {2, 5, 7}, {4, 5, 4}, {3, 9, 4}, {1, 0, 2}};
    for (const IdentCase& c : cases) {
        panel = std::make_unique<CDlgKestal>(M);
        Report([](ReportValues& v) { v.goodReports = 5; });
        s.identOnDelay = static_cast<std::uint8_t>(c.onDelay);
        Signal(c.type);
        for (int pass = 1; pass <= c.confirmedOnPass; ++pass) {
            Pass();
            EXPECT_EQ(St().confirmedSignalType, pass == c.confirmedOnPass ? c.type : 0)
                << "type " << int(c.type) << " pass " << pass;
        }
    }
}

TEST_F(Detection, IdentificationOffDelayCountsSinceTheLastConfirmation) {
    s.identOffDelay = 3;
    Signal(1);
    Passes(4);  // confirmed on the fourth (on limit 2)
    ASSERT_EQ(St().confirmedSignalType, 1);
    Signal(0);
    // Three passes without the signal only use up the delay; the confirmation falls on the fourth,
    // the first one beyond it.
    Passes(3);
    EXPECT_EQ(St().confirmedSignalType, 1);
    Pass();
    EXPECT_EQ(St().confirmedSignalType, 0);
}

TEST_F(Detection, TheSensitivityGate) {
    struct GateCase {
        int sensitivity;
        std::int32_t levelAc;
        bool confirmed;
    };
    // The cases sit on both sides of a floor of 4 * (32 - sensitivity) for the AC level: 0 at 32,
    // 64 at 16 and 124 at 1. A level equal to the floor passes.
    const GateCase cases[] = {
        {32, 0, true}, {1, 124, true}, {1, 123, false}, {16, 64, true}, {16, 63, false}};
    for (const GateCase& c : cases) {
        panel = std::make_unique<CDlgKestal>(M);
        s.identSensitivity = static_cast<std::uint8_t>(c.sensitivity);
        s.thresholdAc[M] = 200;  // keep the pulse detector out of it
        Report([](ReportValues& v) { v.goodReports = 5; });
        Signal(4, c.levelAc);
        Passes(4);
        EXPECT_EQ(St().confirmedSignalType != 0, c.confirmed) << c.sensitivity << " " << c.levelAc;
    }
}

TEST_F(Detection, DcAndGsmOpeningTogetherShareOneRecordClosedOncePerKind) {
    s.identOnDelay = 0;
    Signal(2);
    Pass();  // first sight
    Levels(60);
    Pass();  // GSM confirmed, first DC hit
    ASSERT_TRUE(Open(Gsm));
    ASSERT_EQ(log->PendingCount(), 1u);
    // Reset the two to open together on one pass.
    panel = std::make_unique<CDlgKestal>(M);
    // The log outlives the panel, so the record from the first half has to go before a count of 1
    // can mean the shared one.
    log->DeleteEventLog();
    Report([](ReportValues& v) {
        v.goodReports = 5;
        v.signalType = 2;
        v.levelDc = 60;
    });
    Pass();
    EXPECT_FALSE(Open(DetectorDc));
    Pass();  // DC: second hit; GSM confirmed on the second pass
    ASSERT_TRUE(Open(DetectorDc));
    ASSERT_TRUE(Open(Gsm));
    ASSERT_EQ(log->PendingCount(), 1u);
    EXPECT_EQ(Pending(0).alarmKinds[DetectorDc], 1u);
    EXPECT_EQ(Pending(0).alarmKinds[Gsm], 1u);
    EXPECT_EQ(St().kindRecordIndex[DetectorDc], St().kindRecordIndex[Gsm]);
    now += 20;
    Pass();
    Report([](ReportValues& v) {
        v.signalType = 0;
        v.levelDc = 40;
    });
    for (int i = 0; i < 8; ++i, ++now) Pass();
    // Openings count records and closings count kinds, so a shared record gives one opening and
    // two closings.
    EXPECT_EQ(St().eventsOpened, 1);
    EXPECT_EQ(St().eventsClosed, 2);
    // DC ended at 20 s; the GSM stayed confirmed on the next two passes (at 20 and 21 s) and
    // closed last.
    EXPECT_EQ(Pending(0).duration, 21);
}

TEST_F(Detection, AScannerFrequencyIsRecordedOnceAndASecondOneAgain) {
    Scanning(2, 500);
    Passes(10);
    EXPECT_EQ(log->PendingCount(), 1u);
    EXPECT_EQ(list.ModuleEntries(M), 1);
    EXPECT_EQ(St().scannerHoldCount, 5);
    Scanning(2, 700);
    Pass();
    EXPECT_EQ(log->PendingCount(), 2u);
    EXPECT_EQ(list.Frequency(1), 700);
    EXPECT_EQ(list.RecordIndex(1), 1u);
    EXPECT_EQ(adds, 2u);
    // The scanner kind runs on no hold timer: its entry stays listed through passes without the
    // cause until an alarm-off or a cleared list removes it.
    EXPECT_EQ(St().kindHoldTimer[Scanner], 0);
}

TEST_F(Detection, AnEntryAfterAnEmptyEntryIsNotFoundSoItsFrequencyIsEnteredTwice) {
    list.Set(0, 9, 111, 77);  // another module's entry, then emptied: a hole at 0
    Scanning(2, 500);
    Pass();
    ASSERT_EQ(list.Frequency(1), 500);
    // The search for a frequency ends at the first empty entry. With entry 0 emptied it stops
    // there, does not reach the 500 at entry 1, and the hole is filled with a second 500 that gets
    // its own record.
    list.Empty(0);
    Pass();
    EXPECT_EQ(list.Frequency(0), 500);
    EXPECT_EQ(list.ModuleEntries(M), 2);
    EXPECT_EQ(log->PendingCount(), 2u);
}

TEST_F(Detection, AFullAlarmListOverwritesEntryZero) {
    // Frequencies stay within 1 to 2000: a 0 would mark the entry as empty, and 2047 must be new
    // to the list.
    for (int i = 0; i < AlarmListSize; ++i) list.Set(i, 7, static_cast<std::uint16_t>(1 + i % 2000), 5);
    ASSERT_EQ(list.FirstEmpty(), AlarmListSize);
    Scanning(2, 2047);
    Pass();
    EXPECT_EQ(list.Module(0), M);
    EXPECT_EQ(list.Frequency(0), 2047);
    EXPECT_EQ(list.ModuleEntries(7), AlarmListSize - 1);
    EXPECT_EQ(list.ModuleEntries(M), 1);
}

TEST_F(Detection, AlarmOffClosesTheFrequencyOfThisModuleOnly) {
    list.Set(0, 5, 500, 99);  // module 5, same frequency
    Scanning(2, 500);
    Pass();
    ASSERT_EQ(list.Frequency(1), 500);
    now += 30;
    // Width 0 ends the scanner report while the last argument names the frequency to close.
    Scanning(0, 500, 500);
    Pass();
    EXPECT_EQ(list.Frequency(1), 0);
    EXPECT_EQ(list.Frequency(0), 500);
    EXPECT_EQ(St().eventsClosed, 1);
    EXPECT_EQ(Pending(0).duration, 30) << "the module ended it: nothing was held open";
    EXPECT_EQ(list.ModuleEntries(M), 0);
}

TEST_F(Detection, ScannerPersistenceRaisesTheAlarmAfterEighteenPasses) {
    Scanning(2, 500);
    Pass();  // the entry is added after the persistence walk
    // The scanner falls silent but sends no alarm-off, so the entry remains and it alone feeds the
    // count.
    Scanning(0, 500);
    for (int pass = 1; pass <= 19; ++pass) {
        Pass();
        EXPECT_EQ(St().alarmActive, 0) << pass;
        EXPECT_EQ(St().persistCount, pass);
    }
    // The walk compares before it counts. The 19th pass found 18, not over the limit, and made it
    // 19; this one finds 19, raises the alarm and leaves the count there.
    Pass();
    EXPECT_EQ(St().alarmActive, 1);
    EXPECT_EQ(St().persistCount, 19);
    // "Adaptation" empties the list: the count follows.
    list.Clear();
    Pass();
    EXPECT_EQ(St().persistCount, 0);
    EXPECT_EQ(St().alarmActive, 0);
}

TEST_F(Detection, PersistenceGrowsOncePerEntry) {
    // Entries at 0, 10 and 20 with holes between them: unlike the frequency search, this walk must
    // go on past empty entries.
    for (int i = 0; i < 3; ++i)
        list.Set(i * 10, M, static_cast<std::uint16_t>(100 + i), static_cast<std::uint32_t>(i));
    St().persistLimit = 18;
    St().persistCount = 17;
    EXPECT_TRUE(ScannerAlarms(St(), s, list));  // 18, 19, then one over the limit
    EXPECT_EQ(St().persistCount, 19);
    St().persistCount = 10;
    EXPECT_FALSE(ScannerAlarms(St(), s, list));
    EXPECT_EQ(St().persistCount, 13);
}

TEST_F(Detection, AnotherKindOpeningWhileTheFrequencyIsListedStillGetsItsOwnRecord) {
    Scanning(2, 500);
    Pass();
    ASSERT_EQ(log->PendingCount(), 1u);
    Levels(60);
    Passes(2);  // DC opens while 500 is already listed
    ASSERT_TRUE(Open(DetectorDc));
    ASSERT_EQ(log->PendingCount(), 2u);
    EXPECT_EQ(St().kindRecordIndex[DetectorDc], 1);
    EXPECT_EQ(Pending(1).alarmKinds[DetectorDc], 1u);
    // The scanner is still reporting 500 when the DC event opens, so the new record carries both
    // kinds although record 0 already covers the frequency.
    EXPECT_EQ(Pending(1).alarmKinds[Scanner], 1u);
    // A third record must not be the one the DC kind closes.
    Scanning(2, 600);
    now += 20;
    Pass();
    Levels(40);
    // Four quiet passes use up the hold. The close must go through the index kept at opening, 1,
    // and not to the newest record; DC was last seen 20 s after it opened.
    Passes(4);
    EXPECT_FALSE(Open(DetectorDc));
    EXPECT_EQ(Pending(1).duration, 20);
    EXPECT_EQ(Pending(2).duration, 0);
    EXPECT_EQ(Pending(0).duration, 0);
}

// logOffDelay counts passes, and how long a pass lasts depends on the link: the record keeps
// how long the cause was there after the event opened, at any pass rate.
class PassRate : public Detection, public ::testing::WithParamInterface<int> {};

TEST_P(PassRate, TheLengthRecordedIsTheCausesNotTheHolds) {
    const int cycleMs = GetParam();
    // Thirty passes last 3 s at 100 ms and 30 s at 1000 ms, so a length that included the hold
    // would miss the expected value clearly at each rate.
    s.logOffDelay = 30;
    Levels(60);
    for (int t = 0; t < 20000; t += cycleMs) {
        Pass();
        AdvanceMs(cycleMs);
    }
    ASSERT_TRUE(Open(DetectorDc));
    Levels(40);
    // The bound ends the loop if the event fails to close, and the assertion after it then reports
    // that.
    for (int i = 0; i < 100 && Open(DetectorDc); ++i) {
        Pass();
        AdvanceMs(cycleMs);
    }
    ASSERT_FALSE(Open(DetectorDc));
    // Opened on the second pass, last seen on the pass before 20 s.
    const double seen = (20000 - 2 * cycleMs) / 1000.0;
    EXPECT_NEAR(static_cast<double>(Pending(0).duration), seen, 1.0) << "at " << cycleMs << " ms a pass";
}

INSTANTIATE_TEST_SUITE_P(Detection, PassRate, ::testing::Values(100, 500, 1000));

TEST_F(Detection, ALogOffDelayOfZeroClosesOnTheFirstPassWithoutTheCause) {
    s.logOffDelay = 0;
    Levels(60);
    Passes(2);
    ASSERT_TRUE(Open(DetectorDc));
    now += 5;
    // With no delay there is no count left to hold the event, so the hit itself has to keep it
    // open on each of these passes.
    Passes(3);  // the hit keeps it open: no new events
    EXPECT_EQ(log->PendingCount(), 1u);
    Levels(40);
    Pass();
    EXPECT_FALSE(Open(DetectorDc));
    EXPECT_EQ(St().kindRecordIndex[DetectorDc], -1);
    EXPECT_EQ(Pending(0).duration, 5);
}

TEST_F(Detection, InAdaptationTheEventCountersReadZero) {
    s.modeFlags = ModeAdaptation;
    St().eventsOpened = 4;
    St().eventsClosed = 1;
    Pass();
    EXPECT_EQ(St().eventsOpened, 0);
    EXPECT_EQ(St().eventsClosed, 0);
    EXPECT_TRUE(canvas.Fills(colors::Red).empty()) << "no red event box";
}

TEST_F(Detection, AdaptationIsCompleteAfterMoreThan106SteadyPasses) {
    s.modeFlags = ModeAdaptation;
    s.thresholdDc[M] = s.thresholdAc[M] = 0;
    Report([](ReportValues& v) { v.fillFraction = 30000; });
    Pass();  // the first pass sets the level
    // A reference into the settings, so each check below reads what the latest pass wrote.
    const AdaptTrack& t = s.adaptTrack[M];
    EXPECT_EQ(t.fillLevel, 30000 * 10000 / 65536);
    EXPECT_EQ(t.steady, 0);
    // The count has to exceed 106: at exactly 106 the adaptation is still incomplete, and the next
    // pass completes it.
    Passes(106);
    EXPECT_EQ(t.stableCount, 106);
    EXPECT_EQ(t.complete, 0);
    Pass();
    EXPECT_EQ(t.complete, 1);
    // In the scaled level 30000 gives 4577 and 30010 gives 4579. That small change is enough to
    // withdraw the completion and start the count again.
    Report([](ReportValues& v) { v.fillFraction = 30010; });
    Pass();
    EXPECT_EQ(t.complete, 0);
    EXPECT_EQ(t.stableCount, 0);
    s.modeFlags = ModeDetecting;
    Pass();
    EXPECT_EQ(t.steady, 1);
}

TEST_F(Detection, MissedReportsStopDetectionAndALostModuleOpensNoConnectOnce) {
    Levels(60);
    Passes(2);
    ASSERT_TRUE(Open(DetectorDc));
    // Below 20 missed reports the module is not yet taken as lost: nothing is detected and nothing
    // counts down, so the open DC event keeps its full hold of 4.
    for (int missed = 1; missed < 20; ++missed) {
        Report([&](ReportValues& v) { v.missedReports = missed; });
        Pass();
        ASSERT_EQ(St().kindHoldTimer[DetectorDc], 4) << "timers hold while reports are missed";
    }
    for (int missed = 20; missed < 30; ++missed) {
        Report([&](ReportValues& v) { v.missedReports = missed; });
        Pass();
    }
    EXPECT_TRUE(Open(NoConnect));
    EXPECT_FALSE(Open(DetectorDc)) << "the module's other events count down and close";
    // One record for DC and one for the lost connection, although the module stays lost for ten
    // passes.
    EXPECT_EQ(log->PendingCount(), 2u);
    EXPECT_EQ(Pending(1).alarmKinds[NoConnect], 1u);
    EXPECT_EQ(canvas.Count(Op::Line), 2);
    EXPECT_EQ(hidden, -1);
}

TEST_F(Detection, NoConnectNeedsFiveGoodReports) {
    Report([](ReportValues& v) {
        // 25 missed reports would be enough for a lost module; the one good report short of five
        // is what keeps the event from opening.
        v.goodReports = 4;
        v.missedReports = 25;
    });
    Passes(3);
    EXPECT_FALSE(Open(NoConnect));
}

TEST_F(Detection, AutoOfflineTakesTheModuleOutOfServiceOnThe35thMissedCycle) {
    s.autoOffline = 1;
    Report([](ReportValues& v) { v.missedReports = 34; });
    Pass();
    EXPECT_EQ(hidden, -1);
    Report([](ReportValues& v) { v.missedReports = 35; });
    Pass();
    EXPECT_EQ(hidden, M);
    EXPECT_EQ(canvas.Count(Op::Line), 0) << "nothing but the background";
    // Drops what the earlier passes drew, so that anything found afterwards comes from the next
    // pass.
    canvas.Clear();
    Pass();
    EXPECT_TRUE(canvas.ops.empty()) << "a panel out of service runs no pass";
}

TEST_F(Detection, AlarmStateFollowsTheAlarmSettings) {
    struct AlarmCase {
        int visual, aural, autoReset;
        int afterAlarm, afterQuiet;
    };
    // Either alarm setting alone raises the alarm, and with both off the event raises none.
    // Without automatic reset, the second case, the alarm outlasts the event.
    const AlarmCase cases[] = {{1, 0, 1, 1, 0}, {0, 1, 0, 1, 1}, {0, 0, 1, 0, 0}};
    for (const AlarmCase& c : cases) {
        panel = std::make_unique<CDlgKestal>(M);
        s.visualAlarm = c.visual;
        s.auralAlarm = c.aural;
        s.autoResetAlarm = c.autoReset;
        Levels(60);
        Report([](ReportValues& v) { v.goodReports = 5; });
        Passes(2);
        EXPECT_EQ(St().alarmActive, c.afterAlarm);
        Levels(40);
        // Longer than the hold of four passes, so the event has closed before the alarm is read.
        Passes(6);
        EXPECT_EQ(St().alarmActive, c.afterQuiet);
    }
}

TEST_F(Detection, ARecordTheFullLogRefusesLeavesNoIndexBehind) {
    // The path lies in a directory this test does not create, so the queue cannot be emptied to a
    // file and stays full once the loop has filled it.
    log->SetPath(dir.File("missing/protocol.dat"));
    for (std::uint32_t i = 0; i < EventLog::PendingCapacity; ++i) log->QueueEventRecord(EventRecord{});
    Levels(60);
    Scanning(2, 500);
    Passes(2);
    EXPECT_TRUE(Open(DetectorDc));
    // The event opens without a record: -1 and AlarmListNoRecord mark that there is nothing to
    // close later, and neither counter moves.
    EXPECT_EQ(St().kindRecordIndex[DetectorDc], -1);
    EXPECT_EQ(St().eventsOpened, 0);
    EXPECT_EQ(list.RecordIndex(0), AlarmListNoRecord);
    Scanning(0, 500, 500);
    Levels(40);
    Passes(4);
    EXPECT_EQ(St().eventsClosed, 0);
    // The alarm-off must still free the list entry, record or not.
    EXPECT_EQ(list.Frequency(0), 0);
}

TEST_F(Detection, ADisabledModuleRunsNoPass) {
    s.moduleEnabled[M] = 0;
    Levels(60);
    Passes(3);
    EXPECT_TRUE(canvas.ops.empty());
    // The pass is skipped as a whole: nothing is drawn, and levels that would be hits leave no
    // trace in the history.
    EXPECT_EQ(St().dcHistory, 0u);
}

}  // namespace
}  // namespace kestal::testing

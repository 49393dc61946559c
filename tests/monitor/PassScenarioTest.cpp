// A module from quiet through a DC event, a GSM identification and a scanning-receiver alarm to
// closed records, pass by pass, one second apart.
#include <gtest/gtest.h>

#include "link/Units.h"
#include "log/LogFixture.h"
#include "monitor/PassRig.h"

namespace kestal::testing {
namespace {

constexpr unsigned DcBit = 1u << DetectorDc, GsmBit = 1u << Gsm;

struct Row {
    std::int32_t levelDc;
    std::uint8_t signalType;
    std::int32_t widthCode;
    std::int32_t frequencyCode;
    std::int32_t alarmOffFreq;
    unsigned open;  // kinds with an open event after the pass
    int opened;     // eventsOpened after the pass
    int closed;     // eventsClosed after the pass
    int alarm;      // alarmActive after the pass
};

// levelAlarmHits 2 of levelAlarmWindow 3, logOffDelay 4 (held open 4 s at a pass a second), identOnDelay 2,
// identOffDelay 2, thresholds 40 with a margin of 8.
const Row Scenario[] = {
    {40, 0, 0, 0, 0, 0, 0, 0, 0},        // 0 quiet
    {60, 0, 0, 0, 0, 0, 0, 0, 0},        // 1 first DC hit
    {60, 0, 0, 0, 0, DcBit, 1, 0, 1},    // 2 second hit: record 0 opens
    {40, 0, 0, 0, 0, DcBit, 1, 0, 0},    // 3 counting down 3
    {40, 0, 0, 0, 0, DcBit, 1, 0, 0},    // 4 2
    {40, 0, 0, 0, 0, DcBit, 1, 0, 0},    // 5 1
    {40, 0, 0, 0, 0, 0, 1, 1, 0},        // 6 record 0 closes, 4 s after its cause was last seen
    {40, 2, 0, 0, 0, 0, 1, 1, 0},        // 7 GSM seen for the first time
    {40, 2, 0, 0, 0, 0, 1, 1, 0},        // 8 on count 1
    {40, 2, 0, 0, 0, 0, 1, 1, 0},        // 9 on count 2
    {40, 2, 0, 0, 0, GsmBit, 2, 1, 1},   // 10 confirmed: record 1 opens
    {40, 0, 0, 0, 0, GsmBit, 2, 1, 1},   // 11 still confirmed (off count 1)
    {40, 0, 0, 0, 0, GsmBit, 2, 1, 1},   // 12 off count 2
    {40, 0, 0, 0, 0, GsmBit, 2, 1, 0},   // 13 dropped: counting down 3
    {40, 0, 0, 0, 0, GsmBit, 2, 1, 0},   // 14
    {40, 0, 0, 0, 0, GsmBit, 2, 1, 0},   // 15
    {40, 0, 0, 0, 0, 0, 2, 2, 0},        // 16 record 1 closes, 4 s after the GSM was last confirmed
    {40, 0, 3, 1000, 0, 0, 3, 2, 0},     // 17 scanning receiver: record 2 and an alarm-list entry
    {40, 0, 3, 1000, 0, 0, 3, 2, 0},     // 18 already listed
    {40, 0, 3, 1000, 0, 0, 3, 2, 0},     // 19
    {40, 0, 3, 1000, 0, 0, 3, 2, 0},     // 20
    {40, 0, 0, 1000, 1000, 0, 3, 3, 0},  // 21 the module ends the alarm: record 2 closes after 4 s
    {40, 0, 0, 0, 0, 0, 3, 3, 0},        // 22 quiet again
};

unsigned OpenKinds(const ModuleState& st) {
    unsigned mask = 0;
    for (int k = 0; k < AlarmKindCount; ++k)
        if (st.kindHoldTimer[k] != 0) mask |= 1u << k;
    return mask;
}

class PassScenario : public PassRig {};

TEST_F(PassScenario, QuietToClosedRecordsInMemoryAndInTheFile) {
    const std::int64_t t0 = now;
    for (std::size_t i = 0; i < std::size(Scenario); ++i) {
        const Row& r = Scenario[i];
        Report([&](ReportValues& v) {
            v.levelDc = r.levelDc;
            v.signalType = r.signalType;
            v.widthCode = r.widthCode;
            v.frequencyCode = r.frequencyCode;
            v.alarmOffFreq = r.alarmOffFreq;
        });
        Pass();
        EXPECT_EQ(OpenKinds(St()), r.open) << "pass " << i;
        EXPECT_EQ(St().eventsOpened, r.opened) << "pass " << i;
        EXPECT_EQ(St().eventsClosed, r.closed) << "pass " << i;
        EXPECT_EQ(St().alarmActive, r.alarm) << "pass " << i;
        if (i == 18) {
            EXPECT_EQ(list.ModuleEntries(M), 1) << "one entry however often the frequency is reported";
        }
        ++now;
    }

    ASSERT_EQ(log->PendingCount(), 3u);
    EXPECT_EQ(adds, 1u);
    EXPECT_EQ(list.Frequency(0), 0) << "alarm-off empties the entry";
    for (int k = 0; k < AlarmKindCount; ++k) EXPECT_EQ(St().kindRecordIndex[k] == -1, k != Scanner) << k;

    const EventRecord& dc = Pending(0);
    EXPECT_EQ(dc.module, M);
    EXPECT_EQ(dc.alarmKinds[DetectorDc], 1u);
    EXPECT_EQ(dc.alarmKinds[Gsm], 0u);
    EXPECT_EQ(dc.startTime, t0 + 2);
    EXPECT_EQ(dc.duration, 1);  // last seen on the pass that opened it: the hold is no part of it
    EXPECT_EQ(dc.levelDc, 60);
    EXPECT_EQ(dc.thresholdDc, 40);
    EXPECT_EQ(dc.thresholdAc, 40);
    EXPECT_EQ(dc.signalType, 0);

    const EventRecord& gsm = Pending(1);
    EXPECT_EQ(gsm.alarmKinds[Gsm], 1u);
    EXPECT_EQ(gsm.alarmKinds[DetectorDc], 0u);
    EXPECT_EQ(gsm.signalType, 2);
    EXPECT_EQ(gsm.startTime, t0 + 10);
    EXPECT_EQ(gsm.duration, 2);  // confirmed from 10 to 12

    const EventRecord& scan = Pending(2);
    EXPECT_EQ(scan.alarmKinds[Scanner], 1u);
    EXPECT_EQ(scan.frequencyCode, 1000);
    EXPECT_EQ(scan.widthCode, 3);
    EXPECT_DOUBLE_EQ(scan.frequencyMHz, CoarseToMHz(1000));
    EXPECT_EQ(scan.startTime, t0 + 17);
    EXPECT_EQ(scan.duration, 4);  // ended by the module itself: nothing held

    // The same records in the file; a close after the flush lands in place.
    ASSERT_TRUE(log->FlushEventLog());
    const auto file = ReadAll(dir.File("protocol.dat"));
    ASSERT_EQ(file.size(), 3u);
    EXPECT_EQ(file[0].duration, 1);
    EXPECT_EQ(file[1].duration, 2);
    EXPECT_EQ(file[2].duration, 4);
    EXPECT_EQ(file[2].frequencyCode, 1000);
    EXPECT_EQ(file[1].startTime, t0 + 10);
}

TEST_F(PassScenario, AnEventOpenAtTheFlushIsClosedInTheFile) {
    Report([](ReportValues& v) { v.levelDc = 60; });
    Passes(2);
    ASSERT_TRUE(Open(DetectorDc));
    ASSERT_TRUE(log->FlushEventLog());
    now += 30;
    Pass();
    Report([](ReportValues& v) { v.levelDc = 40; });
    for (int i = 0; i < 4; ++i, ++now) Pass();
    EXPECT_FALSE(Open(DetectorDc));
    const auto file = ReadAll(dir.File("protocol.dat"));
    ASSERT_EQ(file.size(), 1u);
    EXPECT_EQ(file[0].duration, 30);
}

}  // namespace
}  // namespace kestal::testing

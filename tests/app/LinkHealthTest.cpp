// The link's health: the line an operator reads, from what the frame's timers see.
#include "app/LinkHealth.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <vector>

#include "link/LinkState.h"

namespace kestal {
namespace {

constexpr std::int64_t Wall0 = 1'700'000'000;  // 22:13:20 UTC
constexpr std::int64_t Second = 1000;          // ms of the steady clock

struct LinkHealthTest : ::testing::Test {
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
    }
    static std::vector<ModuleWatch> Modules(int n, int missingFrom = 99) {
        std::vector<ModuleWatch> m(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) m[static_cast<std::size_t>(i)] = {true, false, i >= missingFrom ? 3 : 0};
        return m;
    }
    void Up(int atSecond) {
        health.OnLinkState(LinkOpened, Cycles(atSecond), atSecond * Second, Wall0 + atSecond);
        health.OnLinkState(LinkPolling, Cycles(atSecond), atSecond * Second, Wall0 + atSecond);
    }
    void Down(int atSecond) {
        health.OnLinkState(LinkClosed, Cycles(atSecond), atSecond * Second, Wall0 + atSecond);
    }
    LinkHealthReport SampleAt(int second, const std::vector<ModuleWatch>& modules) {
        return health.Sample(Cycles(second), 0, modules, second * Second);
    }
    // Two cycles a second while the link is up, from second 0.
    static std::uint64_t Cycles(int second) { return 2u * static_cast<unsigned>(second); }

    LinkHealth health;
};

TEST_F(LinkHealthTest, PollingShowsTheRateAndTheModulesThatAnswer) {
    Up(0);
    LinkHealthReport r;
    for (int s = 1; s <= 90; ++s) r = SampleAt(s, Modules(32, 30));
    EXPECT_DOUBLE_EQ(r.cyclesPerSecond, 2.0);
    EXPECT_EQ(LinkHealthLine(r), "Link: 2.0 cycles/s, 30/32 modules");
    EXPECT_DOUBLE_EQ(SampleAt(91, Modules(32)).cyclesPerSecond, 2.0);  // a minute's ring, full
}

TEST_F(LinkHealthTest, TheRateCountsTheLastMinuteOnly) {
    Up(0);
    const auto modules = Modules(2);
    LinkHealthReport r;
    std::uint64_t cycles = 0;
    for (int s = 1; s <= 120; ++s) {
        cycles += s <= 60 ? 4 : 1;  // four a second, then one
        r = health.Sample(cycles, 0, modules, s * Second);
    }
    EXPECT_DOUBLE_EQ(r.cyclesPerSecond, 1.0);
}

// 32 modules at 9600 baud: a cycle ends every 18.7 s. Until the first has ended there is no rate
// to tell, and then the line tells the seconds a cycle takes, measured between the ends of
// cycles, not three or four cycles rounded to a minute.
TEST_F(LinkHealthTest, ASlowLineTellsTheSecondsACycleTakes) {
    Up(0);
    const auto modules = Modules(32);
    auto cyclesAt = [](int s) { return static_cast<std::uint64_t>(s * 10 / 187); };
    for (int s = 1; s <= 18; ++s)
        EXPECT_EQ(LinkHealthLine(health.Sample(cyclesAt(s), 0, modules, s * Second)),
                  "Link: up, 32/32 modules")
            << s;
    LinkHealthReport r;
    for (int s = 19; s <= 150; ++s) {
        r = health.Sample(cyclesAt(s), 0, modules, s * Second);
        ASSERT_GT(r.cyclesPerSecond, 0) << s;
        EXPECT_NEAR(1.0 / r.cyclesPerSecond, 18.7, 1.0) << s;
    }
    EXPECT_EQ(LinkHealthLine(r), "Link: 18.7 s/cycle, 32/32 modules");
}

TEST_F(LinkHealthTest, OpeningBeforeTheFirstOpenAndDownAfterALoss) {
    EXPECT_EQ(LinkHealthLine(SampleAt(0, Modules(2))), "Link: opening");
    EXPECT_EQ(LinkHealthLine(SampleAt(3, Modules(2))), "Link: opening for 3 s");  // no device yet
    Up(1);
    SampleAt(10, Modules(2));
    Down(11);
    const auto r = SampleAt(19, Modules(2));
    EXPECT_EQ(LinkHealthLine(r), "Link: down for 8 s \xE2\x80\x94 reopening");
    EXPECT_EQ(r.answering, 0);  // nothing answers while the link is down
    EXPECT_EQ(r.reopens, 0);

    LinkHealth polledAtOnce;  // the first open was over before a tick saw it
    polledAtOnce.OnLinkState(LinkPolling, 0, 0, Wall0);
    const auto first = polledAtOnce.Sample(2, 0, Modules(2), 1 * Second);
    EXPECT_TRUE(first.opened);
    EXPECT_EQ(first.reopens, 0);
}

// The station falls silent while the link stays up, and the reopens that follow bring no
// cycle: the line says so once two cycle times have gone by, until a cycle completes again.
TEST_F(LinkHealthTest, ASilentStationIsNamedOnceTwoCycleTimesHaveGone) {
    Up(0);
    const auto modules = Modules(2);
    for (int s = 1; s <= 10; ++s) SampleAt(s, modules);  // 2 cycles a second: 500 ms each
    const LinkHealthReport before = health.Sample(Cycles(10), 0, modules, 10 * Second + 900);
    EXPECT_EQ(before.stalledSeconds, 0);  // within two cycle times
    LinkHealthReport r = health.Sample(Cycles(10), 0, modules, 12 * Second);
    EXPECT_EQ(LinkHealthLine(r), "Link: up, no cycle completed for 2 s");
    EXPECT_TRUE(LinkHealthChanged(before, r));
    // A reopen that polls again without a cycle does not end the silence.
    Down(20);
    EXPECT_EQ(LinkHealthLine(health.Sample(Cycles(10), 0, modules, 23 * Second)),
              "Link: down for 3 s \xE2\x80\x94 reopening, no cycle completed for 13 s");
    health.OnLinkState(LinkOpened, Cycles(10), 24 * Second, Wall0 + 24);
    health.OnLinkState(LinkPolling, Cycles(10), 25 * Second, Wall0 + 25);
    r = health.Sample(Cycles(10), 0, modules, 30 * Second);
    EXPECT_EQ(LinkHealthLine(r), "Link: up, no cycle completed for 20 s, last reopen 22:13:44");
    EXPECT_EQ(health.Sample(Cycles(10) + 1, 0, modules, 31 * Second).stalledSeconds, 0);
}

// A few seconds, and the time the answer takes on a 9600-baud line: 1.1 s for one module, 18.2 s
// for 32.
TEST_F(LinkHealthTest, TheFirstCycleIsAwaitedForAFewSecondsAfterTheOpen) {
    Up(0);
    EXPECT_EQ(health.Sample(0, 0, Modules(1), 6 * Second).stalledSeconds, 0);
    EXPECT_EQ(health.Sample(0, 0, Modules(1), 7 * Second).stalledSeconds, 7);
    LinkHealth slow;
    slow.OnLinkState(LinkPolling, 0, 0, Wall0);
    EXPECT_EQ(slow.Sample(0, 0, Modules(32), 23 * Second).stalledSeconds, 0);
    EXPECT_EQ(slow.Sample(0, 0, Modules(32), 24 * Second).stalledSeconds, 24);
}

TEST_F(LinkHealthTest, AReopenShowsWhenTheLinkCameBack) {
    Up(0);
    SampleAt(5, Modules(2));
    Down(6);
    Up(20);
    EXPECT_EQ(LinkHealthLine(health.Sample(Cycles(20), 0, Modules(2), 20 * Second + 400)),
              "Link: up, 2/2 modules, last reopen 22:13:40");  // too soon for a rate
    const auto r = SampleAt(21, Modules(2));
    EXPECT_EQ(r.reopens, 1);
    EXPECT_EQ(LinkHealthLine(r), "Link: 2.0 cycles/s, 2/2 modules, last reopen 22:13:40");
}

TEST_F(LinkHealthTest, HiddenPanelsAreNamedAndOfflineModulesLeftOut) {
    auto modules = Modules(6);
    modules[1].hidden = modules[2].hidden = true;
    modules[5].inService = false;
    Up(0);
    const auto r = SampleAt(3, modules);
    EXPECT_EQ(r.inService, 5);
    EXPECT_EQ(r.notWatched, 2);
    EXPECT_EQ(LinkHealthLine(r), "Link: 2.0 cycles/s, 5/5 modules, not watched: 2");
}

TEST_F(LinkHealthTest, ALateModuleTellsItsReportAge) {
    auto modules = Modules(3);
    modules[2].missedReports = 1;  // never answers
    Up(0);
    SampleAt(5, modules);
    EXPECT_EQ(health.ReportAge(1, 5 * Second), 0);
    modules[1].missedReports = 4;
    for (int s = 6; s <= 12; ++s) SampleAt(s, modules);
    EXPECT_EQ(health.ReportAge(0, 12 * Second), 0);
    EXPECT_EQ(health.ReportAge(1, 12 * Second + 500), 7);
    EXPECT_EQ(health.ReportAge(2, 12 * Second), -1);
    EXPECT_EQ(LateReportText(1), "");
    EXPECT_EQ(LateReportText(7), "Last report 7 s ago");
}

TEST_F(LinkHealthTest, ChangesAreWhatTheOperatorMustKnowNotTheCounting) {
    LinkHealthReport a;
    a.opened = a.up = true;
    a.answering = a.inService = 2;
    LinkHealthReport b = a;
    b.cyclesPerSecond = 1.7;
    b.downSeconds = 5;
    LinkHealthReport stalled = a, stalledLonger = a;
    stalled.stalledSeconds = 3;
    stalledLonger.stalledSeconds = 9;
    EXPECT_FALSE(LinkHealthChanged(stalled, stalledLonger));
    EXPECT_FALSE(LinkHealthChanged(a, b));
    for (auto change :
         {+[](LinkHealthReport& r) { r.up = false; }, +[](LinkHealthReport& r) { r.answering = 1; },
          +[](LinkHealthReport& r) { r.notWatched = 1; }, +[](LinkHealthReport& r) { r.reopens = 1; },
          +[](LinkHealthReport& r) { r.badBlocks = 1; }, +[](LinkHealthReport& r) { r.stalledSeconds = 3; },
          +[](LinkHealthReport& r) { r.opened = false; }}) {
        LinkHealthReport c = a;
        change(c);
        EXPECT_TRUE(LinkHealthChanged(a, c));
    }
}

}  // namespace
}  // namespace kestal

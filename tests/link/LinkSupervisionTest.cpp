// Timer 1's link supervision and the module scan, tick by tick, against the scripted driver.
#include "link/LinkStateForTest.h"
#include "link/LinkSupervision.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include "fake/FakeD2xxControl.h"
#include "link/ModuleScan.h"
#include "link/RecordingLinkPort.h"
#include "link/TestClocks.h"
#include "link/TestPanels.h"

namespace kestal {
namespace {

using test::ManualClock;
using test::TestLinkPort;

constexpr unsigned DeviceNotFound = 2;

// The link loads the fake driver, which this fixture also opens to script and count calls. Members
// are built in declaration order, so host, settings and link must stay above the supervision that
// is handed them.
class Supervision : public ::testing::Test {
  protected:
    Supervision() {
        // Loading the same path twice yields one library instance, so the reset and counts called
        // here act on the very driver the link uses.
        void* library = dlopen(FAKE_D2XX_PATH, RTLD_NOW | RTLD_LOCAL);
        reset = reinterpret_cast<FakeD2xxResetFunc>(dlsym(library, "FakeD2xx_Reset"));
        counts = reinterpret_cast<FakeD2xxCountsFunc>(dlsym(library, "FakeD2xx_Counts"));
        // Each test starts with a driver that refuses to open; a test that wants the open to
        // succeed calls reset(0) itself.
        reset(DeviceNotFound);
        settings.scanAtLaunch = 1;
        settings.periodicScan = 1;
        settings.scanPeriodMin = 10;
        settings.moduleCount = 4;
    }
    FakeD2xxCounts Counts() {
        FakeD2xxCounts c{};
        counts(&c);
        return c;
    }
    // Runs ticks until `tick`, the state forced to `state` before each.
    void TickUntil(int tick, int state) {
        // The limit is an absolute tick number, not a number of ticks to add. The state is forced
        // again before each tick because a tick may change it, for example by opening a closed
        // link.
        while (ticks < tick) {
            LinkStateForTest::Set(link.LinkState, state);
            ++ticks;
            supervision.Tick();
        }
    }

    FakeD2xxResetFunc reset;
    FakeD2xxCountsFunc counts;
    TestLinkPort host;
    SettingsBlock settings{};
    CFTDI link{host, {FAKE_D2XX_PATH}};
    int ticks = 0;
    std::vector<int> saves, scans;
    LinkSupervision supervision{{link, settings, host, [this] { saves.push_back(ticks); },
                                 [this] {
                                     scans.push_back(ticks);
                                     // Without this the counter would run on past its threshold;
                                     // set back to 6, it needs 115 more polling ticks to reach 121
                                     // again.
                                     supervision.scanTicks = 6;  // as ScanModules does
                                 }}};
};

// 401 + 391 = 792 and 792 + 391 = 1183; the next save would fall on tick 1574, beyond the 1200 run
// here.
TEST_F(Supervision, SavesOnThe401stTickThenEvery391) {
    TickUntil(1200, LinkPolling);
    EXPECT_EQ(saves, (std::vector<int>{401, 792, 1183}));
}

TEST_F(Supervision, ReopensOnEveryTickAndShowsTheDialogOnThe25th) {
    // Here ticks is only the loop's counter and the state is not forced, so that the supervision's
    // own closes and opens decide what the next tick finds.
    for (ticks = 1; ticks <= 40; ++ticks) {
        supervision.Tick();
        EXPECT_EQ(host.linkErrorDialogs.load(), ticks < 25 ? 0 : 1) << "tick " << ticks;
    }
    EXPECT_EQ(Counts().openExCalls, 40u);
    // As many closes as opens: a failed attempt is preceded by a close too.
    EXPECT_EQ(Counts().closeCalls, 40u);
    EXPECT_STREQ(Counts().lastOpenArgument, "USB <-> Serial");
    EXPECT_EQ(supervision.offlineTicks, 40);
    EXPECT_EQ(link.LinkState.load(), 0);
    EXPECT_TRUE(host.Messages().empty());

    // Plugged back: the open succeeds (and still counts), the next tick finds the link busy.
    reset(0);
    supervision.Tick();
    EXPECT_EQ(link.LinkState.load(), 1);
    EXPECT_EQ(supervision.offlineTicks, 41);
    supervision.Tick();
    EXPECT_EQ(supervision.offlineTicks, 0);
    // reset(0) also cleared the counts, so this is the one open since plugging back; the tick that
    // found the link busy did not open again.
    EXPECT_EQ(Counts().openExCalls, 1u);
    EXPECT_EQ(host.linkErrorDialogs.load(), 1);  // never a second one on top of the first

    // The dialog saw polling and closed itself with OK: a later outage may show it again.
    supervision.OnLinkErrorDialogClosed(true);
    // Clearing the flag is what allows another dialog; closing with true must not ask the frame to
    // close.
    EXPECT_EQ(supervision.linkErrorShown, 0);
    EXPECT_EQ(host.closeRequests.load(), 0);
}

TEST_F(Supervision, AbortProgramClosesTheFrame) {
    TickUntil(25, LinkClosed);
    ASSERT_EQ(host.linkErrorDialogs.load(), 1);
    supervision.OnLinkErrorDialogClosed(false);
    EXPECT_EQ(host.closeRequests.load(), 1);
}

TEST_F(Supervision, AStationThatOpensButNeverAnswersShowsNoDialog) {
    reset(0);
    // Each outage is one closed tick followed by five polling ticks. The 30 closed ticks together
    // exceed 25, so the dialog would appear if the offline count were not cleared whenever the
    // link is found busy.
    for (int outage = 0; outage < 30; ++outage) {
        TickUntil(ticks + 1, LinkClosed);   // reopened
        TickUntil(ticks + 5, LinkPolling);  // the worker gave up again after its time-out
    }
    EXPECT_EQ(host.linkErrorDialogs.load(), 0);
    EXPECT_EQ(Counts().openExCalls, 30u);
}

// Twice a second for as long as it runs would bury everything else in the journal.
TEST_F(Supervision, TheLibraryMissingNamesBothFunctionsOnceAMinute) {
    TestLinkPort quietHost;
    ManualClock clock;
    CFTDI missing(quietHost, {"/nonexistent/libkestal-d2xx.so"}, clock);
    // Both callbacks can stay empty: the link never reaches polling, so no scan falls due, and the
    // 121 ticks end well before the first save on the 401st.
    LinkSupervision s({missing, settings, quietHost, {}, {}});
    // Drops whatever the construction reported, so that only messages from the ticks are compared.
    quietHost.ClearMessages();
    const std::vector<std::string> both{"FT_Close is not valid!", "FT_OpenEx is not valid!"};
    for (int i = 0; i < 120; ++i) {  // a tick every 500 ms, the last at 59.5 s
        s.Tick();
        clock.now += std::chrono::milliseconds(500);
    }
    EXPECT_EQ(quietHost.Messages(), both);
    // The clock now stands at 120 x 500 ms = 60 s, so both texts are let through once more, making
    // four. The limit applies to messages only: the dialog still came on its 25th failing tick.
    s.Tick();  // a minute after the first
    EXPECT_EQ(quietHost.Messages().size(), 4u);
    EXPECT_EQ(quietHost.linkErrorDialogs.load(), 1);
}

// The expected list holds the tick numbers on which the scan callback runs, in order.
struct ScanCase {
    const char* name;
    int scanAtLaunch, periodicScan, scanPeriodMin;
    int manualScanAtTick;  // 0: none
    std::vector<int> expected;
};

// GoogleTest finds this by argument lookup and prints the case's name instead of its raw bytes.
void PrintTo(const ScanCase& c, std::ostream* os) {
    *os << c.name;
}

class SupervisionScans : public Supervision, public ::testing::WithParamInterface<ScanCase> {};

TEST_P(SupervisionScans, ComeOnTheirPollingTicks) {
    const ScanCase& c = GetParam();
    settings.scanAtLaunch = c.scanAtLaunch;
    settings.periodicScan = c.periodicScan;
    settings.scanPeriodMin = static_cast<std::uint8_t>(c.scanPeriodMin);
    LinkStateForTest::Set(link.LinkState, LinkPolling);
    while (ticks < 250) {
        ++ticks;
        // Imitates a manual scan just before the tick. At tick 3 the counter jumps to 6 and the
        // tick moves it to 7, so the value that triggers the launch scan is never met.
        if (ticks == c.manualScanAtTick) supervision.scanTicks = 6;
        supervision.Tick();
    }
    EXPECT_EQ(scans, c.expected);
}

// With a one-minute period the scan falls due when the counter reaches 121. The callback puts it
// back to 6, so the next comes 115 ticks later: 121 + 115 = 236, whether or not a launch scan came
// first.
INSTANTIATE_TEST_SUITE_P(Cases, SupervisionScans,
                         ::testing::Values(ScanCase{"LaunchScanOnTheSixthPollingTick", 1, 0, 10, 0, {6}},
                                           ScanCase{"NoLaunchScanAfterAnEarlyManualScan", 1, 0, 10, 3, {}},
                                           ScanCase{
                                               "EveryMinuteAfterTheLaunchScan", 1, 1, 1, 0, {6, 121, 236}},
                                           ScanCase{"PeriodicWithoutLaunchScan", 0, 1, 1, 0, {121, 236}},
                                           ScanCase{"PeriodOverWithoutPeriodicScan", 1, 0, 1, 0, {6}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Three polling ticks, 17 opened ones and two more polling make five that count, so tick 23 is the
// sixth.
TEST_F(Supervision, TicksOutsidePollingDoNotCountTowardsTheLaunchScan) {
    TickUntil(3, LinkPolling);
    TickUntil(20, LinkOpened);
    TickUntil(22, LinkPolling);
    EXPECT_TRUE(scans.empty());
    TickUntil(23, LinkPolling);  // the 6th polling tick
    EXPECT_EQ(scans, std::vector<int>{23});
}

// Module 0 is already in service, module 1 is marked offline, and 2 and 3 are neither. The 9
// missed reports and the 40 scan ticks are start values that make a reset, or its absence,
// visible.
class Scan : public ::testing::Test {
  protected:
    Scan() {
        settings.moduleCount = 4;
        settings.moduleEnabled[0] = 1;
        settings.moduleOffline[1] = 1;
        for (int i = 0; i < MaxModules; ++i)
            panels.SetReport(i, [](ReportValues& v) { v.missedReports = 9; });
    }
    int Missed(int i) { return panels.Report(i).missedReports; }

    TestLinkPort host;
    SettingsBlock settings{};
    test::TestPanels panels;
    std::int32_t scanTicks = 40;
};

// Only modules 2 and 3 are newly shown: 0 was enabled before and 1 is offline. Missed reports are
// cleared for all four within the count, the offline one included, and left alone beyond it.
TEST_F(Scan, ShowsOnlineModulesWithinTheCountAndRequestsTheScanFrame) {
    ScanModules({settings, panels, host, scanTicks});
    EXPECT_EQ(host.shownPanels, (std::vector<int>{2, 3}));
    EXPECT_EQ(settings.moduleEnabled[0], 1);
    EXPECT_EQ(settings.moduleEnabled[1], 0);
    EXPECT_EQ(settings.moduleEnabled[2], 1);
    EXPECT_EQ(settings.moduleEnabled[3], 1);
    for (int i = 4; i < MaxModules; ++i) EXPECT_EQ(settings.moduleEnabled[i], 0);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Missed(i), 0);
    for (int i = 4; i < MaxModules; ++i) EXPECT_EQ(Missed(i), 9);
    EXPECT_EQ(settings.scanRequest, 1);
    EXPECT_EQ(scanTicks, 6);
    EXPECT_EQ(host.scanProgress.load(), 1);
}

TEST_F(Scan, InTheBackgroundNoProgressDialog) {
    host.foreground = false;
    ScanModules({settings, panels, host, scanTicks});
    EXPECT_EQ(host.scanProgress.load(), 0);
    EXPECT_EQ(settings.scanRequest, 1);
}

TEST_F(Scan, EveryModuleOfflineShowsNothingButStillSendsTheScan) {
    for (int i = 0; i < 4; ++i) settings.moduleOffline[i] = 1;
    // Module 0 must not be skipped merely for being enabled already; here being offline is the
    // only reason left.
    settings.moduleEnabled[0] = 0;
    ScanModules({settings, panels, host, scanTicks});
    EXPECT_TRUE(host.shownPanels.empty());
    EXPECT_EQ(settings.scanRequest, 1);
}

TEST_F(Scan, ADamagedModuleCountStaysWithinThePanels) {
    settings.moduleCount = 200;
    // LinkPanelOf now returns null for each module, and the scan must still get through and show
    // panels via the host.
    panels.Destroy();
    ScanModules({settings, panels, host, scanTicks});
    EXPECT_EQ(host.shownPanels.size(), 30u);  // 32 modules, one enabled and one offline
}

}  // namespace
}  // namespace kestal

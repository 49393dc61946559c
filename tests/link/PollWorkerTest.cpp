// The polling worker through CFTDI and the real driver library against the simulated base
// station inside it (KESTAL_LINK=sim:SCENARIO). The link's clock runs ten times fast, and the
// supervision ticks every 50 ms, so a second of the console passes in a tenth.
#include "link/PollWorker.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "link/WorkerRig.h"

namespace kestal {
namespace {

using namespace std::chrono_literals;
using test::ScaledClock;
using test::WorkerRig;
using test::WriteScenario;

constexpr auto Tick = 50ms;  // timer 1, ten times fast

class WorkerOnSimulator : public ::testing::Test {
  protected:
    void UseScenario(const std::string& text) {
        setenv("KESTAL_LINK", ("sim:" + WriteScenario(text)).c_str(), 1);
    }
    void TearDown() override { rig.Stop(); }
    bool AllReported(int modules) {
        for (int i = 0; i < modules; ++i)
            if (rig.Report(i).goodReports < 5) return false;
        return true;
    }

    ScaledClock clock{10};
    WorkerRig rig{KESTAL_D2XX_PATH, clock};
};

TEST_F(WorkerOnSimulator, OpensSendsTheInitialFramesAndPolls) {
    UseScenario("modules 3\ncycle-ms 20\n");
    rig.StartWorker();
    ASSERT_TRUE(rig.TickUntil([&] { return AllReported(3); }, 10s, Tick));
    EXPECT_EQ(rig.link.LinkState.load(), LinkPolling);
    EXPECT_EQ(rig.Report(3).goodReports, 0);  // absent module
    EXPECT_GT(rig.Report(3).missedReports, 4);
    EXPECT_EQ(rig.Report(0).missedReports, 0);
    // The sixth report shows the panels of modules not yet in service.
    ASSERT_TRUE(rig.TickUntil([&] { return rig.host.showRequests[2].load() == 1; }, 5s, Tick));
    EXPECT_EQ(rig.settings.moduleEnabled[2], 1);
    EXPECT_EQ(rig.host.showRequests[3].load(), 0);

    // Before polling: 200-ms looks in state 0, then 1000 ms (its last 50 ms the check that the
    // line is quiet), a frame, 500 ms, a frame; after the first cycle 600 ms more, in steps of
    // 50, for the answer to the second frame to come and go; then nothing but the reads' 20-ms
    // polls, since cycles follow each other without a pause.
    std::vector<int> waits;
    for (int ms : clock.Asked())
        if (ms != 20) waits.push_back(ms);
    const auto firstOther = std::find_if(waits.begin(), waits.end(), [](int ms) { return ms != 200; });
    EXPECT_EQ(std::vector<int>(firstOther, waits.end()),
              (std::vector<int>{950, 50, 500, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50}));

    rig.Stop();
    EXPECT_EQ(rig.link.LinkState.load(), LinkStopped);
}

TEST_F(WorkerOnSimulator, UnplugAndReplugShowTheDialogOnceAndPollingResumes) {
    UseScenario("modules 2\ncycle-ms 20\nat 0.5 fault disconnect 3\n");
    rig.StartWorker();
    ASSERT_TRUE(rig.TickUntil([&] { return AllReported(2); }, 10s, Tick));
    // The cycle times out, the device will not open; on the 25th failing tick the dialog.
    ASSERT_TRUE(rig.TickUntil([&] { return rig.host.linkErrorDialogs.load() == 1; }, 10s, Tick));
    EXPECT_EQ(rig.supervision.offlineTicks, 25);
    EXPECT_NE(rig.link.LinkState.load(), LinkPolling);
    // The dialog watches the link and closes itself with OK once polling runs again.
    ASSERT_TRUE(rig.TickUntil([&] { return rig.link.LinkState.load() == LinkPolling; }, 10s, Tick));
    rig.supervision.OnLinkErrorDialogClosed(true);
    const int cycles = rig.Cycles();
    ASSERT_TRUE(rig.TickUntil([&] { return rig.Cycles() > cycles + 5; }, 5s, Tick));
    EXPECT_EQ(rig.host.linkErrorDialogs.load(), 1);
    EXPECT_EQ(rig.supervision.offlineTicks, 0);
    EXPECT_EQ(rig.host.closeRequests.load(), 0);
    EXPECT_EQ(rig.Report(0).missedReports, 0);
}

TEST_F(WorkerOnSimulator, AStallIsRiddenOutByReopeningWithoutTheDialog) {
    UseScenario("modules 2\ncycle-ms 20\nat 0.5 fault stall 4\n");
    rig.StartWorker();
    ASSERT_TRUE(rig.TickUntil([&] { return AllReported(2); }, 10s, Tick));
    bool gaveUp = false;
    ASSERT_TRUE(
        rig.TickUntil([&] { return gaveUp = gaveUp || rig.link.LinkState.load() != LinkPolling; }, 10s, 5ms));
    ASSERT_TRUE(rig.TickUntil(
        [&] {
            return rig.Report(0).missedReports == 0 && rig.Cycles() > 0 &&
                   rig.link.LinkState.load() == LinkPolling;
        },
        20s, Tick));
    const int cycles = rig.Cycles();
    ASSERT_TRUE(rig.TickUntil([&] { return rig.Cycles() > cycles + 5; }, 10s, Tick));
    EXPECT_EQ(rig.host.linkErrorDialogs.load(), 0);
    EXPECT_EQ(rig.Report(1).missedReports, 0);
}

// Faults of the wire: each is followed by polling again, and nothing lands outside a panel.
struct WireFault {
    const char* name;
    const char* scenario;
    bool failsCycle;  // garbage may instead end the reading early, the purge then resynchronises
};

class WorkerSurvives : public WorkerOnSimulator, public ::testing::WithParamInterface<WireFault> {};

void PrintTo(const WireFault& f, std::ostream* os) {
    *os << f.name;
}

TEST_P(WorkerSurvives, AndPollsAgain) {
    UseScenario(std::string("modules 3\ncycle-ms 20\n") + GetParam().scenario);
    rig.StartWorker();
    ASSERT_TRUE(rig.TickUntil([&] { return AllReported(3); }, 10s, Tick));
    // The faults come at 0.5 to 1 s; a cut answer fails its cycle and the link is given up.
    bool gaveUp = false;
    for (const auto end = std::chrono::steady_clock::now() + 1500ms;
         std::chrono::steady_clock::now() < end;) {
        gaveUp = gaveUp || rig.link.LinkState.load() == LinkClosed;
        std::this_thread::sleep_for(1ms);
    }
    if (GetParam().failsCycle) {
        EXPECT_TRUE(gaveUp);
    }
    const int cycles = rig.Cycles();
    ASSERT_TRUE(rig.TickUntil([&] { return rig.Cycles() > cycles + 10; }, 10s, Tick));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(rig.Report(i).missedReports, 0) << "module " << i;
    EXPECT_EQ(rig.host.linkErrorDialogs.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(Faults, WorkerSurvives,
                         ::testing::Values(WireFault{"ShortBlock", "at 0.5 fault short\n", true},
                                           WireFault{"GarbageBeforeTheLeadByte", "at 0.5 fault garbage 7\n",
                                                     false},
                                           WireFault{"MuchGarbage", "at 0.5 fault garbage 600\n", false},
                                           WireFault{"MissingTerminator", "at 0.5 fault noterm\n", true},
                                           WireFault{"AllInARow",
                                                     "at 0.5 fault short\nat 0.7 fault garbage 3\n"
                                                     "at 0.9 fault noterm\n",
                                                     true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WorkerOnSimulator, TwoAlarmingPanelsBeepOnceEverySecondCycle) {
    UseScenario("modules 2\ncycle-ms 10\n");
    rig.panels.SetAlarm(0, true);
    rig.panels.SetAlarm(9, true);  // beyond the module count too
    rig.StartWorker();
    ASSERT_TRUE(rig.TickUntil([&] { return rig.Cycles() >= 11; }, 10s, Tick));
    rig.Stop();
    EXPECT_EQ(rig.host.beeps.load(), rig.Cycles() / 2);
}

TEST_F(WorkerOnSimulator, NoBeepWithAuralAlarmOff) {
    UseScenario("modules 2\ncycle-ms 10\n");
    rig.settings.auralAlarm = 0;
    rig.panels.SetAlarm(0, true);
    rig.panels.SetAlarm(1, true);
    rig.StartWorker();
    ASSERT_TRUE(rig.TickUntil([&] { return rig.Cycles() >= 10; }, 10s, Tick));
    rig.Stop();
    EXPECT_EQ(rig.host.beeps.load(), 0);
}

TEST_F(WorkerOnSimulator, PanelsRebuiltWhilePollingGetReportsAgain) {
    UseScenario("modules 4\ncycle-ms 5\n");
    rig.StartWorker();
    ASSERT_TRUE(rig.TickUntil([&] { return AllReported(4); }, 10s, Tick));
    for (int rebuild = 0; rebuild < 30; ++rebuild) {
        rig.panels.Destroy();
        std::this_thread::sleep_for(2ms);
        rig.panels.Create();
        std::this_thread::sleep_for(3ms);
    }
    ASSERT_TRUE(rig.TickUntil([&] { return AllReported(4); }, 10s, Tick));
    EXPECT_EQ(rig.link.LinkState.load(), LinkPolling);
}

TEST_F(WorkerOnSimulator, AStopDuringTheScanPauseWaitsForItsEnd) {
    UseScenario("modules 2\ncycle-ms 10\n");
    rig.StartWorker();
    ASSERT_TRUE(rig.TickUntil([&] { return AllReported(2); }, 10s, Tick));
    rig.supervision.scanTicks = 0;
    ScanModules({rig.settings, rig.panels, rig.host, rig.supervision.scanTicks});
    auto pausing = [&] {
        const auto asked = clock.Asked();
        return !asked.empty() && asked.back() == 5000;
    };
    ASSERT_TRUE(rig.TickUntil(pausing, 5s, 1ms));
    EXPECT_EQ(rig.settings.scanRequest, 0);
    const auto requested = std::chrono::steady_clock::now();
    rig.link.LinkState.RequestStop();
    std::this_thread::sleep_for(200ms);  // the pause lasts 500 ms here
    EXPECT_EQ(rig.link.LinkState.load(), LinkStopping);
    rig.worker.join();
    EXPECT_EQ(rig.link.LinkState.load(), LinkStopped);
    EXPECT_GT(std::chrono::steady_clock::now() - requested, 300ms);
}

}  // namespace
}  // namespace kestal

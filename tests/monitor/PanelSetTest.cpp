// The panels, their guard and the counters kept across a rebuild.
#include "monitor/PanelSet.h"

#include <gtest/gtest.h>

#include <thread>

namespace kestal {
namespace {

TEST(PanelSet, NoPanelBeforeCreateOrAfterDestroy) {
    PanelSet panels;
    EXPECT_EQ(panels.Panel(0), nullptr);
    // FAIL() in the callback reports an error if TryUse() runs it although there is no panel;
    // returning false alone would not prove that it was skipped.
    EXPECT_FALSE(panels.TryUse(0, [](CDlgKestal&) { FAIL(); }));
    panels.Destroy();  // nothing to destroy: returns at once
    panels.Create();
    for (int i = 0; i < MaxModules; ++i) {
        ASSERT_NE(panels.Panel(i), nullptr);
        EXPECT_EQ(panels.Panel(i)->state.moduleIndex, i);
    }
    EXPECT_EQ(panels.Panel(-1), nullptr);
    EXPECT_EQ(panels.Panel(MaxModules), nullptr);
    // The guard reads 0 when the panels are free, 1 while one is in use and 2 after Destroy().
    // Create() has to bring it back to 0, or TryUse() would go on refusing.
    EXPECT_EQ(panels.panelGuard.load(), 0);
    panels.Destroy();
    EXPECT_EQ(panels.panelGuard.load(), 2);
    EXPECT_EQ(panels.Panel(5), nullptr);
    EXPECT_FALSE(panels.TryUse(5, [](CDlgKestal&) { FAIL(); }));
}

TEST(PanelSet, RebuildKeepsTheThreeCountersAndResetsTheRest) {
    PanelSet panels;
    panels.Create();
    ModuleState& s = panels.Panel(7)->state;
    // The first three values have to survive the rebuild; the record index, the alarm state and
    // the report value set after them have to fall back to their initial values.
    s.persistCount = 11;
    s.eventsOpened = 3;
    s.eventsClosed = 4;
    s.kindRecordIndex[2] = 40;
    s.alarmActive = 1;
    panels.Panel(7)->WithReport([](ReportValues& v) { v.goodReports = 5; });
    panels.Destroy();
    EXPECT_EQ(panels.Kept().persistCount[7], 11);
    EXPECT_EQ(panels.Kept().eventsOpened[7], 3);
    EXPECT_EQ(panels.Kept().eventsClosed[7], 4);
    panels.Create();
    // Fetched again because Destroy() ended the panel that s refers to; s must not be used from
    // there on.
    const ModuleState& r = panels.Panel(7)->state;
    EXPECT_EQ(r.persistCount, 11);
    EXPECT_EQ(r.eventsOpened, 3);
    EXPECT_EQ(r.eventsClosed, 4);
    EXPECT_EQ(r.kindRecordIndex[2], -1);
    EXPECT_EQ(r.alarmActive, 0);
    EXPECT_EQ(panels.Panel(7)->WithReport([](ReportValues& v) { return v.goodReports; }), 0);
    // The counters are kept per module, so those of module 7 must not appear in its neighbour.
    EXPECT_EQ(panels.Panel(6)->state.eventsOpened, 0);
}

TEST(PanelSet, TheWorkerSkipsAPanelWhileTheGuardIsTaken) {
    PanelSet panels;
    panels.Create();
    int touched = 0;
    EXPECT_TRUE(panels.TryUse(3, [&](CDlgKestal& p) {
        EXPECT_EQ(p.state.moduleIndex, 3);
        EXPECT_EQ(panels.panelGuard.load(), 1);
        // One guard covers all panels, so even a different panel is refused while panel 3 is in
        // use. The inner call has to return at once: it runs on the thread that holds the guard,
        // and waiting would never end.
        EXPECT_FALSE(panels.TryUse(4, [&](CDlgKestal&) { ++touched; }));
        ++touched;
    }));
    EXPECT_EQ(touched, 1);
    EXPECT_EQ(panels.panelGuard.load(), 0);
}

TEST(PanelSet, DestroyWaitsUntilTheWorkerHasLetGo) {
    PanelSet panels;
    panels.Create();
    // inside tells the main thread that the guard is held, so Destroy() starts during the sleep.
    // released is set as the callback's last step, so finding it true after Destroy() proves that
    // Destroy() waited.
    std::atomic<bool> inside{false}, released{false};
    std::thread worker([&] {
        panels.TryUse(0, [&](CDlgKestal& p) {
            inside = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            p.WithReport([](ReportValues& v) { v.levelDc = 9; });  // the panel still exists
            released = true;
        });
    });
    while (!inside) std::this_thread::yield();
    panels.Destroy();
    EXPECT_TRUE(released.load());
    worker.join();
}

// A worker hammering the panels while the window thread rebuilds them: every touch lands in a
// live panel (AddressSanitizer and ThreadSanitizer watch this).
TEST(PanelSet, RebuildsWhileTheWorkerTouchesPanels) {
    PanelSet panels;
    panels.Create();
    std::atomic<bool> stop{false};
    std::atomic<int> touches{0}, skips{0};
    std::thread worker([&] {
        for (int n = 0; !stop; ++n) {
            const bool used = panels.TryUse(n % MaxModules, [&](CDlgKestal& p) {
                p.WithReport([](ReportValues& v) { ++v.missedReports; });
                touches.fetch_add(1);
            });
            // A refused attempt is counted and dropped, not repeated; the worker simply goes on to
            // the next panel.
            if (!used) skips.fetch_add(1);
            std::this_thread::sleep_for(
                std::chrono::microseconds(50));  // a cycle touches a few panels, not all the time
        }
    });
    for (int rebuild = 0; rebuild < 10; ++rebuild) {
        panels.Destroy();
        // Leaves the panels destroyed for a moment, so that the worker, trying about every 50
        // microseconds, meets the closed guard and skips gets above zero. The pause after Create()
        // gives it time for successful touches.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        panels.Create();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    stop = true;
    // The worker uses panels and the counters by reference, so it must have ended before they are
    // read for the last time and go out of scope.
    worker.join();
    EXPECT_GT(touches.load(), 0);
    EXPECT_GT(skips.load(), 0);
}

}  // namespace
}  // namespace kestal

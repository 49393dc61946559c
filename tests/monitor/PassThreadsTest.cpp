// The pass on the window thread while the polling worker decodes reports into the same panel and
// reads the alarm state and the alarm list (meaningful under ThreadSanitizer).
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "monitor/PassRig.h"

namespace kestal::testing {
namespace {

class PassThreads : public PassRig {};

TEST_F(PassThreads, WorkerReadsAndWritesWhilePassesRun) {
    std::atomic<bool> stop{false};
    std::atomic<int> beeps{0};
    std::atomic<int> cycles{0};
    std::thread worker([&] {
        std::uint32_t cycle = 0;
        while (!stop.load()) {
            ++cycle;
            panel->WithReport([&](ReportValues& v) {
                // Two cycles high, two cycles low, so that DC events can both open and close
                // during the run.
                v.levelDc = cycle % 4 < 2 ? 60 : 40;
                v.widthCode = 2;
                v.frequencyCode = static_cast<std::int32_t>(100 + cycle % 7);
                // Ends a frequency other than the one being reported: 101 is reported in cycle 1
                // and ended in cycle 5, so entries are added and removed all the time.
                v.alarmOffFreq = static_cast<std::int32_t>(100 + (cycle + 3) % 7);
                v.missedReports = 0;
            });
            if (panel->state.alarmActive.load()) beeps.fetch_add(1);
            cycles.fetch_add(1);
            // Only reads, to run against the window thread's changes to the list; the sum is
            // thrown away.
            for (int i = 0; i < 16; ++i)
                if (list.Frequency(i) != 0) (void)(list.Module(i) + list.RecordIndex(i));
            std::this_thread::yield();
        }
    });
    while (cycles.load() == 0) std::this_thread::yield();
    // Starts once the worker has finished a cycle, so the two threads really overlap. The list is
    // also cleared every 500 passes while the worker may be reading it.
    for (int pass = 0; pass < 3000; ++pass) {
        Pass();
        if (pass % 500 == 0) list.Clear();
    }
    stop.store(true);
    // The list and the counts are compared only after the worker has ended.
    worker.join();
    EXPECT_GT(adds, 0u);
    int listed = 0;
    // Counts the module's entries by walking the list, to compare with the count the list keeps
    // itself.
    for (int i = 0; i < AlarmListSize; ++i) listed += list.Frequency(i) != 0 && list.Module(i) == M;
    EXPECT_EQ(list.ModuleEntries(M), listed) << "the per-module count follows adds, alarm-offs and clears";
}

}  // namespace
}  // namespace kestal::testing

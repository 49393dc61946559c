// The polling worker with everything the frame would own around it, for the worker tests:
// the test's own thread plays the window thread and ticks the supervision.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "link/LinkSupervision.h"
#include "link/ModuleScan.h"
#include "link/PollWorker.h"
#include "link/RecordingLinkPort.h"
#include "link/TestClocks.h"
#include "link/TestPanels.h"

namespace kestal::test {

struct WorkerRig {
    // libraryPath: the driver library; clock: the link's time base.
    WorkerRig(const std::string& libraryPath, LinkClock& clock) : link(host, {libraryPath}, clock) {
        settings.moduleCount = 4;
        settings.modeFlags = ModeAdaptation;
        settings.auralAlarm = 1;
        settings.scanPeriodMin = 10;
    }
    ~WorkerRig() { Stop(); }

    void StartWorker() {
        worker = std::thread(
            PollWorker, PollContext{link, SharedSettings(settings), alarmList, alarmListCursor, rangesToSend,
                                    correction, diagnostics, panels, host, beepCycles});
    }
    // The close of the frame: stop request, then wait for the worker's 4.
    void Stop() {
        if (!worker.joinable()) return;
        link.LinkState.RequestStop();
        worker.join();
    }
    // Window thread: ticks the supervision every `tick` until done() or the limit.
    template <class Done>
    bool TickUntil(Done&& done, std::chrono::milliseconds limit, std::chrono::milliseconds tick) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            if (done()) return true;
            supervision.Tick();
            std::this_thread::sleep_for(tick);
        }
        return done();
    }
    ReportValues Report(int module) { return panels.Report(module); }
    int Cycles() { return host.repaints[0].load(); }  // every good cycle asks each panel to repaint once

    TestLinkPort host;
    SettingsBlock settings{};
    AlarmList alarmList;
    std::uint32_t alarmListCursor = 0;
    std::atomic<std::int32_t> rangesToSend{0};
    CorrectionState correction;
    LinkDiagnostics diagnostics;
    TestPanels panels;
    std::atomic<std::int32_t> beepCycles{0};
    CFTDI link;
    LinkSupervision supervision{{link, settings, host, {}, [this] {
                                     ScanModules({settings, panels, host, supervision.scanTicks});
                                 }}};
    std::thread worker;
};

// A scenario file for the simulator, in the test's temporary folder.
inline std::string WriteScenario(const std::string& text) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : name)
        if (c == '/') c = '_';
    const std::string path = ::testing::TempDir() + "/" + name + ".scenario";
    std::ofstream(path) << text;
    return path;
}

}  // namespace kestal::test

// One module panel with everything a pass needs from the frame, for tables of passes.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "log/EventLog.h"
#include "log/TempDir.h"
#include "monitor/CDlgKestal.h"
#include "monitor/RecordingCanvas.h"
#include "monitor/UpdatePanel.h"
#include "settings/SharedSettings.h"

namespace kestal::testing {

// The order of the members matters: the panel exists before the constructor body reports to it,
// and the log, which refers to the settings and the clock, is destroyed before them.
class PassRig : public ::testing::Test {
  protected:
    static constexpr int M = 2;  // the module under test

    // The log calls these clocks whenever it needs the time, so a test moves time by changing now.
    // The starting report has both levels equal to their thresholds, which counts as quiet; with a
    // margin of 8, a level of 60 is a hit.
    PassRig()
        : log(std::make_unique<EventLog>(
              s, [this] { return now; }, [this] { return now * 1000 + nowMs; })) {
        log->SetPath(dir.File("protocol.dat"));
        s.moduleEnabled[M] = 1;
        s.modeFlags = ModeDetecting;
        s.thresholdDc[M] = 40;
        s.thresholdAc[M] = 40;
        s.detectorMarginQdb = 8;
        s.receiverMarginQdb = 8;
        s.levelAlarmHits = 2;
        s.levelAlarmWindow = 3;
        s.logOffDelay = 4;
        s.identOnDelay = 2;
        s.identOffDelay = 2;
        s.identSensitivity = 32;
        s.alarmOnPulse = 1;
        s.alarmOnIdentified = 1;
        s.visualAlarm = 1;
        s.autoResetAlarm = 1;
        s.adaptationLength = 35;
        Report([](ReportValues& v) {
            v.goodReports = 5;
            v.levelDc = 40;
            v.levelAc = 40;
            v.powerCode = 255;
        });
    }

    template <class Fn>
    void Report(Fn&& fn) {
        panel->WithReport(fn);
    }
    // Built anew for each pass from references to the members, so changes to the settings and
    // counts such as adds carry over between passes.
    PassContext Context() {
        return PassContext{s, list, adds, *log, blink, [this](int m) {
                               hidden = m;
                               SharedSettings(s).moduleEnabled(m).store(0);
                           }};
    }
    // One pass, drawn afresh.
    void Pass() {
        canvas.Clear();
        UpdatePanel(*panel, Context(), canvas);
    }
    // Time stands still between these passes unless the test moves it. A Pass() declared in a
    // derived fixture is not called from here, as it is not virtual.
    void Passes(int n) {
        for (int i = 0; i < n; ++i) Pass();
    }
    ModuleState& St() { return panel->state; }
    // Tells open events by their hold timer. A scanner event has none, so this stays false for it.
    bool Open(int kind) { return St().kindHoldTimer[kind] != 0; }
    const EventRecord& Pending(int i) { return log->PendingRecords()[static_cast<std::size_t>(i)]; }

    TempDir dir;
    SettingsBlock s{};
    AlarmList list;
    std::uint32_t adds = 0;
    std::int64_t now = 1'700'000'000;
    std::int64_t nowMs = 0;  // below the second of now
    // Carries full seconds over into now: with nowMs at 700, adding 500 makes 1200, so now grows
    // by 1 and nowMs becomes 200.
    void AdvanceMs(std::int64_t ms) {
        nowMs += ms;
        now += nowMs / 1000;
        nowMs %= 1000;
    }
    bool blink = true;
    int hidden = -1;
    std::unique_ptr<EventLog> log;
    std::unique_ptr<CDlgKestal> panel = std::make_unique<CDlgKestal>(M);
    RecordingCanvas canvas;
};

}  // namespace kestal::testing

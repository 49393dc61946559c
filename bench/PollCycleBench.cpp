// One poll cycle's worth of window-thread and worker work: 32 reports decoded and 32 passes,
// with an empty alarm list and with all 16000 entries in use.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "link/ReportDecoder.h"
#include "log/EventLog.h"
#include "monitor/NullCanvas.h"
#include "monitor/UpdatePanel.h"

namespace kestal::bench {
namespace {

struct Console {
    SettingsBlock settings{};
    CorrectionState correction;
    LinkDiagnostics diagnostics;
    AlarmList list;
    std::uint32_t adds = 0;
    std::unique_ptr<EventLog> log = std::make_unique<EventLog>(settings);
    std::unique_ptr<CDlgKestal> panels[MaxModules];
    ReportSlots slots{};
    NullCanvas canvas;

    explicit Console(bool fullList) {
        log->SetPath((std::filesystem::temp_directory_path() / "kestal-bench-poll.dat").string());
        settings.moduleCount = MaxModules;
        settings.modeFlags = ModeDetecting;
        settings.detectorMarginQdb = settings.receiverMarginQdb = 8;
        settings.levelAlarmHits = 9;
        settings.levelAlarmWindow = 15;
        settings.logOffDelay = 30;
        settings.identOnDelay = settings.identOffDelay = 5;
        settings.identSensitivity = 16;
        settings.visualAlarm = settings.autoResetAlarm = 1;
        for (int m = 0; m < MaxModules; ++m) {
            panels[m] = std::make_unique<CDlgKestal>(m);
            settings.moduleEnabled[m] = 1;
            settings.showLevelMeter[m] = settings.showZeroLevel[m] = settings.showFrequency[m] = 1;
            settings.showAdditionalInfo[m] = settings.showDigitalSignals[m] = 1;
            settings.thresholdDc[m] = settings.thresholdAc[m] = 60;
        }
        // Entry i belongs to module i % 32 with frequency 1 + i / 32: every module has 500.
        if (fullList)
            for (int i = 0; i < AlarmListSize; ++i)
                list.Set(i, static_cast<std::uint8_t>(i % 32), static_cast<std::uint16_t>(1 + i / 32), 0);
        for (int m = 0; m < MaxModules; ++m) {
            auto& r = *reinterpret_cast<ModuleReport*>(slots.slot[m]);
            r.moduleIndex = static_cast<std::uint8_t>(m);
            r.levelDc = 62;
            r.levelAc = 61;
            r.powerCode = 150;
            r.counts = 0x21;
            r.levelScanner = 80;
            r.levelZero = 40;
            PutLe16(r.fillFraction, 30000);
            if (fullList) {
                // A listed frequency, found last among the module's entries, and an alarm-off
                // for a frequency the module does not hold: both walks go all the way.
                r.widthCode = 3;
                PutLe16(r.frequency, 500);
                PutLe16(r.alarmOffFreq, 700);
            }
            for (std::size_t x = 0; x < SpectrumPoints; ++x) r.spectrum[x] = static_cast<std::uint8_t>(x);
        }
    }

    void Cycle() {
        DecodeReports(
            slots, MaxModules, SharedSettings(settings), correction, diagnostics,
            [&](int i, auto&& fn) { panels[i]->WithReport(fn); }, [](int) {});
        for (auto& panel : panels) {
            PassContext context{settings, list, adds, *log, true, {}};
            UpdatePanel(*panel, context, canvas);
        }
    }
};

void PollCycle(benchmark::State& state) {
    auto console = std::make_unique<Console>(state.range(0) != 0);
    for (int i = 0; i < 10; ++i) console->Cycle();  // past the first reports
    for (auto _ : state) console->Cycle();
    state.SetLabel(state.range(0) ? "16000 entries" : "empty alarm list");
    std::filesystem::remove((std::filesystem::temp_directory_path() / "kestal-bench-poll.dat"));
}
BENCHMARK(PollCycle)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kestal::bench

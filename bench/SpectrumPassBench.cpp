// The spectrum display's passes of 32 panels after one poll cycle: templates, bars, readout and
// strip, with averaging (span 16) and without (span 128), with and without background subtraction.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "log/EventLog.h"
#include "monitor/NullCanvas.h"
#include "monitor/UpdatePanel.h"

namespace kestal::bench {
namespace {

const std::string LogPath = (std::filesystem::temp_directory_path() / "kestal-bench-spectrum.dat").string();

struct SpectrumConsole {
    SettingsBlock settings{};
    AlarmList list;
    std::uint32_t adds = 0;
    SpectrumSubtraction subtraction;
    std::unique_ptr<EventLog> log = std::make_unique<EventLog>(settings);
    std::unique_ptr<CDlgKestal> panels[MaxModules];
    NullCanvas canvas{560, 290};

    SpectrumConsole(int span, bool subtract) {
        log->SetPath(LogPath);
        settings.moduleCount = MaxModules;
        settings.modeFlags = ModeDetecting;
        settings.spectrumView = 1;
        settings.spectrumSpan = static_cast<std::uint8_t>(span);
        settings.showMainTemplate = settings.showDynamicTemplate = 1;
        settings.detectorMarginQdb = 8;
        settings.levelAlarmHits = 9;
        settings.levelAlarmWindow = 15;
        settings.logOffDelay = 30;
        settings.identSensitivity = 16;
        for (int m = 0; m < MaxModules; ++m) {
            settings.moduleEnabled[m] = 1;
            settings.thresholdDc[m] = settings.thresholdAc[m] = 60;
            panels[m] = std::make_unique<CDlgKestal>(m);
            panels[m]->WithReport([m](ReportValues& v) {
                v.goodReports = 5;
                v.levelDc = 58;
                v.levelAc = 40;
                v.powerCode = 255;
                for (std::size_t x = 0; x < SpectrumPoints; ++x) {
                    v.spectrum[x] = static_cast<std::uint8_t>(30 + (x * 7 + m) % 40);
                    v.mainTemplate[x] = static_cast<std::uint8_t>(35 + x % 20);
                    v.dynamicTemplate[x] = static_cast<std::uint8_t>(37 + x % 20);
                }
            });
        }
        for (int i = 0; i < 10; ++i) Cycle();  // settled
        if (subtract)
            for (auto& mode : subtraction.mode) mode = SubtractCapture;
        Cycle();
    }

    void Cycle() {
        for (auto& panel : panels) {
            PassContext context{settings, list, adds, *log, true, {}};
            context.subtraction = &subtraction;
            UpdatePanel(*panel, context, canvas);
        }
    }
};

void SpectrumPasses(benchmark::State& state) {
    auto console = std::make_unique<SpectrumConsole>(static_cast<int>(state.range(0)), state.range(1) != 0);
    for (auto _ : state) console->Cycle();
    state.SetLabel(std::string("span ") + std::to_string(state.range(0)) +
                   (state.range(1) ? ", subtracting" : ""));
    std::filesystem::remove(LogPath);
}
BENCHMARK(SpectrumPasses)->Args({16, 0})->Args({128, 0})->Args({128, 1})->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kestal::bench

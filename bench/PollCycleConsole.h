// One poll cycle's worth of window-thread and worker work: 32 reports decoded and 32 passes,
// with an empty alarm list, or with reports of a scanning-receiver frequency and an alarm-off
// on a list that holds only those frequencies or all 16000 entries.
#pragma once

#include <filesystem>
#include <memory>

#include "link/ReportDecoder.h"
#include "log/EventLog.h"
#include "monitor/NullCanvas.h"
#include "monitor/UpdatePanel.h"

namespace kestal::bench {

inline std::filesystem::path PollCycleLogPath() {
    return std::filesystem::temp_directory_path() / "kestal-bench-poll.dat";
}

enum class ListFill {
    Empty,         // quiet reports
    OnePerModule,  // scanner reports; the list holds what they put in it
    Full,          // the same reports; 16000 entries
};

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

    explicit Console(ListFill fill) {
        log->SetPath(PollCycleLogPath().string());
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
        const int entries = fill == ListFill::Full           ? AlarmListSize
                            : fill == ListFill::OnePerModule ? MaxModules
                                                             : 0;
        for (int i = 0; i < entries; ++i) {
            const int frequency = fill == ListFill::Full ? 1 + i / 32 : 500;
            list.Set(i, static_cast<std::uint8_t>(i % 32), static_cast<std::uint16_t>(frequency), 0);
        }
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
            if (fill != ListFill::Empty) {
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

}  // namespace kestal::bench

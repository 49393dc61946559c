// 32 panels_ in Detecting, each with a report of its own, and their passes after a poll cycle:
// the spectrum display (templates on or off, with or without background subtraction_) or the
// standard display with every option shown.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "log/EventLog.h"
#include "monitor/UpdatePanel.h"

namespace kestal::bench {

struct PanelPassOptions {
    bool spectrum = true;
    int span = 128;
    bool templates = true;
    bool subtract = false;
};

class PanelPasses {
  public:
    PanelPasses(PanelPassOptions options, std::string logPath, Canvas& settling)
        : logPath_(std::move(logPath)) {
        log_->SetPath(logPath_);
        settings_.moduleCount = MaxModules;
        settings_.modeFlags = ModeDetecting;
        settings_.spectrumView = options.spectrum ? 1 : 0;
        settings_.spectrumSpan = static_cast<std::uint8_t>(options.span);
        settings_.showMainTemplate = settings_.showDynamicTemplate = options.templates ? 1 : 0;
        settings_.detectorMarginQdb = 8;
        settings_.levelAlarmHits = 9;
        settings_.levelAlarmWindow = 15;
        settings_.logOffDelay = 30;
        settings_.identSensitivity = 16;
        for (int m = 0; m < MaxModules; ++m) {
            settings_.moduleEnabled[m] = 1;
            settings_.showLevelMeter[m] = settings_.showZeroLevel[m] = settings_.showFrequency[m] = 1;
            settings_.showAdditionalInfo[m] = settings_.showDigitalSignals[m] = 1;
            settings_.thresholdDc[m] = settings_.thresholdAc[m] = 60;
            panels_[m] = std::make_unique<CDlgKestal>(m);
            panels_[m]->WithReport([m](ReportValues& v) {
                v.goodReports = 5;
                v.levelDc = 58;
                v.levelAc = 40;
                v.levelZero = 30;
                v.powerCode = 255;
                v.fillFraction = 40000;
                for (std::size_t x = 0; x < SpectrumPoints; ++x) {
                    v.spectrum[x] = static_cast<std::uint8_t>(30 + (x * 7 + m) % 40);
                    v.mainTemplate[x] = static_cast<std::uint8_t>(35 + (x * 7 + m * 3) % 23);
                    v.dynamicTemplate[x] = static_cast<std::uint8_t>(v.mainTemplate[x] + 2);
                }
            });
        }
        for (int i = 0; i < 10; ++i) Cycle(settling);  // settled
        if (options.subtract)
            for (auto& mode : subtraction_.mode) mode = SubtractCapture;
        Cycle(settling);
    }
    ~PanelPasses() { std::filesystem::remove(logPath_); }

    // The next report of every module: its spectrum a little off the last, as the noise of a
    // quiet band moves it from one cycle to the next.
    void NextReports(int cycle) {
        for (int m = 0; m < MaxModules; ++m)
            panels_[m]->WithReport([m, cycle](ReportValues& v) {
                for (std::size_t x = 0; x < SpectrumPoints; ++x)
                    v.spectrum[x] =
                        static_cast<std::uint8_t>(30 + (x * 7 + m) % 40 + (x * 13 + cycle * 7) % 5);
            });
    }

    void Pass(int module, Canvas& canvas) {
        PassContext context{settings_, list_, adds_, *log_, true, {}};
        context.subtraction = &subtraction_;
        UpdatePanel(*panels_[module], context, canvas);
    }
    void Cycle(Canvas& canvas) {
        for (int m = 0; m < MaxModules; ++m) Pass(m, canvas);
    }

  private:
    SettingsBlock settings_{};
    AlarmList list_;
    std::uint32_t adds_ = 0;
    SpectrumSubtraction subtraction_;
    std::unique_ptr<EventLog> log_ = std::make_unique<EventLog>(settings_);
    std::unique_ptr<CDlgKestal> panels_[MaxModules];
    std::string logPath_;
};

}  // namespace kestal::bench

/*
 * Resets the settings block in place to fixed defaults and computes the default panel layout from
 * the screen height. Fields shared with the polling worker go through SharedSettings, the others
 * are assigned directly. The two callbacks reach state handled elsewhere and may be empty; the
 * adaptation one runs last, when the defaults are already in place.
 */
#include "settings/FactorySettings.h"

#include <cstring>

#include "settings/SharedSettings.h"

namespace kestal {

namespace {

constexpr std::uint8_t FactoryColumnWidths[LogColumnCount] = {30, 70,  90, 60, 110, 100,
                                                              90, 105, 90, 90, 100, 110};

LogFilter FactoryLogFilter() {
    // Value-initialised, so a field not set below is zero.
    LogFilter f{};
    f.useConditions = 1;
    f.minDurationSec = 10;
    f.frequencyFromMHz = 70;
    f.frequencyToMHz = 1200;
    return f;
}

}  // namespace

Rect FactoryPanelRect(int module, int screenHeight) {
    // Eight rows share the height that is left after 64 above the first panel and 30 more are
    // taken off. At height 1080 the step is 986 / 8 = 123, so module 9 lands in the second column
    // and second row: left 255, top 187, right 495, bottom 287.
    const int step = (screenHeight - 30 - 64) / 8;
    Rect r;
    r.left = 5 + 250 * (module / 8);
    r.right = r.left + 240;
    r.top = 64 + step * (module % 8);
    r.bottom = r.top + 100;
    return r;
}

void FactorySettings(SettingsBlock& s, int screenHeight, const std::function<void()>& startAdaptation,
                     const std::function<void()>& clearCorrectionRequests) {
    // Fields the worker reads are stored atomically: the command runs while it polls.
    s.magic = SettingsMagic;
    s.firstRunNoShow = 0;
    s.firstRunDone = 0;
    s.scanAtLaunch = 1;
    s.autoOffline = 0;
    s.periodicScan = 1;
    s.scanPeriodMin = 10;
    SharedSettings(s).moduleCount().store(2);
    s.visualAlarm = 1;
    SharedSettings(s).auralAlarm().store(0);
    s.detectorMarginQdb = 24;
    SharedSettings(s).receiverMarginQdb().store(36);
    s.alarmOnPulse = 0;
    s.alarmOnIdentified = 0;
    s.autoResetAlarm = 1;
    s.meterRange = 1;
    s.autoDetect = 1;
    s.adaptationLength = 35;
    s.identSensitivity = 32;

    for (int i = 0; i < DisplayOptionEntries; ++i) {
        s.showZeroLevel[i] = 1;
        s.showDigitalSignals[i] = 1;
        s.showFrequency[i] = 1;
        s.showAdditionalInfo[i] = 1;
        s.showLevelMeter[i] = 1;
    }
    s.showMainTemplate = 0;
    s.showDynamicTemplate = 0;

    for (int i = 0; i < MaxModules; ++i) {
        // The slot is zeroed first, so that no tail of a longer old name stays behind the new one.
        std::memset(s.moduleName[i], 0, sizeof s.moduleName[i]);
        std::strcpy(s.moduleName[i], "module");
        SharedSettings(s).moduleEnabled(i).store(0);
        s.thresholdDc[i] = 0;
        s.thresholdAc[i] = 0;
        SharedSettings(s).moduleOffline(i).store(0);
    }
    // Agrees with the module count of 2 stored above: the loop before switched all modules off,
    // and the first two come on again.
    for (int i = 0; i < 2; ++i) SharedSettings(s).moduleEnabled(i).store(1);

    for (int i = 0; i < MaxModules; ++i) s.panelRect[i] = FactoryPanelRect(i, screenHeight);

    if (clearCorrectionRequests) clearCorrectionRequests();

    s.mainWindowRect = Rect{0, 0, 0, 0};

    std::memcpy(s.logColumnWidth, FactoryColumnWidths, sizeof FactoryColumnWidths);
    s.logSortColumn = 2;
    s.logSortDescending = 0;

    s.identOnDelay = 5;
    s.identOffDelay = 10;
    s.levelAlarmHits = 9;
    s.levelAlarmWindow = 15;
    s.logOffDelay = 30;
    s.showLiveLog = 0;
    s.showSpectrumData = 0;
    s.showCorrectionData = 0;

    SharedSettings(s).spectrumStart().store(0);
    SharedSettings(s).spectrumSpan().store(128);
    SharedSettings(s).spectrumGain().store(0);

    s.excludeRangesOn = 0;
    // The ranges are only switched off; their bounds stay as they were.
    for (int i = 0; i < ExcludedRangeCount; ++i) SharedSettings(s).rangeEnabled(i).store(0);

    s.logNoDateWarning = 0;
    s.logReportAdditionalInfo = 1;
    s.logAutoRefresh = 1;
    s.logFilter[0] = FactoryLogFilter();
    s.logFilter[1] = FactoryLogFilter();

    if (startAdaptation) startAdaptation();
}

}  // namespace kestal

// Everything the console knows about one module at run time; one per module panel.
#pragma once

#include <cstdint>

#include "link/WireFormat.h"
#include "log/EventRecord.h"
#include "settings/SettingsBlock.h"

namespace kestal {

// Names of the identified signals by code.
inline constexpr const char* SignalTypeNames[] = {"", "DECT", "GSM", "BL-TOOTH", "WLAN"};
constexpr int SignalTypeCount = 5;

// The fields the polling worker writes when it decodes a report (or counts a missed one).
// The worker writes them into the panel's hand-over copy under the panel's lock; each pass
// takes them over as a whole (CDlgKestal), so a pass never sees half of one report.
struct ReportValues {
    std::int32_t levelDc = 0;        // quarter-dB
    std::int32_t levelAc = 0;        // quarter-dB
    std::int32_t levelScanner = 0;   // level code
    std::int32_t levelZero = 0;      // level code
    std::int32_t frequencyCode = 0;  // coarse frequency
    std::int32_t widthCode = 0;      // 0.6 MHz units; non-zero: a signal
    std::int32_t fillFraction = 0;   // 65536 = 100 %
    std::int32_t alarmOffFreq = 0;   // coarse frequency, 0 = none
    std::int32_t barCells = 0;       // 1..31
    std::int32_t powerCode = 0;      // 255 mains, else battery code
    std::int32_t missedReports = 0;  // poll cycles in a row without a report
    std::int32_t goodReports = 0;    // reports since the panel was created, up to 5
    std::uint8_t spectrum[SpectrumPoints + 3] = {};
    std::uint8_t mainTemplate[SpectrumPoints + 3] = {};
    std::uint8_t dynamicTemplate[SpectrumPoints + 3] = {};
    std::uint16_t spectrumTag = 0;
    std::uint8_t signalType = 0;  // 0 none, 1 DECT, 2 GSM, 3 BL-TOOTH, 4 WLAN
};

constexpr int AveragedEntries = 515;

struct ModuleState : ReportValues {
    explicit ModuleState(int module = 0) : moduleIndex(module) {
        for (auto& r : kindRecordIndex) r = -1;
    }

    // Kept by the pass.
    std::int32_t batteryFiltered = 0;  // smoothed battery code; 0 = not started
    double frequencyMHz = 0.0;

    std::int32_t averagedSpectrum[AveragedEntries] = {};
    std::int32_t referenceSpectrum[AveragedEntries] = {};

    // Identification.
    std::uint8_t previousSignalType = 0;
    std::uint8_t confirmedSignalType = 0;
    std::uint8_t typeOnCount = 0;
    std::uint8_t typeOffCount = 0;

    // Alarm and event bookkeeping.
    std::int32_t alarmActive = 0;  // read by the worker for the beep: reach it through Shared()
    std::int32_t kindHoldTimer[AlarmKindCount] = {};
    std::int32_t kindRecordIndex[AlarmKindCount];

    // Drawing geometry.
    std::int32_t originX = 3;
    std::int32_t originY = 3;
    std::int32_t drawRight = 0;
    std::int32_t drawBottom = 0;
    std::int32_t moduleIndex;

    // Detection histories and spectrum settling.
    std::uint32_t dcHistory = 0;
    std::uint32_t acHistory = 0;
    std::uint8_t lastSpan = 0;
    std::uint16_t lastStart = 0;
    std::uint16_t lastTag = 0;
    std::int32_t settleCount = 0;
    std::int32_t cursorX = 0;

    // Scanner meter hold.
    std::int32_t scannerHoldCount = 0;
    std::int32_t heldScannerCells = 0;

    // Counters the frame keeps across panel rebuilds.
    std::int32_t persistCount = 0;
    std::int32_t persistLimit = 0;
    std::int32_t eventsOpened = 0;
    std::int32_t eventsClosed = 0;

    // The record the pass fills; alarmKinds holds the kind flags of the current pass.
    EventRecord pendingRecord{};
};

// ModuleState.persistCount, eventsOpened and eventsClosed of every module, carried by the
// frame across a rebuild of the panels; not saved.
struct KeptCounters {
    std::int32_t eventsOpened[MaxModules] = {};
    std::int32_t eventsClosed[MaxModules] = {};
    std::int32_t persistCount[MaxModules] = {};
};

}  // namespace kestal

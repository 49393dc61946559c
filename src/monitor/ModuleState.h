// Everything the console knows about one module at run time; one per module panel.
#pragma once

#include <atomic>
#include <cstdint>

#include "link/ReportValues.h"
#include "link/WireFormat.h"
#include "log/EventRecord.h"
#include "settings/SettingsBlock.h"

namespace kestal {

// Names of the identified signals by code.
inline constexpr const char* SignalTypeNames[] = {"", "DECT", "GSM", "BL-TOOTH", "WLAN"};
constexpr int SignalTypeCount = 5;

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
    std::atomic<std::int32_t> alarmActive{0};  // read by the worker for the beep
    std::int32_t kindHoldTimer[AlarmKindCount] = {};
    std::int32_t kindRecordIndex[AlarmKindCount];
    // The last pass on which each kind's cause was there (EventLog's steady milliseconds): what
    // the close subtracts is the time since then.
    std::int64_t kindLastSeenMs[AlarmKindCount] = {};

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

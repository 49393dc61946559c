// The steps of a panel's update pass that are not drawing: meter values, threshold hits,
// identification, alarms, adaptation progress, event processing and alarm-off handling.
// Window thread; one pass of one panel at a time.
#pragma once

#include <cstdint>

#include "link/AlarmList.h"
#include "log/EventLog.h"
#include "monitor/ModuleState.h"
#include "settings/SettingsBlock.h"

namespace kestal {

// What the meters show, and the level differences the hit tests use.
struct MeterValues {
    int scale = 16;  // r: cells per full meter range
    std::int32_t diffDc = 0;
    std::int32_t diffAc = 0;
    std::int32_t dcCells = 0;
    std::int32_t acCells = 0;
    std::int32_t scannerCells = 0;
};

// Meter scale r from SettingsBlock.meterRange.
int MeterScale(std::uint8_t meterRange);
bool IsDetecting(const SettingsBlock& s);

// N of the last M fresh passes: the 1 bits among the lowest `window` bits, at least `hits`.
bool LevelAlarmDue(std::uint32_t history, int hits, int window);

// Algorithm B; in Adaptation it also clears eventsOpened and eventsClosed.
MeterValues ComputeMeterValues(ModuleState& st, const SettingsBlock& s);

// Algorithm C: sets the DetectorDc/DetectorAc flags; returns whether they raise the alarm.
bool DetectThresholdHits(ModuleState& st, const SettingsBlock& s, const MeterValues& meters);
// Algorithm D.
void IdentifySignal(ModuleState& st, const SettingsBlock& s);
// Algorithm E, step 1: the identified-signal alarm and its kind flag.
bool IdentifiedSignalAlarm(ModuleState& st, const SettingsBlock& s);
// Algorithm F: the Scanner flag and the alarm-list persistence; returns whether it alarms.
bool ScannerAlarms(ModuleState& st, const SettingsBlock& s, const AlarmList& list);
// Algorithm E, step 2 (alarmActive is read by the polling worker).
void UpdateAlarmState(ModuleState& st, const SettingsBlock& s, bool alarm);
// Algorithm G.
void TrackAdaptation(const ModuleState& st, SettingsBlock& s);

// What event processing and alarm-off handling need besides the panel.
struct EventBook {
    EventLog& log;
    AlarmList& alarmList;
    std::uint32_t& alarmListAdds;
};

// The record a pass queued, if it queued one.
struct OpenedRecord {
    RecordIndex index = NoRecord;
    EventRecord record{};
};

// Algorithm H: opens, keeps, counts down and closes the module's events.
OpenedRecord ProcessEvents(ModuleState& st, const SettingsBlock& s, EventBook book);
// Algorithm I.
void HandleAlarmOff(ModuleState& st, EventBook book);

// The alarm-list search of a new scanning-receiver frequency: the first matching entry of the
// module before the first empty entry, or else the entry the frequency goes into.
struct AlarmListPlace {
    bool listed = false;
    int entry = 0;
};
AlarmListPlace FindAlarmListPlace(const AlarmList& list, int module, std::int32_t frequency);

// Alarm-list record index of an event that has no record (the buffer was full).
constexpr std::uint32_t AlarmListNoRecord = 0xFFFFFFFFu;

}  // namespace kestal

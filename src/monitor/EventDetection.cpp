/*
 * Turns a module's levels into meter cells, alarm flags and event records. ComputeMeterValues
 * supplies the differences DetectThresholdHits tests, and IdentifySignal settles the type
 * IdentifiedSignalAlarm reports. These tests and ScannerAlarms raise flags in
 * pendingRecord.alarmKinds, which ProcessEvents reads, so it has to run after them. A non-zero
 * kindHoldTimer marks an open event and links the two halves: ProcessEvents sets it, and HitTest
 * then accepts single hits. Scanner events go through the alarm list instead, and HandleAlarmOff
 * ends them.
 */
#include "monitor/EventDetection.h"

#include <algorithm>
#include <bit>
#include <limits>

#include "settings/SharedSettings.h"

namespace kestal {

namespace {

// With a scale of 64 and a threshold of 0, a difference of 48 already gives 64 * 48 / 192 = 16
// cells, and higher levels show no more.
constexpr int MeterCellLimit = 16;

bool Flag(const ModuleState& st, int kind) {
    return st.pendingRecord.alarmKinds[kind] != 0;
}
void SetFlag(ModuleState& st, int kind) {
    st.pendingRecord.alarmKinds[kind] = 1;
}

// Cells of a detector level above its threshold, on a meter of scale r.
std::int32_t DetectorCells(std::int32_t diff, std::int32_t threshold, int r) {
    if (diff == 0) return 0;
    // The range is what lies between the threshold and 192, and never 0, so the division holds.
    // With threshold 92, a difference of 50 on scale 32 gives 32 * 50 / 100 = 16 cells.
    const std::int64_t range = threshold < 192 ? 192 - static_cast<std::int64_t>(threshold) : 192;
    return static_cast<std::int32_t>(r * static_cast<std::int64_t>(diff) / range);
}

// In 64 bits: a hand-edited threshold far below zero must not overflow the difference.
std::int32_t Above(std::int32_t level, std::int32_t threshold) {
    if (level <= threshold) return 0;
    return static_cast<std::int32_t>(std::min<std::int64_t>(static_cast<std::int64_t>(level) - threshold,
                                                            std::numeric_limits<std::int32_t>::max()));
}

// One hit test of Algorithm C on a history, for the kind whose event may be open.
bool HitTest(ModuleState& st, std::uint32_t& history, int kind, const SettingsBlock& s) {
    // The caller has already shifted the history, so bit 0 stands for this pass.
    history |= 1u;
    if (st.kindHoldTimer[kind] != 0) {  // an open event: a single hit keeps it
        // Cleared so that old hits cannot count towards the next event once this one has closed.
        history = 0;
        SetFlag(st, kind);
        return true;
    }
    if (LevelAlarmDue(history, s.levelAlarmHits, s.levelAlarmWindow)) {
        SetFlag(st, kind);
        return true;
    }
    return false;
}

EventRecord BuildRecord(const ModuleState& st, const SettingsBlock& s, std::int64_t now) {
    const int m = st.moduleIndex;
    EventRecord r{};
    r.module = static_cast<std::uint8_t>(m);
    for (int k = 0; k < AlarmKindCount; ++k) r.alarmKinds[k] = st.pendingRecord.alarmKinds[k];
    // The record is built as its event opens, so it starts with no duration.
    r.startTime = now;
    r.duration = 0;
    r.levelDc = static_cast<std::uint8_t>(st.levelDc);
    r.levelAc = static_cast<std::uint8_t>(st.levelAc);
    r.thresholdDc = static_cast<std::uint8_t>(s.thresholdDc[m]);
    r.thresholdAc = static_cast<std::uint8_t>(s.thresholdAc[m]);
    r.frequencyMHz = st.frequencyMHz;
    r.signalType = st.confirmedSignalType;
    r.frequencyCode = static_cast<std::uint16_t>(st.frequencyCode);
    r.levelScanner = static_cast<std::uint8_t>(st.levelScanner);
    r.levelZero = static_cast<std::uint8_t>(st.levelZero);
    r.widthCode = static_cast<std::uint8_t>(st.widthCode);
    return r;
}

}  // namespace

int MeterScale(std::uint8_t meterRange) {
    switch (meterRange) {
        case 1:
            return 32;
        case 2:
            return 64;
        default:
            return 16;
    }
}

bool IsDetecting(const SettingsBlock& s) {
    // The cast only satisfies SharedSettings, which takes a mutable block; nothing is written
    // here.
    return (SharedSettings(const_cast<SettingsBlock&>(s)).modeFlags().load() & ModeDetecting) != 0;
}

bool LevelAlarmDue(std::uint32_t history, int hits, int window) {
    if (window <= 0) return 0 >= hits;
    // A shift by 32 would be undefined, hence the full mask. With window 3 and history 1011 in
    // binary, the mask leaves 011: two hits, enough for hits = 2 but not for 3.
    const std::uint32_t mask = window >= 32 ? 0xFFFFFFFFu : (1u << window) - 1u;
    return std::popcount(history & mask) >= hits;
}

// Changes the module's state as well: each call uses up one step of scannerHoldCount, so calling
// it twice in a pass would halve the hold.
MeterValues ComputeMeterValues(ModuleState& st, const SettingsBlock& s) {
    const int m = st.moduleIndex;
    MeterValues v;
    v.scale = MeterScale(s.meterRange);
    v.diffDc = Above(st.levelDc, s.thresholdDc[m]);
    v.dcCells = DetectorCells(v.diffDc, s.thresholdDc[m], v.scale);
    v.diffAc = Above(st.levelAc, s.thresholdAc[m]);
    v.acCells = DetectorCells(v.diffAc, s.thresholdAc[m], v.scale);
    if (IsDetecting(s)) {
        // While detecting, only the part above levelZero counts: level 155 over zero 55 on scale
        // 32 gives 100 * 32 / 255 = 12 cells. Otherwise the raw level is shown, against 192.
        v.scannerCells =
            st.levelScanner > st.levelZero
                ? static_cast<std::int32_t>((static_cast<std::int64_t>(st.levelScanner) - st.levelZero) *
                                            v.scale / 255)
                : 0;
    } else {
        v.scannerCells =
            static_cast<std::int32_t>(static_cast<std::int64_t>(st.levelScanner) * v.scale / 192);
        st.eventsOpened = st.eventsClosed = 0;
    }
    v.dcCells = std::min(v.dcCells, MeterCellLimit);
    v.acCells = std::min(v.acCells, MeterCellLimit);
    v.scannerCells = std::min(v.scannerCells, MeterCellLimit);
    // ProcessEvents sets the count to 5 on a scanner hit, so the next five calls repeat the last
    // cells worked out before the hold. They were stored after the limit above, so they need no
    // second one.
    if (st.scannerHoldCount > 0) {
        --st.scannerHoldCount;
        v.scannerCells = st.heldScannerCells;
    } else {
        st.heldScannerCells = v.scannerCells;
    }
    return v;
}

bool DetectThresholdHits(ModuleState& st, const SettingsBlock& s, const MeterValues& meters) {
    const int m = st.moduleIndex;
    bool alarm = false;
    // Shifted every pass, hit or not, so that a bit's position tells how many passes ago it was.
    st.dcHistory <<= 1;
    st.acHistory <<= 1;
    // A threshold of 0 switches the detector off. The |= runs HitTest whatever alarm already
    // holds; a short-circuiting || in its place could leave the second detector's flag unset.
    if (s.thresholdDc[m] != 0 && meters.diffDc >= s.detectorMarginQdb)
        alarm |= HitTest(st, st.dcHistory, DetectorDc, s);
    if (s.thresholdAc[m] != 0 && meters.diffAc >= s.detectorMarginQdb && s.alarmOnPulse)
        alarm |= HitTest(st, st.acHistory, DetectorAc, s);
    return alarm;
}

void IdentifySignal(ModuleState& st, const SettingsBlock& s) {
    const std::uint8_t t = st.signalType;
    // A higher sensitivity lowers the level needed: at 20, levelAc / 4 must reach 12, so levelAc
    // at least 48.
    if (t != 0 && t == st.previousSignalType && st.levelAc / 4 >= 32 - s.identSensitivity) {
        // Bluetooth and WLAN bursts are short: they are confirmed after two passes.
        const int onLimit = (t == 3 || t == 4) ? 2 : s.identOnDelay;
        // With a limit of 2, the first pass of a new type only stores it, the next two count, and
        // the fourth in a row confirms it.
        if (st.typeOnCount < onLimit) {
            ++st.typeOnCount;
        } else {
            st.typeOffCount = 0;
            st.confirmedSignalType = t;
        }
    } else {
        st.typeOnCount = 0;
        // A confirmed type outlasts identOffDelay failed passes, and the next one clears it. The
        // count returns to 0 only on a confirming pass.
        if (st.typeOffCount < s.identOffDelay)
            ++st.typeOffCount;
        else
            st.confirmedSignalType = 0;
    }
    // Stored last, as the test above needs the type of the pass before.
    st.previousSignalType = t;
}

bool IdentifiedSignalAlarm(ModuleState& st, const SettingsBlock& s) {
    const int m = st.moduleIndex;
    const std::uint8_t type = st.confirmedSignalType;
    if (s.thresholdDc[m] == 0 || !s.alarmOnIdentified || type == 0) return false;
    // Types 1 to 4 map to four consecutive kinds starting at Dect, so their order in the
    // enumeration matters. A type above 4 still raises the alarm, but sets no flag.
    if (type >= 1 && type <= 4) SetFlag(st, Dect - 1 + type);
    return true;
}

bool ScannerAlarms(ModuleState& st, const SettingsBlock& s, const AlarmList& list) {
    if (!IsDetecting(s)) {
        st.persistCount = 0;
        return false;
    }
    // The flag leads ProcessEvents to list the frequency; the alarm returned here depends only on
    // how long entries persist.
    if (st.widthCode != 0) SetFlag(st, Scanner);
    // The count grows by one per listed entry of the module until it passes the limit; every
    // further entry raises the alarm. The same as walking the list entry by entry.
    const int entries = list.ModuleEntries(st.moduleIndex);
    if (entries == 0) {
        st.persistCount = 0;
        return false;
    }
    // With limit 10 and count 9 there is room for 2: four entries bring the count to 11 and the
    // two left over raise the alarm. From then on room is 0 and any entry does, until a pass
    // without entries resets the count.
    const std::int64_t room =
        std::max<std::int64_t>(0, static_cast<std::int64_t>(st.persistLimit) + 1 - st.persistCount);
    const std::int64_t grow = std::min<std::int64_t>(entries, room);
    st.persistCount += static_cast<std::int32_t>(grow);
    return entries > grow;
}

void UpdateAlarmState(ModuleState& st, const SettingsBlock& s, bool alarm) {
    // With both kinds of alarm off the state stays as it was, even if active.
    if (!s.visualAlarm && !s.auralAlarm) return;
    // Without autoResetAlarm the state latches: a pass with no alarm leaves it at 1.
    if (alarm)
        st.alarmActive.store(1);
    else if (s.autoResetAlarm)
        st.alarmActive.store(0);
}

void TrackAdaptation(const ModuleState& st, SettingsBlock& s) {
    AdaptTrack& track = s.adaptTrack[st.moduleIndex];
    track.steady = 0;
    if ((SharedSettings(s).modeFlags().load() & ModeAdaptation) && st.fillFraction != 0) {
        // An adaptationLength of 20 gives 30 + 400 / 16 = 55, so complete is set on the 56th
        // repeat of the same level.
        const std::int64_t limit = 30 + (s.adaptationLength * s.adaptationLength) / 16;
        // Scaled so that 65536 becomes 10000; fill changes too small to alter the result count as
        // stable.
        const auto level =
            static_cast<std::int32_t>(static_cast<std::int64_t>(st.fillFraction) * 10000 / 65536);
        if (track.fillLevel == level) {
            ++track.stableCount;
            if (track.stableCount > limit) track.complete = 1;
        } else {
            track.stableCount = 0;
            track.complete = 0;
        }
        track.fillLevel = level;
    } else {
        track.steady = 1;
    }
}

AlarmListPlace FindAlarmListPlace(const AlarmList& list, int module, std::int32_t frequency) {
    // The search from entry 0 stops at the first empty entry: a match beyond it is not seen.
    const int firstEmpty = list.FirstEmpty();
    const int match = list.FirstOf(module, frequency);
    if (match != AlarmListIndex::None && match < firstEmpty) return {true, match};
    // In a full list entry 0 is handed out, and the caller overwrites it.
    return {false, firstEmpty < AlarmListSize ? firstEmpty : 0};
}

OpenedRecord ProcessEvents(ModuleState& st, const SettingsBlock& s, EventBook book) {
    // A delay of 0 would leave an opened event with nothing to count down: it behaves as 1.
    const std::int32_t offDelay = std::max<std::int32_t>(1, s.logOffDelay);
    bool opened[AlarmKindCount] = {};
    bool openedAny = false;
    AlarmListPlace scannerPlace;
    bool scannerNew = false;
    // Read once, so that all kinds of a pass share one time.
    const std::int64_t nowMs = book.log.SteadyNowMs();

    for (int k = 0; k < AlarmKindCount; ++k) {
        if (k == Scanner) {
            if (!Flag(st, k)) continue;
            // The scanner kind never reaches the countdown below, so its record is not closed by a
            // timer.
            st.kindHoldTimer[k] = 0;  // every pass with the flag tries again
            st.scannerHoldCount = 5;
            scannerPlace = FindAlarmListPlace(book.alarmList, st.moduleIndex, st.frequencyCode);
            scannerNew = !scannerPlace.listed;
            continue;
        }
        if (Flag(st, k)) {
            st.kindLastSeenMs[k] = nowMs;
            if (st.kindHoldTimer[k] == 0) {
                st.kindHoldTimer[k] = offDelay;
                opened[k] = openedAny = true;
            }
            continue;
        }
        // The timer runs down even for an event whose record could not be queued; index -1 then
        // only skips the closing.
        if (st.kindHoldTimer[k] > 0 && --st.kindHoldTimer[k] == 0 && st.kindRecordIndex[k] != -1) {
            book.log.CloseEventRecord(st.kindRecordIndex[k], nowMs - st.kindLastSeenMs[k]);
            ++st.eventsClosed;
            st.kindRecordIndex[k] = -1;
        }
    }

    // A kind that opened gets its record even when the scanning-receiver frequency of the same
    // pass is already listed: only the scanner's own record would be a duplicate.
    if (!openedAny && !scannerNew) return {};
    // One record serves all kinds that opened in this pass. Each keeps the same index, and closes
    // it when its own timer runs out.
    const EventRecord record = BuildRecord(st, s, book.log.Now());
    const RecordIndex index = book.log.QueueEventRecord(record);
    const bool recorded = index != NoRecord;
    if (recorded) ++st.eventsOpened;
    for (int k = 0; k < AlarmKindCount; ++k)
        if (opened[k]) st.kindRecordIndex[k] = recorded ? static_cast<std::int32_t>(index) : -1;
    if (scannerNew) {
        st.kindRecordIndex[Scanner] = recorded ? static_cast<std::int32_t>(index) : -1;
        // Listed even without a record, so that the next pass finds the frequency and does not
        // take it for new.
        book.alarmList.Set(scannerPlace.entry, static_cast<std::uint8_t>(st.moduleIndex),
                           static_cast<std::uint16_t>(st.frequencyCode),
                           recorded ? static_cast<std::uint32_t>(index) : AlarmListNoRecord);
        ++book.alarmListAdds;
    }
    return {index, record};
}

void HandleAlarmOff(ModuleState& st, EventBook book) {
    if (st.alarmOffFreq == 0) return;
    AlarmList& list = book.alarmList;
    for (int i = list.FirstOf(st.moduleIndex, st.alarmOffFreq); i != AlarmListIndex::None;) {
        // Taken before the entry is emptied, so that the walk does not rely on an emptied entry's
        // links.
        const int next = list.NextOf(i);
        const std::uint32_t record = list.RecordIndex(i);
        if (record != AlarmListNoRecord) {
            // The module itself says the signal has gone: nothing was held open.
            book.log.CloseEventRecord(record);
            ++st.eventsClosed;
        }
        // Once emptied, the entry no longer matches, so the same frequency can open a new event.
        list.Empty(i);
        i = next;
    }
}

}  // namespace kestal

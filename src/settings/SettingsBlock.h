// The process-wide settings record; its 3868-byte image is the content of current.cfg.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

// Fixes a settings record whose bytes in memory are also its bytes in the file, so each field's
// offset, width and padding belongs to the file format. Members have fixed widths, gaps are named
// pad fields, and the assertions after the struct stop the build when a size or an offset moves.
// The polling worker reaches its part of the record through SharedSettings, whose offset table
// relies on this layout; the window thread uses the remaining fields plainly. A big-endian build
// would read the multi-byte values reversed, hence this check.
static_assert(std::endian::native == std::endian::little,
              "current.cfg and the wire formats are little-endian");

namespace kestal {

// The first four bytes of the image; in the file they stand as 0F C7 23 01, lowest byte first.
constexpr std::uint32_t SettingsMagic = 0x0123C70F;
// Sizes the per-module arrays, so changing it moves the fields behind panelRect and makes existing
// files unreadable. moduleCount does not shorten the image: all 32 slots are stored.
constexpr int MaxModules = 32;
constexpr int DisplayOptionEntries = 33;  // entry 32: last value chosen "for all modules"
constexpr int ExcludedRangeCount = 10;
constexpr int LogColumnCount = 12;

// Four int32 values, 16 bytes, so the 32 panel rectangles fill offsets 80 to 591.
struct Rect {
    std::int32_t left, top, right, bottom;
    bool operator==(const Rect&) const = default;
};

struct AdaptTrack {
    // 2550 means 25.5 %.
    std::int32_t fillLevel;    // 0.01 % units
    std::int32_t stableCount;  // reports in a row with the same fillLevel
    std::int32_t steady;       // 1: fill text drawn steadily, 0: it blinks
    std::int32_t complete;     // stableCount passed the adaptation limit
};

// SharedFields treats the ten ranges as 30 consecutive 4-byte elements, so a new member or width
// here must be matched there. Each value is atomic on its own; the three are not one atomic unit.
struct ExcludedRange {
    std::int32_t enabled;
    std::int32_t fromMHz;
    std::int32_t toMHz;
};

// Fourteen int32 values and 32 module marks make 46 * 4 = 184 bytes. Two filters end the block,
// 3500 + 2 * 184 = 3868, so a new member here changes the length of the file.
struct LogFilter {
    std::int32_t useConditions;
    std::int32_t fromOn;
    std::int32_t toOn;
    std::int32_t minDurationOn;
    std::int32_t minDurationSec;
    std::int32_t frequencyOn;
    std::int32_t frequencyFromMHz;
    std::int32_t frequencyToMHz;
    std::int32_t typeOn;
    std::int32_t typeGsm;
    std::int32_t typeDect;
    std::int32_t typeBluetooth;
    std::int32_t typeWlan;
    std::int32_t selectedModulesOn;
    std::int32_t moduleSelected[MaxModules];
};

struct SettingsBlock {
    std::uint32_t magic;
    std::int32_t firstRunNoShow;
    std::int32_t firstRunDone;
    std::int32_t scanAtLaunch;
    std::int32_t autoOffline;
    std::int32_t periodicScan;
    std::uint8_t scanPeriodMin;
    std::uint8_t moduleCount;
    // Fills offsets 26 and 27 so that visualAlarm starts at 28, a multiple of 4. The number in a
    // pad name is its offset.
    std::uint8_t pad26[2];
    std::int32_t visualAlarm;
    std::int32_t auralAlarm;
    // Quarter-dB steps: 24 means 6.0 dB. The settings form stores 4 to 255 here.
    std::uint8_t detectorMarginQdb;
    std::uint8_t receiverMarginQdb;
    std::uint8_t pad38[2];
    std::int32_t alarmOnPulse;
    std::int32_t alarmOnIdentified;
    std::int32_t autoResetAlarm;
    std::uint8_t meterRange;
    std::uint8_t pad53[3];
    std::int32_t autoDetect;
    std::uint8_t adaptationLength;
    std::uint8_t identSensitivity;
    std::uint8_t pad62[2];
    Rect mainWindowRect;
    Rect panelRect[MaxModules];
    char moduleName[MaxModules][32];
    // Each of these five tables takes 33 * 4 = 132 bytes, so this one ends where
    // showDigitalSignals starts, at 1748.
    std::int32_t showZeroLevel[DisplayOptionEntries];
    std::int32_t showDigitalSignals[DisplayOptionEntries];
    std::int32_t showFrequency[DisplayOptionEntries];
    std::int32_t showAdditionalInfo[DisplayOptionEntries];
    std::int32_t showLevelMeter[DisplayOptionEntries];
    std::int32_t showMainTemplate;
    std::int32_t showDynamicTemplate;
    std::int32_t moduleEnabled[MaxModules];
    std::int32_t thresholdDc[MaxModules];
    std::int32_t thresholdAc[MaxModules];
    std::int32_t moduleOffline[MaxModules];
    std::uint8_t logColumnWidth[LogColumnCount];
    std::uint8_t logSortColumn;
    std::uint8_t logSortDescending;
    std::uint8_t identOnDelay;
    std::uint8_t identOffDelay;
    std::uint8_t levelAlarmHits;
    std::uint8_t levelAlarmWindow;
    std::uint8_t logOffDelay;
    std::uint8_t pad2815;
    std::int32_t showLiveLog;
    std::int32_t showSpectrumData;
    std::int32_t showCorrectionData;
    std::int32_t scanRequest;
    std::int32_t spectrumView;
    std::int32_t reserved2836;
    // Both threads change this byte, so go through SharedSettings::modeFlags: a plain
    // read-modify-write could overwrite the other thread's change.
    std::uint8_t modeFlags;
    std::uint8_t pad2841;
    // Reached atomically as two bytes, which needs an even offset; pad2841 provides it.
    std::uint16_t spectrumStart;
    std::uint8_t spectrumSpan;
    std::uint8_t pad2845;
    std::uint8_t spectrumGain;
    std::uint8_t pad2847;
    std::uint16_t sentAlarmFreq;
    std::uint8_t sentAlarmModule;
    std::uint8_t sentReceiverMargin;
    AdaptTrack adaptTrack[MaxModules];
    std::int32_t excludeRangesOn;
    ExcludedRange excludedRange[ExcludedRangeCount];
    std::int32_t logNoDateWarning;
    std::int32_t logReportAdditionalInfo;
    std::int32_t logAutoRefresh;
    LogFilter logFilter[2];
};

// Operating mode values of SettingsBlock::modeFlags.
enum ModeFlags : std::uint8_t { ModeDetecting = 1, ModeAdaptation = 2, ModeClearAdaptation = 4 };

constexpr std::size_t SettingsFileSize = 3868;

static_assert(sizeof(AdaptTrack) == 16);
static_assert(sizeof(ExcludedRange) == 12);
static_assert(sizeof(LogFilter) == 184);
// Catches growth behind the start of logFilter, which the offset checks cannot see because no
// field follows it.
static_assert(sizeof(SettingsBlock) == SettingsFileSize);
// Rules out a member with 8-byte alignment, which could bring hidden padding, and gives the int32
// fields the alignment their atomic access needs.
static_assert(alignof(SettingsBlock) == 4);

// Pins one field to its place in the file and names it in the build error. When a check fails,
// restore the layout rather than the number, since files already written use the old offset.
#define KESTAL_AT(field, offset) static_assert(offsetof(SettingsBlock, field) == (offset), #field)
KESTAL_AT(magic, 0);
KESTAL_AT(firstRunNoShow, 4);
KESTAL_AT(firstRunDone, 8);
KESTAL_AT(scanAtLaunch, 12);
KESTAL_AT(autoOffline, 16);
KESTAL_AT(periodicScan, 20);
KESTAL_AT(scanPeriodMin, 24);
KESTAL_AT(moduleCount, 25);
KESTAL_AT(pad26, 26);
KESTAL_AT(visualAlarm, 28);
KESTAL_AT(auralAlarm, 32);
KESTAL_AT(detectorMarginQdb, 36);
KESTAL_AT(receiverMarginQdb, 37);
KESTAL_AT(pad38, 38);
KESTAL_AT(alarmOnPulse, 40);
KESTAL_AT(alarmOnIdentified, 44);
KESTAL_AT(autoResetAlarm, 48);
KESTAL_AT(meterRange, 52);
KESTAL_AT(pad53, 53);
KESTAL_AT(autoDetect, 56);
KESTAL_AT(adaptationLength, 60);
KESTAL_AT(identSensitivity, 61);
KESTAL_AT(pad62, 62);
KESTAL_AT(mainWindowRect, 64);
KESTAL_AT(panelRect, 80);
KESTAL_AT(moduleName, 592);
KESTAL_AT(showZeroLevel, 1616);
KESTAL_AT(showDigitalSignals, 1748);
KESTAL_AT(showFrequency, 1880);
KESTAL_AT(showAdditionalInfo, 2012);
KESTAL_AT(showLevelMeter, 2144);
KESTAL_AT(showMainTemplate, 2276);
KESTAL_AT(showDynamicTemplate, 2280);
KESTAL_AT(moduleEnabled, 2284);
KESTAL_AT(thresholdDc, 2412);
KESTAL_AT(thresholdAc, 2540);
KESTAL_AT(moduleOffline, 2668);
KESTAL_AT(logColumnWidth, 2796);
KESTAL_AT(logSortColumn, 2808);
KESTAL_AT(logSortDescending, 2809);
KESTAL_AT(identOnDelay, 2810);
KESTAL_AT(identOffDelay, 2811);
KESTAL_AT(levelAlarmHits, 2812);
KESTAL_AT(levelAlarmWindow, 2813);
KESTAL_AT(logOffDelay, 2814);
KESTAL_AT(pad2815, 2815);
KESTAL_AT(showLiveLog, 2816);
KESTAL_AT(showSpectrumData, 2820);
KESTAL_AT(showCorrectionData, 2824);
KESTAL_AT(scanRequest, 2828);
KESTAL_AT(spectrumView, 2832);
KESTAL_AT(reserved2836, 2836);
KESTAL_AT(modeFlags, 2840);
KESTAL_AT(pad2841, 2841);
KESTAL_AT(spectrumStart, 2842);
KESTAL_AT(spectrumSpan, 2844);
KESTAL_AT(pad2845, 2845);
KESTAL_AT(spectrumGain, 2846);
KESTAL_AT(pad2847, 2847);
KESTAL_AT(sentAlarmFreq, 2848);
KESTAL_AT(sentAlarmModule, 2850);
KESTAL_AT(sentReceiverMargin, 2851);
KESTAL_AT(adaptTrack, 2852);
KESTAL_AT(excludeRangesOn, 3364);
KESTAL_AT(excludedRange, 3368);
KESTAL_AT(logNoDateWarning, 3488);
KESTAL_AT(logReportAdditionalInfo, 3492);
KESTAL_AT(logAutoRefresh, 3496);
KESTAL_AT(logFilter, 3500);
#undef KESTAL_AT

// Module count as a safe loop bound, on the window thread: a damaged file may hold 0 or 200.
int ModuleCountBound(const SettingsBlock& s);

}  // namespace kestal

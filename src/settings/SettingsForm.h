// The "Settings" dialog (CDlgSet): what it shows, the framework's checks of its edits, and what
// its OK stores in the settings.
#pragma once

#include <string>
#include <string_view>

#include "settings/FormCheck.h"
#include "settings/SettingsBlock.h"

namespace kestal {

// The edits that can fail the framework's checks, by their control ids.
enum SettingsFormField : int {
    IdModuleCount = 1001,
    IdScanPeriod = 1003,
    IdDetectorMargin = 1002,
    IdReceiverMargin = 1021,
};

inline constexpr int IdentSensitivityMin = 1, IdentSensitivityMax = 32;   // trackbar 1023
inline constexpr int AdaptationLengthMin = 1, AdaptationLengthMax = 100;  // trackbar 1024

inline constexpr std::string_view ModuleCountMessage = "Incorrect number of modules. Correct range is 1–32.";
inline constexpr std::string_view MarginMessage =
    "Incorrect alarm threshold level. The valid range is from 1.0 to 64.0 dB";

struct SettingsForm {
    // Modules
    std::string moduleCount;  // "Maximum number of modules (1–32)"
    bool scanAtLaunch = false;
    bool periodicScan = false;
    std::string scanPeriodMin;
    // Sensitivity level and level meter range
    int identSensitivity = IdentSensitivityMin;  // trackbar position
    int meterRange = 0;                          // 0 "48dB", 1 "24dB", 2 "12dB"
    // Alarm signaling
    bool visualAlarm = false;
    bool auralAlarm = false;
    std::string detectorMarginDb;
    std::string receiverMarginDb;
    bool alarmOnPulse = false;
    bool alarmOnIdentified = false;
    bool autoResetAlarm = false;
    int excludeRangesOn = 0;  // 0 the entire spectrum range, 1 ignore the excluded ranges
    // Adaptation condition
    bool autoDetect = false;
    int adaptationLength = AdaptationLengthMin;  // trackbar position
};

struct SettingsOutcome : ApplyOutcome {
    bool moduleCountChanged = false;  // OpenSettings re-shows the panels with a scan
};

SettingsForm LoadSettingsForm(const SettingsBlock& s);
FormCheck ValidateSettingsForm(const SettingsForm& form);
// The OK: everything is stored but a module count or a margin out of range, each of which
// keeps its old value and gives its message. A form that fails validation stores nothing.
SettingsOutcome ApplySettingsForm(const SettingsForm& form, SettingsBlock& s);

// A margin in dB as the edit shows it: "6", "6.25".
std::string FormatMarginDb(double db);

}  // namespace kestal

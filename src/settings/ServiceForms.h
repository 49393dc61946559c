// The two service dialogs: the service menu (CDlgService) and the additional settings
// (CDlgSevice1), a reduced form of it. Both edit the timing values of event detection, each
// one byte in the settings.
#pragma once

#include <string>

#include "settings/FormCheck.h"
#include "settings/SettingsBlock.h"

namespace kestal {

// The edits of both dialogs, by their control ids.
enum ServiceFormField : int {
    IdIdentOnDelay = 1001,
    IdIdentOffDelay = 1002,
    IdLevelAlarmHits = 1003,
    IdLevelAlarmWindow = 1004,
    IdLogOffDelay = 1005,
};

struct ServiceTimings {
    std::string identOnDelay;      // 0.5 s
    std::string identOffDelay;     // 0.5 s
    std::string levelAlarmHits;    // ... "раз из" ...
    std::string levelAlarmWindow;  // readings
    std::string logOffDelay;       // 0.5 s
};

struct ServiceMenuForm {
    ServiceTimings timings;
    bool showLiveLog = false;
    bool showSpectrumData = false;
    bool showCorrectionData = false;
};

struct AdditionalSettingsForm {
    ServiceTimings timings;
    bool showLiveLog = false;
};

// Each Apply stores the form and returns true, or stores nothing and returns false when the
// form fails its Validate.
ServiceMenuForm LoadServiceMenuForm(const SettingsBlock& s);
FormCheck ValidateServiceMenuForm(const ServiceMenuForm& form);
bool ApplyServiceMenuForm(const ServiceMenuForm& form, SettingsBlock& s);

AdditionalSettingsForm LoadAdditionalSettingsForm(const SettingsBlock& s);
FormCheck ValidateAdditionalSettingsForm(const AdditionalSettingsForm& form);
bool ApplyAdditionalSettingsForm(const AdditionalSettingsForm& form, SettingsBlock& s);

}  // namespace kestal

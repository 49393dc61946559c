/*
 * Moves settings between the block and the text, flags and positions of a dialog. Loading formats
 * the block into a form; validation and applying both parse the form through ReadValues, so they
 * accept the same input. Applying then checks the narrower limits of the module count and the
 * margins and stores what passes. Fields the worker also uses go through SharedSettings in both
 * directions.
 */
#include "settings/SettingsForm.h"

#include <algorithm>
#include <charconv>

#include "settings/FieldReader.h"
#include "settings/SharedSettings.h"

namespace kestal {

namespace {

struct SettingsValues {
    int moduleCount = 0;
    int scanPeriodMin = 0;
    double detectorMarginDb = 0;
    double receiverMarginDb = 0;
};

// Use v only when the returned check is empty. The module count may be up to 128 here, while
// ApplySettingsForm stops at 32: an entry of 40 passes this step and is refused there with its own
// message.
FormCheck ReadValues(const SettingsForm& f, SettingsValues& v) {
    FieldReader r;
    v.moduleCount = r.Integer(IdModuleCount, f.moduleCount, 1, 128);
    v.scanPeriodMin = r.Integer(IdScanPeriod, f.scanPeriodMin, 1, 30);
    v.detectorMarginDb = r.Number(IdDetectorMargin, f.detectorMarginDb);
    v.receiverMarginDb = r.Number(IdReceiverMargin, f.receiverMarginDb);
    return r.Error();
}

// Both ends are included. NaN fails the comparisons, so it never reaches the integer conversion in
// MarginQdb.
bool MarginInRange(double db) {
    return db >= 1.0 && db <= 64.0;
}

// Quarter-dB, truncated; 64.0 dB, the top of the range, is kept as the field's highest value.
std::uint8_t MarginQdb(double db) {
    // 6.3 dB gives 25.2, stored as 25 and shown again as 6.25. 64.0 dB gives 256, which would wrap
    // to 0 in a byte without the cap; as 255 it is shown again as 63.75.
    return static_cast<std::uint8_t>(std::min(255, static_cast<int>(db * 4)));
}

std::int32_t Flag(bool on) {
    return on ? 1 : 0;
}

}  // namespace

std::string FormatMarginDb(double db) {
    char text[32];
    // to_chars writes the shortest text that reads back as the same number, with a point in any
    // locale. It adds no terminator, so the returned end sets the length.
    const auto end = std::to_chars(text, text + sizeof text, db).ptr;
    return std::string(text, end);
}

SettingsForm LoadSettingsForm(const SettingsBlock& s) {
    // SharedSettings takes a mutable block, hence the cast; this function only loads through it.
    const SharedSettings shared(const_cast<SettingsBlock&>(s));  // fields the worker reads too
    SettingsForm f;
    f.moduleCount = std::to_string(shared.moduleCount().load());
    f.scanAtLaunch = s.scanAtLaunch != 0;
    f.periodicScan = s.periodicScan != 0;
    f.scanPeriodMin = std::to_string(s.scanPeriodMin);
    // A damaged file may hold a byte outside the trackbar's range: 0 becomes 1, and 200 becomes
    // 32.
    f.identSensitivity = std::clamp<int>(s.identSensitivity, IdentSensitivityMin, IdentSensitivityMax);
    f.meterRange = s.meterRange;
    f.visualAlarm = s.visualAlarm != 0;
    f.auralAlarm = shared.auralAlarm().load() != 0;
    f.detectorMarginDb = FormatMarginDb(s.detectorMarginQdb * 0.25);
    f.receiverMarginDb = FormatMarginDb(shared.receiverMarginQdb().load() * 0.25);
    f.alarmOnPulse = s.alarmOnPulse != 0;
    f.alarmOnIdentified = s.alarmOnIdentified != 0;
    f.autoResetAlarm = s.autoResetAlarm != 0;
    f.excludeRangesOn = s.excludeRangesOn;
    f.autoDetect = s.autoDetect != 0;
    f.adaptationLength = std::clamp<int>(s.adaptationLength, AdaptationLengthMin, AdaptationLengthMax);
    return f;
}

FormCheck ValidateSettingsForm(const SettingsForm& form) {
    SettingsValues values;
    return ReadValues(form, values);
}

SettingsOutcome ApplySettingsForm(const SettingsForm& f, SettingsBlock& s) {
    SettingsOutcome outcome;
    SettingsValues v;
    // Returns before the first store, with the outcome as constructed; the reason is to be had
    // from ValidateSettingsForm.
    if (ReadValues(f, v)) return outcome;
    const SharedSettings shared(s);

    s.scanAtLaunch = Flag(f.scanAtLaunch);
    s.periodicScan = Flag(f.periodicScan);
    shared.auralAlarm().store(Flag(f.auralAlarm));
    s.alarmOnPulse = Flag(f.alarmOnPulse);
    s.alarmOnIdentified = Flag(f.alarmOnIdentified);
    s.autoResetAlarm = Flag(f.autoResetAlarm);
    s.visualAlarm = Flag(f.visualAlarm);
    s.autoDetect = Flag(f.autoDetect);

    if (v.moduleCount < 1 || v.moduleCount > MaxModules) {
        outcome.errors.emplace_back(ModuleCountMessage);
    } else if (v.moduleCount != shared.moduleCount().load()) {
        shared.moduleCount().store(static_cast<std::uint8_t>(v.moduleCount));
        // Runs over all 32 slots, not just the used ones. A change from 4 to 2 leaves modules 0
        // and 1 with offline 0, modules 2 to 31 with offline 1, and all 32 with enabled 0. An
        // unchanged count skips this, so the module states survive an OK.
        for (int i = 0; i < MaxModules; ++i) {
            shared.moduleEnabled(i).store(0);
            shared.moduleOffline(i).store(i < v.moduleCount ? 0 : 1);
        }
        outcome.moduleCountChanged = true;
    }

    // The margins are stored as a pair: 6 for one and 70 for the other leaves both old values in
    // place.
    if (!MarginInRange(v.detectorMarginDb) || !MarginInRange(v.receiverMarginDb)) {
        outcome.errors.emplace_back(MarginMessage);
    } else {
        s.detectorMarginQdb = MarginQdb(v.detectorMarginDb);
        shared.receiverMarginQdb().store(MarginQdb(v.receiverMarginDb));
    }

    // ReadValues limited this to 1 to 30, so it fits the byte.
    s.scanPeriodMin = static_cast<std::uint8_t>(v.scanPeriodMin);
    // A position outside the choices, such as -1, becomes the nearest valid one.
    s.meterRange = static_cast<std::uint8_t>(std::clamp(f.meterRange, 0, 2));
    s.identSensitivity =
        static_cast<std::uint8_t>(std::clamp(f.identSensitivity, IdentSensitivityMin, IdentSensitivityMax));
    s.adaptationLength =
        static_cast<std::uint8_t>(std::clamp(f.adaptationLength, AdaptationLengthMin, AdaptationLengthMax));
    s.excludeRangesOn = std::clamp(f.excludeRangesOn, 0, 1);
    return outcome;
}

}  // namespace kestal

/*
 * Loads, checks and stores the two service dialogs, whose timings are texts in the form and
 * one-byte numbers in the settings. Each dialog has one reader with its own limits, used by both
 * its Validate and its Apply, so the two cannot disagree. Apply parses all the timings before it
 * writes, which keeps the block untouched when a field fails, and it needs no Validate call first.
 */
#include "settings/ServiceForms.h"

#include "settings/FieldReader.h"

namespace kestal {

namespace {

// Wider than the stored bytes, so that a value such as 500 can be tested before it is narrowed.
struct TimingValues {
    int identOnDelay, identOffDelay, levelAlarmHits, levelAlarmWindow, logOffDelay;
};

ServiceTimings LoadTimings(const SettingsBlock& s) {
    return {std::to_string(s.identOnDelay), std::to_string(s.identOffDelay), std::to_string(s.levelAlarmHits),
            std::to_string(s.levelAlarmWindow), std::to_string(s.logOffDelay)};
}

// The service menu's ranges; 256..1000, admitted by its range, does not fit the one-byte field.
FormCheck ReadServiceMenuTimings(const ServiceTimings& t, TimingValues& v) {
    FieldReader r;
    // The calls run in the order of the control ids, and the first failure is the one reported.
    v.identOnDelay = r.Integer(IdIdentOnDelay, t.identOnDelay, 1, 30);
    v.identOffDelay = r.Integer(IdIdentOffDelay, t.identOffDelay, 1, 30);
    v.levelAlarmHits = r.Integer(IdLevelAlarmHits, t.levelAlarmHits, 1, 32);
    v.levelAlarmWindow = r.Integer(IdLevelAlarmWindow, t.levelAlarmWindow, 1, 32);
    // "500" passes 20..1000 and then fails Byte with the 20..255 message. When Integer itself
    // fails, Byte gets 0 but keeps the earlier error.
    v.logOffDelay = r.Byte(IdLogOffDelay, r.Integer(IdLogOffDelay, t.logOffDelay, 20, 1000), 20);
    return r.Error();
}

// The additional settings test no range of their own: any integer that fits its byte.
FormCheck ReadAdditionalTimings(const ServiceTimings& t, TimingValues& v) {
    FieldReader r;
    // "0" and "255" pass here; "-1" and "256" fail with the one-byte message.
    v.identOnDelay = r.Byte(IdIdentOnDelay, r.Integer(IdIdentOnDelay, t.identOnDelay), 0);
    v.identOffDelay = r.Byte(IdIdentOffDelay, r.Integer(IdIdentOffDelay, t.identOffDelay), 0);
    v.levelAlarmHits = r.Byte(IdLevelAlarmHits, r.Integer(IdLevelAlarmHits, t.levelAlarmHits), 0);
    v.levelAlarmWindow = r.Byte(IdLevelAlarmWindow, r.Integer(IdLevelAlarmWindow, t.levelAlarmWindow), 0);
    v.logOffDelay = r.Byte(IdLogOffDelay, r.Integer(IdLogOffDelay, t.logOffDelay), 0);
    return r.Error();
}

void StoreTimings(const TimingValues& v, SettingsBlock& s) {
    // The casts lose nothing after a reader that found no error, which leaves each value within
    // 0..255.
    s.identOnDelay = static_cast<std::uint8_t>(v.identOnDelay);
    s.identOffDelay = static_cast<std::uint8_t>(v.identOffDelay);
    s.levelAlarmHits = static_cast<std::uint8_t>(v.levelAlarmHits);
    s.levelAlarmWindow = static_cast<std::uint8_t>(v.levelAlarmWindow);
    s.logOffDelay = static_cast<std::uint8_t>(v.logOffDelay);
}

std::int32_t Flag(bool on) {
    return on ? 1 : 0;
}

}  // namespace

ServiceMenuForm LoadServiceMenuForm(const SettingsBlock& s) {
    return {LoadTimings(s), s.showLiveLog != 0, s.showSpectrumData != 0, s.showCorrectionData != 0};
}

FormCheck ValidateServiceMenuForm(const ServiceMenuForm& form) {
    TimingValues values;
    return ReadServiceMenuTimings(form.timings, values);
}

bool ApplyServiceMenuForm(const ServiceMenuForm& form, SettingsBlock& s) {
    TimingValues values;
    if (ReadServiceMenuTimings(form.timings, values)) return false;
    StoreTimings(values, s);
    s.showLiveLog = Flag(form.showLiveLog);
    s.showSpectrumData = Flag(form.showSpectrumData);
    s.showCorrectionData = Flag(form.showCorrectionData);
    return true;
}

AdditionalSettingsForm LoadAdditionalSettingsForm(const SettingsBlock& s) {
    return {LoadTimings(s), s.showLiveLog != 0};
}

FormCheck ValidateAdditionalSettingsForm(const AdditionalSettingsForm& form) {
    TimingValues values;
    return ReadAdditionalTimings(form.timings, values);
}

bool ApplyAdditionalSettingsForm(const AdditionalSettingsForm& form, SettingsBlock& s) {
    TimingValues values;
    if (ReadAdditionalTimings(form.timings, values)) return false;
    StoreTimings(values, s);
    // The spectrum and correction flags are not in this form and keep their stored values.
    s.showLiveLog = Flag(form.showLiveLog);
    return true;
}

}  // namespace kestal

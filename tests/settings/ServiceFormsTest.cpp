// The two service dialogs' rules: the service menu's ranges, the one-byte fields that refuse
// what they cannot hold, and the reduced additional settings.
#include <gtest/gtest.h>

#include <cstring>

#include "settings/FactorySettings.h"
#include "settings/ServiceForms.h"

namespace kestal {
namespace {

// Each test starts from a zeroed block filled with the factory values for a screen height of 768.
// The callback does nothing here, because these tests never look at what it would set.
struct ServiceDialogs : ::testing::Test {
    SettingsBlock s{};
    void SetUp() override {
        FactorySettings(s, 768, [] {});
    }
};

// One bad edit and the refusal it must cause. The pointer to member lets one loop put text into a
// chosen edit. Both dialogs' forms hold their edits in a ServiceTimings, so the same row type
// serves both.
struct Refusal {
    std::string ServiceTimings::*edit;
    const char* text;
    int field;
    std::string message;
};

// The order of the checks shows in the messages for logOffDelay. 1001 fails its range of 20 to
// 1000 and gets the range message. 300 and 256 pass that range but do not fit one byte, so the
// second message narrows the upper bound to 255. "5s" fails earlier still, since it is no integer.
TEST_F(ServiceDialogs, ServiceMenuRefusesOutOfRangeValuesWithNothingStored) {
    const Refusal cases[] = {
        {&ServiceTimings::identOnDelay, "0", IdIdentOnDelay, "Please enter an integer between 1 and 30."},
        {&ServiceTimings::identOffDelay, "31", IdIdentOffDelay, "Please enter an integer between 1 and 30."},
        {&ServiceTimings::levelAlarmHits, "40", IdLevelAlarmHits,
         "Please enter an integer between 1 and 32."},
        {&ServiceTimings::levelAlarmWindow, "0", IdLevelAlarmWindow,
         "Please enter an integer between 1 and 32."},
        {&ServiceTimings::logOffDelay, "19", IdLogOffDelay, "Please enter an integer between 20 and 1000."},
        {&ServiceTimings::logOffDelay, "1001", IdLogOffDelay, "Please enter an integer between 20 and 1000."},
        {&ServiceTimings::logOffDelay, "300", IdLogOffDelay,
         "This value is kept in one byte. Please enter an integer between 20 and 255."},
        {&ServiceTimings::logOffDelay, "256", IdLogOffDelay,
         "This value is kept in one byte. Please enter an integer between 20 and 255."},
        {&ServiceTimings::identOnDelay, "5s", IdIdentOnDelay, "Please enter an integer."},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        ServiceMenuForm form = LoadServiceMenuForm(s);
        form.timings.*c.edit = c.text;
        // A valid choice beside the bad edit: the form is refused as a whole.
        form.showLiveLog = true;
        const FormCheck check = ValidateServiceMenuForm(form);
        ASSERT_TRUE(check.has_value());
        EXPECT_EQ(check->field, c.field);
        EXPECT_EQ(check->message, c.message);
        // Apply makes the checks itself and returns false. Comparing the whole block catches a
        // partial store in whichever field it happens.
        const SettingsBlock before = s;
        EXPECT_FALSE(ApplyServiceMenuForm(form, s));
        EXPECT_EQ(std::memcmp(&before, &s, sizeof s), 0);
    }
}

TEST_F(ServiceDialogs, ServiceMenuStoresHitsAndWindowTestedOnlyAgainstTheirRange) {
    ServiceMenuForm form = LoadServiceMenuForm(s);
    EXPECT_EQ(form.timings.identOnDelay, "5");
    EXPECT_EQ(form.timings.levelAlarmWindow, "15");
    EXPECT_EQ(form.timings.logOffDelay, "30");
    // The texts follow the order on delay, off delay, hits, window, log-off delay. 1 and 30 are
    // the two ends of the delay range, and 255 is the most that one byte holds.
    form.timings = {"1", "30", "20", "15", "255"};  // 20 "раз из" 15
    form.showLiveLog = form.showSpectrumData = form.showCorrectionData = true;
    EXPECT_FALSE(ValidateServiceMenuForm(form).has_value());
    EXPECT_TRUE(ApplyServiceMenuForm(form, s));
    EXPECT_EQ(s.identOnDelay, 1);
    EXPECT_EQ(s.identOffDelay, 30);
    EXPECT_EQ(s.levelAlarmHits, 20);
    EXPECT_EQ(s.levelAlarmWindow, 15);
    EXPECT_EQ(s.logOffDelay, 255);
    EXPECT_EQ(s.showLiveLog, 1);
    EXPECT_EQ(s.showSpectrumData, 1);
    EXPECT_EQ(s.showCorrectionData, 1);
}

TEST_F(ServiceDialogs, AdditionalSettingsTakeAnyByteAndOnlyTheLiveLog) {
    AdditionalSettingsForm form = LoadAdditionalSettingsForm(s);
    // The service menu would refuse 0 and 200 as delays, and 1 as a log-off delay. Here the only
    // limit is the byte itself.
    form.timings = {"0", "200", "0", "255", "1"};
    form.showLiveLog = true;
    // Set in the block after the form was loaded, so Apply has to leave the stored flag alone.
    s.showSpectrumData = 1;
    EXPECT_TRUE(ApplyAdditionalSettingsForm(form, s));
    EXPECT_EQ(s.identOnDelay, 0);
    EXPECT_EQ(s.identOffDelay, 200);
    EXPECT_EQ(s.levelAlarmWindow, 255);
    EXPECT_EQ(s.logOffDelay, 1);
    EXPECT_EQ(s.showLiveLog, 1);
    EXPECT_EQ(s.showSpectrumData, 1);  // not this dialog's

    // 300 and -1 are integers outside 0 to 255 and get the byte message. Empty text fails as an
    // integer first.
    const Refusal cases[] = {
        {&ServiceTimings::logOffDelay, "300", IdLogOffDelay,
         "This value is kept in one byte. Please enter an integer between 0 and 255."},
        {&ServiceTimings::identOnDelay, "-1", IdIdentOnDelay,
         "This value is kept in one byte. Please enter an integer between 0 and 255."},
        {&ServiceTimings::levelAlarmHits, "", IdLevelAlarmHits, "Please enter an integer."},
    };
    // The block now holds the values applied above, all valid for this dialog, so only the edited
    // field can be refused.
    for (const Refusal& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        AdditionalSettingsForm bad = LoadAdditionalSettingsForm(s);
        bad.timings.*c.edit = c.text;
        const FormCheck check = ValidateAdditionalSettingsForm(bad);
        ASSERT_TRUE(check.has_value());
        EXPECT_EQ(check->field, c.field);
        EXPECT_EQ(check->message, c.message);
        const SettingsBlock before = s;
        EXPECT_FALSE(ApplyAdditionalSettingsForm(bad, s));
        EXPECT_EQ(std::memcmp(&before, &s, sizeof s), 0);
    }
}

}  // namespace
}  // namespace kestal

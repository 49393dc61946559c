// The "Settings" dialog's rules on its form: what it shows, the framework's checks that keep it
// open with nothing stored, and the OK that stores all but a count or a margin out of range.
#include <gtest/gtest.h>

#include <cstring>

#include "settings/FactorySettings.h"
#include "settings/FieldReader.h"
#include "settings/SettingsForm.h"

namespace kestal {
namespace {

// Every test starts from the factory block, so a value it does not set itself, such as the module
// count of 2 or the margins of 24 and 36 quarter dB, comes from FactorySettings.
struct SettingsDialog : ::testing::Test {
    SettingsBlock s{};
    void SetUp() override {
        FactorySettings(s, 768, [] {});
    }
    // Compares the whole block, not just the fields this dialog edits, so a stray write elsewhere
    // is noticed too.
    bool Unchanged(const SettingsBlock& before) const { return std::memcmp(&before, &s, sizeof s) == 0; }
};

TEST_F(SettingsDialog, OpensWithTheStoredValuesAndAnUnchangedOKStoresNothingNew) {
    s.moduleCount = 4;
    s.receiverMarginQdb = 25;
    s.meterRange = 2;
    s.excludeRangesOn = 1;
    s.identSensitivity = 20;
    const SettingsForm form = LoadSettingsForm(s);
    EXPECT_EQ(form.moduleCount, "4");
    EXPECT_EQ(form.scanPeriodMin, "10");
    // Margins are stored in quarter dB and shown in dB without needless decimals: 24 / 4 gives
    // "6", and the 25 set above gives "6.25".
    EXPECT_EQ(form.detectorMarginDb, "6");
    EXPECT_EQ(form.receiverMarginDb, "6.25");
    EXPECT_EQ(form.meterRange, 2);
    EXPECT_EQ(form.excludeRangesOn, 1);
    EXPECT_EQ(form.identSensitivity, 20);
    EXPECT_EQ(form.adaptationLength, 35);
    EXPECT_TRUE(form.scanAtLaunch);
    EXPECT_FALSE(form.auralAlarm);

    // The texts must convert back to exactly the stored numbers, such as 6.25 * 4 = 25. Otherwise
    // opening the dialog and pressing OK would shift a setting.
    const SettingsBlock before = s;
    const SettingsOutcome outcome = ApplySettingsForm(form, s);
    EXPECT_TRUE(outcome.ok());
    EXPECT_FALSE(outcome.moduleCountChanged);
    EXPECT_TRUE(Unchanged(before));
}

TEST_F(SettingsDialog, EveryControlReachesItsField) {
    SettingsForm f = LoadSettingsForm(s);
    f.scanAtLaunch = false, f.periodicScan = false, f.visualAlarm = false, f.auralAlarm = true;
    f.alarmOnPulse = true, f.alarmOnIdentified = true, f.autoResetAlarm = false, f.autoDetect = false;
    f.scanPeriodMin = "30", f.meterRange = 0, f.identSensitivity = 1, f.adaptationLength = 100;
    // Stored in quarter dB: 2.5 * 4 = 10 and 12 * 4 = 48.
    f.excludeRangesOn = 1, f.detectorMarginDb = "2.5", f.receiverMarginDb = "12";
    EXPECT_TRUE(ApplySettingsForm(f, s).ok());
    EXPECT_EQ(s.scanAtLaunch, 0);
    EXPECT_EQ(s.periodicScan, 0);
    EXPECT_EQ(s.visualAlarm, 0);
    EXPECT_EQ(s.auralAlarm, 1);
    EXPECT_EQ(s.alarmOnPulse, 1);
    EXPECT_EQ(s.alarmOnIdentified, 1);
    EXPECT_EQ(s.autoResetAlarm, 0);
    EXPECT_EQ(s.autoDetect, 0);
    EXPECT_EQ(s.scanPeriodMin, 30);
    EXPECT_EQ(s.meterRange, 0);
    EXPECT_EQ(s.identSensitivity, 1);
    EXPECT_EQ(s.adaptationLength, 100);
    EXPECT_EQ(s.excludeRangesOn, 1);
    EXPECT_EQ(s.detectorMarginQdb, 10);
    EXPECT_EQ(s.receiverMarginQdb, 48);
}

// One bad text for one edit, with the control and message that must be reported. The name labels
// the row in a failure, since some texts are empty or blank.
struct FieldCase {
    const char* name;
    std::string SettingsForm::*edit;
    const char* text;
    int field;
    std::string message;
};

TEST_F(SettingsDialog, FrameworkChecksKeepTheDialogOpenWithNothingStored) {
    // Text that cannot be read at all gets the plain message, and only a readable integer is
    // tested against its range. So 99999999999, too large for an int, counts as no integer, while
    // 129 gets the range message. In the same way 1e999 overflows a double and is refused as no
    // number.
    const FieldCase cases[] = {
        {"count not a number", &SettingsForm::moduleCount, "four", IdModuleCount, "Please enter an integer."},
        {"count with a fraction", &SettingsForm::moduleCount, "4.0", IdModuleCount,
         "Please enter an integer."},
        {"count empty", &SettingsForm::moduleCount, "", IdModuleCount, "Please enter an integer."},
        {"count beyond int", &SettingsForm::moduleCount, "99999999999", IdModuleCount,
         "Please enter an integer."},
        {"count 0", &SettingsForm::moduleCount, "0", IdModuleCount,
         "Please enter an integer between 1 and 128."},
        {"count 129", &SettingsForm::moduleCount, "129", IdModuleCount,
         "Please enter an integer between 1 and 128."},
        {"scan period 0", &SettingsForm::scanPeriodMin, "0", IdScanPeriod,
         "Please enter an integer between 1 and 30."},
        {"scan period 31", &SettingsForm::scanPeriodMin, "31", IdScanPeriod,
         "Please enter an integer between 1 and 30."},
        {"detector margin text", &SettingsForm::detectorMarginDb, "6 dB", IdDetectorMargin,
         "Please enter a number."},
        {"receiver margin empty", &SettingsForm::receiverMarginDb, " ", IdReceiverMargin,
         "Please enter a number."},
        {"receiver margin nan", &SettingsForm::receiverMarginDb, "nan", IdReceiverMargin,
         "Please enter a number."},
        {"detector margin infinite", &SettingsForm::detectorMarginDb, "1e999", IdDetectorMargin,
         "Please enter a number."},
    };
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsForm f = LoadSettingsForm(s);
        f.scanAtLaunch = false;  // would be stored if the form were applied
        f.*c.edit = c.text;
        const FormCheck check = ValidateSettingsForm(f);
        ASSERT_TRUE(check.has_value());
        EXPECT_EQ(check->field, c.field);
        EXPECT_EQ(check->message, c.message);
        const SettingsBlock before = s;
        // A form that fails validation is dropped before anything is stored, and the outcome still
        // carries no errors. So ok() alone does not mean that the values were stored. A caller
        // that must know has to ask ValidateSettingsForm.
        EXPECT_TRUE(ApplySettingsForm(f, s).ok());
        EXPECT_TRUE(Unchanged(before));
    }
}

// Validation stops at one field in a fixed order, and the scan period comes before the receiver
// margin.
TEST_F(SettingsDialog, TheFirstFailingFieldIsReported) {
    SettingsForm f = LoadSettingsForm(s);
    f.scanPeriodMin = "x";
    f.receiverMarginDb = "y";
    EXPECT_EQ(ValidateSettingsForm(f)->field, IdScanPeriod);
}

TEST_F(SettingsDialog, EditsAreReadWithBlanksAndASign) {
    SettingsForm f = LoadSettingsForm(s);
    // Blanks and tabs around the number and one leading plus are accepted, and the stored margin
    // is 1.5 * 4 = 6.
    f.moduleCount = " +7 ";
    f.detectorMarginDb = " 1.5\t";
    EXPECT_FALSE(ValidateSettingsForm(f).has_value());
    ApplySettingsForm(f, s);
    EXPECT_EQ(s.moduleCount, 7);
    EXPECT_EQ(s.detectorMarginQdb, 6);
}

// A margin from 1.0 to 64.0 dB is multiplied by 4 and cut to a whole number: 6.3 gives 25.2 and
// stores 25, 10.9 gives 43.6 and stores 43. 64 would give 256, which one byte cannot hold, so it
// is stored as 255. In the refused rows the expected 24 and 36 are the factory margins.
TEST_F(SettingsDialog, MarginsInQuarterDbTruncatedAndOutOfRangeKeptWithTheRestApplied) {
    struct Case {
        const char* detector;
        const char* receiver;
        bool refused;
        int detectorQdb, receiverQdb;
    };
    const Case cases[] = {
        {"1.0", "63.75", false, 4, 255}, {"6.3", "1", false, 25, 4},
        {"6.2", "10.9", false, 24, 43},   // toward zero, not to the nearest quarter
        {"64", "64.0", false, 255, 255},  // the top of the range: the field's highest value
        {"0.9", "9", true, 24, 36},      {"6", "64.5", true, 24, 36},
        {"-3", "9", true, 24, 36},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.detector) + " / " + c.receiver);
        // Starts each row from the factory margins again, or a refused row would find the values
        // of the row before it.
        FactorySettings(s, 768, [] {});
        SettingsForm f = LoadSettingsForm(s);
        f.detectorMarginDb = c.detector;
        f.receiverMarginDb = c.receiver;
        // A valid edit in another field, to show that a refused margin does not hold back the rest
        // of the form.
        f.scanPeriodMin = "5";
        const SettingsOutcome outcome = ApplySettingsForm(f, s);
        if (c.refused)
            EXPECT_EQ(outcome.errors, std::vector<std::string>{std::string(MarginMessage)});
        else
            EXPECT_TRUE(outcome.ok());
        EXPECT_EQ(s.detectorMarginQdb, c.detectorQdb);
        EXPECT_EQ(s.receiverMarginQdb, c.receiverQdb);
        EXPECT_EQ(s.scanPeriodMin, 5);  // applied either way
    }
}

// The count passes two limits. Validation lets 1 to 128 through, and only the OK applies the limit
// of 32. So 33 closes the dialog with an error and the old count stays, while the other valid
// edits are stored.
TEST_F(SettingsDialog, ThirtyThreeModulesKeepTheCountAndComeBeforeTheMarginMessage) {
    SettingsForm f = LoadSettingsForm(s);
    f.moduleCount = "33";
    f.detectorMarginDb = "0.9";
    f.autoDetect = false;
    EXPECT_FALSE(ValidateSettingsForm(f).has_value());  // 1..128 passes the framework
    const SettingsOutcome outcome = ApplySettingsForm(f, s);
    // Comparing the whole list checks the order as well: the count's message first, then the
    // margin's.
    EXPECT_EQ(outcome.errors,
              (std::vector<std::string>{
                  "Incorrect number of modules. Correct range is 1–32.",
                  "Incorrect alarm threshold level. The valid range is from 1.0 to 64.0 dB"}));
    EXPECT_FALSE(outcome.moduleCountChanged);
    EXPECT_EQ(s.moduleCount, 2);
    EXPECT_EQ(s.autoDetect, 0);
}

TEST_F(SettingsDialog, ModuleCountChangeTakesEveryModuleOutOfServiceAndTheNewOnesOnline) {
    s.moduleCount = 4;
    // Modules 0 to 3 are in service. Modules 1 and 20 are offline, one on each side of the new
    // count of 2, so that the flags have something to change from.
    for (int i = 0; i < MaxModules; ++i) {
        s.moduleEnabled[i] = i < 4;
        s.moduleOffline[i] = i == 1 || i == 20;
    }
    const SettingsBlock before = s;

    SettingsForm f = LoadSettingsForm(s);
    f.moduleCount = "4";
    EXPECT_FALSE(ApplySettingsForm(f, s).moduleCountChanged);
    EXPECT_TRUE(Unchanged(before));  // the same count touches nothing

    // A real change rewrites the flags of all the modules. None stays enabled, not even 0 and 1,
    // which are within the new count. Offline is cleared below the count, so module 1 comes back
    // online, and set from module 2 up.
    f.moduleCount = "2";
    const SettingsOutcome outcome = ApplySettingsForm(f, s);
    EXPECT_TRUE(outcome.ok());
    EXPECT_TRUE(outcome.moduleCountChanged);
    EXPECT_EQ(s.moduleCount, 2);
    for (int i = 0; i < MaxModules; ++i) {
        EXPECT_EQ(s.moduleEnabled[i], 0) << i;
        EXPECT_EQ(s.moduleOffline[i], i >= 2 ? 1 : 0) << i;
    }
}

// The whole text has to be one number apart from blanks at its ends. A single sign is allowed, so
// "+-3" fails, and integers are decimal only, so "0x10" fails at the x. Failure is an empty
// optional, which keeps it distinct from a typed 0.
TEST(FieldReader, ParsesAsTheFrameworkDoes) {
    EXPECT_EQ(ParseInteger("-12"), -12);
    EXPECT_EQ(ParseInteger("\t30 "), 30);
    EXPECT_FALSE(ParseInteger("+").has_value());
    EXPECT_FALSE(ParseInteger("+-3").has_value());
    EXPECT_FALSE(ParseInteger("3 4").has_value());
    EXPECT_FALSE(ParseInteger("0x10").has_value());
    // These values are exact in binary, so comparing them for equality is sound.
    EXPECT_EQ(ParseNumber("6.25"), 6.25);
    EXPECT_EQ(ParseNumber("+.5"), 0.5);
    EXPECT_EQ(ParseNumber("1e1"), 10.0);
    EXPECT_FALSE(ParseNumber("6,25").has_value());  // the point is '.', whatever the locale
    EXPECT_FALSE(ParseNumber("inf").has_value());
    EXPECT_EQ(IntegerRangeMessage(20, 1000), "Please enter an integer between 20 and 1000.");
}

}  // namespace
}  // namespace kestal

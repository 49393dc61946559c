// The excluded-ranges dialog's OK: bounds stored as their leading integers, a checked row in
// force only within 70..1200 and increasing, and one message for any number of rows in error.
#include <gtest/gtest.h>

#include <climits>

#include "settings/ExcludedRangesForm.h"
#include "settings/FieldReader.h"

namespace kestal {
namespace {

// Every other row is unchecked with zero bounds, so an error can come only from row k.
ExcludedRangesForm OneRow(int k, bool checked, const char* from, const char* to) {
    ExcludedRangesForm form;
    for (auto& row : form.rows) row = {false, "0", "0"};
    form.rows[k] = {checked, from, to};
    return form;
}

TEST(ExcludedRanges, CheckedRowsAreInForceOnlyWithinTheBandAndIncreasing) {
    struct Case {
        const char* from;
        const char* to;
        bool inForce;
        std::int32_t storedFrom, storedTo;
    };
    // Both limits belong to the band, and equal bounds pass, so 500 to 500 is in force. Text
    // without a leading number counts as 0, which is below 70 and takes the row out of force.
    const Case cases[] = {
        {"890", "920", true, 890, 920},      {"920", "890", false, 920, 890},
        {"60", "100", false, 60, 100},       {"1000", "1300", false, 1000, 1300},
        {"500", "500", true, 500, 500},      {"no digits", "100", false, 0, 100},
        {"70", "1200", true, 70, 1200},      {"890.7", "920", true, 890, 920},
        {"  75 MHz", "80abc", true, 75, 80}, {"-100", "200", false, -100, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
        SettingsBlock s{};
        // The row starts enabled with bounds no case uses, so a tick that is not cleared or a
        // bound that is not stored shows up.
        s.excludedRange[4] = {1, 1, 2};
        const ApplyOutcome outcome = ApplyExcludedRangesForm(OneRow(4, true, c.from, c.to), s);
        EXPECT_EQ(s.excludedRange[4].enabled, c.inForce ? 1 : 0);
        // The bounds are stored even when the row is refused; only enabled tells whether they
        // apply.
        EXPECT_EQ(s.excludedRange[4].fromMHz, c.storedFrom);
        EXPECT_EQ(s.excludedRange[4].toMHz, c.storedTo);
        if (c.inForce)
            EXPECT_TRUE(outcome.ok());
        else
            EXPECT_EQ(outcome.errors, std::vector<std::string>{std::string(ExcludedRangesMessage)});
    }
}

// Rows 0 and 9 are wrong, one decreasing and one above 1200, yet the list holds a single message.
// Row 5 lies between them and must still take effect.
TEST(ExcludedRanges, OneMessageForTwoRowsInErrorWhileTheCorrectRowIsInForce) {
    ExcludedRangesForm form = OneRow(0, true, "920", "890");
    form.rows[5] = {true, "890", "920"};
    form.rows[9] = {true, "1000", "1300"};
    form.rows[7] = {false, "5000", "1"};  // an unchecked row is never in error
    SettingsBlock s{};
    const ApplyOutcome outcome = ApplyExcludedRangesForm(form, s);
    // The wording is spelled out here, while the test above compares with the constant, so a
    // changed text is noticed.
    EXPECT_EQ(outcome.errors,
              std::vector<std::string>{"Invalid excluded frequencies data. The correct format: 70–1200 MHz, "
                                       "increasing only"});
    EXPECT_EQ(s.excludedRange[0].enabled, 0);
    EXPECT_EQ(s.excludedRange[5].enabled, 1);
    EXPECT_EQ(s.excludedRange[9].enabled, 0);
    EXPECT_EQ(s.excludedRange[7].enabled, 0);
    EXPECT_EQ(s.excludedRange[7].fromMHz, 5000);  // kept as typed, shown again next time
}

// Loading does not judge the bounds: row 3 runs from 100 down to 50 and is shown as stored. Rows
// never set show "0", not an empty field.
TEST(ExcludedRanges, OpenShowsTicksAndBoundsAsIntegers) {
    SettingsBlock s{};
    s.excludedRange[2] = {1, 890, 920};
    s.excludedRange[3] = {0, 100, 50};
    const ExcludedRangesForm form = LoadExcludedRangesForm(s);
    EXPECT_TRUE(form.rows[2].checked);
    EXPECT_EQ(form.rows[2].fromMHz, "890");
    EXPECT_EQ(form.rows[2].toMHz, "920");
    EXPECT_FALSE(form.rows[3].checked);
    EXPECT_EQ(form.rows[3].fromMHz, "100");
    EXPECT_EQ(form.rows[0].fromMHz, "0");
    EXPECT_EQ(form.rows[0].toMHz, "0");
}

// Leading spaces and one sign are accepted, then digits up to the first other character. The
// digits must follow the sign directly, so "- 5" gives 0, and "1e3" stops at the e and gives 1.
// Numbers too large for 32 bits stop at the nearest limit instead of wrapping.
TEST(ExcludedRanges, LeadingInteger) {
    struct Case {
        const char* text;
        std::int32_t value;
    };
    const Case cases[] = {{"890.7", 890},
                          {"  +42x", 42},
                          {"-5", -5},
                          {"", 0},
                          {"abc", 0},
                          {"- 5", 0},
                          {"1e3", 1},
                          {"99999999999", INT_MAX},
                          {"-99999999999", INT_MIN}};
    for (const Case& c : cases) EXPECT_EQ(LeadingInteger(c.text), c.value) << c.text;
}

}  // namespace
}  // namespace kestal

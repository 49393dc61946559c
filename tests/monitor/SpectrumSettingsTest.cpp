// The rules of the "Spectrum settings" window, driven through its handlers without widgets.
#include <gtest/gtest.h>

#include "link/Units.h"
#include "monitor/SpectrumSettings.h"

namespace kestal {
namespace {

// Exercises the settings window by writing its data fields as a user would type them, calling a
// handler, and checking the settings, the texts written back and the notices returned. The dialog
// works directly on the fixture's settings block and subtraction state, so a test can prepare them
// before a call and read the effect from them afterwards. A window is a start code and a span in
// codes a point, 512 points wide, and has to lie within codes 0 to 65536, which is 70 to 1200 MHz.
struct SpectrumDialog : ::testing::Test {
    SpectrumDialog() {
        s.spectrumStart = 0;
        s.spectrumSpan = 128;
    }
    SettingsBlock s{};
    SpectrumSubtraction subtraction;
    // Declared after the two objects it is built on, because members are constructed in the order
    // of their declaration.
    SpectrumSettings dialog{s, subtraction};

    // Joins caption and text so that one string checks both, and keeps the order of the notices.
    // An empty list means the handler stayed silent.
    std::vector<std::string> Boxes(const SpectrumDialogResult& r) {
        std::vector<std::string> texts;
        for (const SpectrumNotice& n : r.notices)
            texts.push_back(std::string(n.caption) + " " + std::string(n.text));
        return texts;
    }
};

const std::string Warning =
    "Warning! Outside of the range. The frequency range will be automatically adjusted.";
const std::string Error = "Error! Incorrect frequency: outside of the valid range.";

TEST_F(SpectrumDialog, OpeningShowsTheWindowInForce) {
    s.spectrumStart = 19138;  // 400 MHz
    s.spectrumSpan = 8;
    s.spectrumGain = 1;
    s.showMainTemplate = 1;
    subtraction.checked = 1;
    dialog.data.freqMode = 1;
    // The box has to take over the stored state before the recalculation clears it; otherwise
    // decrement would open as false.
    const auto r = dialog.OnInitDialog();
    EXPECT_TRUE(r.notices.empty());
    EXPECT_TRUE(r.controlsWritten);
    EXPECT_EQ(dialog.data.freqMode, 0);
    EXPECT_EQ(dialog.data.bandIndex, 3);
    EXPECT_EQ(dialog.data.gainIndex, 1);
    EXPECT_TRUE(dialog.data.showMain);
    EXPECT_FALSE(dialog.data.showDynamic);
    EXPECT_TRUE(dialog.data.decrement) << "the box keeps its state";
    EXPECT_EQ(subtraction.checked, 0) << "the recalculation clears the stored state";
    EXPECT_EQ(dialog.data.startText, "400");
    // 8 x 512 = 4096 codes are 70.6 MHz, so the window ends at 470.6 and has its centre at 435.3,
    // shown as whole MHz.
    EXPECT_EQ(dialog.data.endText, "471");
    EXPECT_EQ(dialog.data.centerText, "435");
}

TEST_F(SpectrumDialog, ApplyChoosesTheSpanAtThreeQuartersAndKeepsTheWindowInTheBand) {
    struct ApplyCase {
        const char* start;
        const char* end;
        int span, band;
        std::int32_t startCode;
        const char* startText;
        std::vector<std::string> boxes;
    };
    // A span is taken once the range needs three quarters of it. 20 MHz is 1160 codes, 2.27 a
    // point: above 1.5, so span 2, but below the 3 that span 4 needs. The window can thus be
    // narrower than the range asked for: span 2 covers 17.7 MHz. A start too close to the top
    // moves down until 512 points fit, so 1195 becomes 65536 - 512 = 65024, or 1191 MHz.
    const ApplyCase cases[] = {
        {"400", "420", 2, 1, MHzToCode(400), "400", {}},
        {"400", "410", 1, 0, MHzToCode(400), "400", {}},
        {"400", "400", 1, 0, MHzToCode(400), "400", {}},
        {"70", "1200", 128, 7, 0, "70", {}},
        {"100", "600", 64, 6, MHzToCode(100), "100", {}},  // 565 MHz: at least 48 codes a point
        {"1195", "1199", 1, 0, 65536 - 512, "1191", {Warning}},
        {"1200", "1200", 1, 0, 65536 - 512, "1191", {Warning}},  // code 65536 does not fit 16 bits
        {"700", "1200", 64, 6, 65536 - 64 * 512, "635", {Warning}},
    };
    for (const ApplyCase& c : cases) {
        dialog.data.startText = c.start;
        dialog.data.endText = c.end;
        const auto r = dialog.OnApply();
        EXPECT_EQ(s.spectrumSpan, c.span) << c.start << "-" << c.end;
        EXPECT_EQ(dialog.data.bandIndex, c.band) << c.start << "-" << c.end;
        EXPECT_EQ(s.spectrumStart, c.startCode) << c.start << "-" << c.end;
        EXPECT_EQ(dialog.data.startText, c.startText) << c.start << "-" << c.end;
        EXPECT_EQ(Boxes(r), c.boxes) << c.start << "-" << c.end;
        EXPECT_TRUE(r.controlsWritten);
    }
}

TEST_F(SpectrumDialog, ApplyRefusesFrequenciesOutsideTheBand) {
    s.spectrumStart = 19138;
    s.spectrumSpan = 4;
    // Covers either end above or below the band and an end before the start; equal ends are
    // accepted in the test above. Empty text, letters, nan and inf count as 0 in FieldNumber,
    // which lies below 70 MHz.
    const char* cases[][2] = {
        {"1250", "1260"}, {"400", "1250"}, {"420", "400"}, {"50", "100"},  {"400", "60"},
        {"", ""},         {"abc", "420"},  {"nan", "nan"}, {"400", "inf"},
    };
    for (const auto& c : cases) {
        // Both texts are set for each row because a refusal overwrites them with the current
        // window.
        dialog.data.startText = c[0];
        dialog.data.endText = c[1];
        const auto r = dialog.OnApply();
        EXPECT_EQ(Boxes(r), std::vector<std::string>{Error}) << c[0] << "-" << c[1];
        EXPECT_EQ(s.spectrumStart, 19138) << "the window stays";
        EXPECT_EQ(s.spectrumSpan, 4);
        EXPECT_EQ(dialog.data.startText, "400") << "the texts return to the current window";
        EXPECT_EQ(dialog.data.endText, "435");
    }
}

TEST_F(SpectrumDialog, CentreMode) {
    struct CentreCase {
        const char* centre;
        int span;
        bool silent;
        std::int32_t startCode;
        std::vector<std::string> boxes;
    };
    // The start lies half a window, span x 256 codes, below the centre: 635 MHz is code 32768, and
    // 32768 - 128 x 256 = 0. At 1195 MHz with span 4 the window would end at code 66270, so it
    // moves down to start at 63488.
    const CentreCase cases[] = {
        {"635", 128, false, 0, {}},
        {"100", 128, false, 0, {Warning}},  // would start below 70 MHz
        {"100", 128, true, 0, {}},
        {"400", 4, false, MHzToCode(400) - 4 * 256, {}},
        {"1195", 4, false, (128 - 4) * 512, {Warning}},
        {"1300", 4, false, 12345, {Error}},  // the start is kept
    };
    for (const CentreCase& c : cases) {
        // Set again for each row, so the refused 1300 shows the start it was given and not one
        // left by the row before.
        s.spectrumStart = 12345;
        s.spectrumSpan = static_cast<std::uint8_t>(c.span);
        dialog.data.freqMode = 1;
        dialog.data.centerText = c.centre;
        const auto r = dialog.RecalculateRange(c.silent);
        EXPECT_EQ(s.spectrumStart, c.startCode) << c.centre;
        EXPECT_EQ(Boxes(r), c.boxes) << c.centre;
    }
    // Apply in the centre mode: the new span, around the centre text.
    dialog.data.startText = "400";
    dialog.data.endText = "420";
    dialog.data.centerText = "500";
    // The loop left the centre mode on. The start and end texts now give only the width, 20 MHz
    // and so span 2, while the centre text gives the position.
    dialog.OnApply();
    EXPECT_EQ(s.spectrumSpan, 2);
    EXPECT_EQ(s.spectrumStart, MHzToCode(500) - 2 * 256);
    EXPECT_EQ(dialog.data.centerText, "500");
}

TEST_F(SpectrumDialog, BandwidthAndEntireRange) {
    s.spectrumStart = 64000;
    s.spectrumSpan = 1;
    // Index 2 selects span 1 << 2 = 4. From 64000 the window would end at 64000 + 2048 = 66048,
    // past 65536, so the start moves down to 63488.
    auto r = dialog.OnBandwidth(2);  // 40 MHz would end above the band
    EXPECT_EQ(s.spectrumSpan, 4);
    EXPECT_EQ(s.spectrumStart, 65536 - 4 * 512);
    EXPECT_EQ(Boxes(r), std::vector<std::string>{Warning});

    dialog.data.centerText = "1300";  // typed, not read by "Entire range"
    dialog.data.freqMode = 0;
    r = dialog.OnEntireRange();
    EXPECT_TRUE(r.notices.empty()) << "silent";
    EXPECT_EQ(s.spectrumSpan, 128);
    EXPECT_EQ(s.spectrumStart, 0);
    EXPECT_EQ(dialog.data.bandIndex, 7);
    EXPECT_EQ(dialog.data.endText, "1200");
    EXPECT_EQ(dialog.data.centerText, "635");
}

TEST_F(SpectrumDialog, GainDecrementAndTemplates) {
    // Ticking the box asks all modules for a capture at once; each then moves on to SubtractOn by
    // itself.
    dialog.OnSetDecrement(true);
    for (int m = 0; m < MaxModules; ++m) EXPECT_EQ(subtraction.mode[m], SubtractCapture);
    EXPECT_EQ(subtraction.checked, 1);

    subtraction.mode[3] = SubtractOn;
    // A gain change clears the box and its stored state only, so the box can be off while modules
    // still subtract.
    dialog.OnGain(1);
    EXPECT_EQ(s.spectrumGain, 1);
    EXPECT_FALSE(dialog.data.decrement);
    EXPECT_EQ(subtraction.checked, 0);
    EXPECT_EQ(subtraction.mode[3], SubtractOn) << "the modules' subtraction goes on";

    // Reaches module 3 as well, although the box was already cleared by the gain change.
    dialog.OnSetDecrement(false);
    for (int m = 0; m < MaxModules; ++m) EXPECT_EQ(subtraction.mode[m], SubtractOff);

    dialog.data.showMain = true;
    dialog.OnShowMainTemplate();
    dialog.data.showDynamic = true;
    dialog.OnShowDynamicTemplate();
    EXPECT_EQ(s.showMainTemplate, 1);
    EXPECT_EQ(s.showDynamicTemplate, 1);
    dialog.data.showMain = false;
    dialog.OnShowMainTemplate();
    // The two switches are independent: hiding the main template leaves the dynamic one shown.
    EXPECT_EQ(s.showMainTemplate, 0);
    EXPECT_EQ(s.showDynamicTemplate, 1);
}

TEST(SpectrumDialogField, NumbersAsTyped) {
    // Reading stops at the first character that does not belong to the number, and text without a
    // number gives 0. The sign is kept, so a range check has to follow. C's own number parsing
    // accepts nan and inf, which is why they have rows of their own.
    const std::pair<const char*, double> cases[] = {
        {"400", 400}, {" 433.9", 433.9}, {"+90", 90}, {"1200MHz", 1200}, {"", 0},
        {"MHz", 0},   {"-5", -5},        {"nan", 0},  {"inf", 0},
    };
    for (const auto& [text, value] : cases) EXPECT_DOUBLE_EQ(FieldNumber(text), value) << text;
}

}  // namespace
}  // namespace kestal

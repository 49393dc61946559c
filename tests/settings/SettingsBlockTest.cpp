/*
 * Pins the settings block's byte layout and the values FactorySettings puts into it. The Factory
 * fixture fills a block before each of its tests, which then read it by field name or, through At,
 * by raw offset, so that a moved field fails even when its value is right. Further tests call
 * FactorySettings again on a used block to see what survives, and the last one covers copying and
 * the limits on the module count.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "settings/FactorySettings.h"
#include "settings/SettingsBlock.h"
#include "settings/SharedSettings.h"

namespace kestal {
namespace {

// Copying the bytes out avoids the alignment and aliasing trouble of a cast pointer. T must be
// trivially copyable, and offset plus its size must stay within the block.
template <class T>
T At(const SettingsBlock& s, std::size_t offset) {
    T value;
    std::memcpy(&value, reinterpret_cast<const char*>(&s) + offset, sizeof value);
    return value;
}

struct Factory : ::testing::Test {
    SettingsBlock s{};
    int adaptations = 0;
    void SetUp() override {
        // The callback stands in for starting an adaptation. It writes to the block being filled
        // and counts its runs, so a test can tell that it ran exactly once.
        FactorySettings(s, 768, [&] {
            s.modeFlags = ModeAdaptation;
            ++adaptations;
        });
    }
};

TEST_F(Factory, ScalarDefaultsSitAtTheirFileOffsets) {
    struct Case {
        std::size_t offset;
        int size;
        std::int64_t value;
    };
    const Case cases[] = {
        {0, 4, 0x0123C70F},
        {4, 4, 0},
        {8, 4, 0},
        {12, 4, 1},
        {16, 4, 0},
        {20, 4, 1},
        {24, 1, 10},
        {25, 1, 2},
        {28, 4, 1},
        {32, 4, 0},
        {36, 1, 24},
        {37, 1, 36},
        {40, 4, 0},
        {44, 4, 0},
        {48, 4, 1},
        {52, 1, 1},
        {56, 4, 1},
        {60, 1, 35},
        {61, 1, 32},
        {2808, 1, 2},
        {2809, 1, 0},
        {2810, 1, 5},
        {2811, 1, 10},
        {2812, 1, 9},
        {2813, 1, 15},
        {2814, 1, 30},
        {2840, 1, 2},
        {2844, 1, 128},
        {2846, 1, 0},
        {3364, 4, 0},
        {3492, 4, 1},
        {3496, 4, 1},
        // Both log filters: useConditions, minDurationSec, frequency bounds.
        {3500, 4, 1},
        {3516, 4, 10},
        {3524, 4, 70},
        {3528, 4, 1200},
        {3684, 4, 1},
        {3700, 4, 10},
        {3708, 4, 70},
        {3712, 4, 1200},
    };
    for (const auto& c : cases) {
        // Single bytes are read unsigned, so the 128 at offset 2844 does not come out as -128.
        const std::int64_t got = c.size == 1 ? At<std::uint8_t>(s, c.offset) : At<std::int32_t>(s, c.offset);
        EXPECT_EQ(got, c.value) << "offset " << c.offset;
    }
    EXPECT_EQ(adaptations, 1);
}

TEST_F(Factory, PerModuleDefaults) {
    for (int i = 0; i < MaxModules; ++i) {
        EXPECT_STREQ(s.moduleName[i], "module");
        EXPECT_EQ(s.moduleEnabled[i], i < 2 ? 1 : 0) << i;
        EXPECT_EQ(s.moduleOffline[i], 0);
        EXPECT_EQ(s.thresholdDc[i], 0);
    }
    for (int i = 0; i < DisplayOptionEntries; ++i) {
        EXPECT_EQ(s.showZeroLevel[i], 1);
        EXPECT_EQ(s.showLevelMeter[i], 1);
    }
    const std::uint8_t widths[] = {30, 70, 90, 60, 110, 100, 90, 105, 90, 90, 100, 110};
    EXPECT_EQ(std::memcmp(s.logColumnWidth, widths, sizeof widths), 0);
    EXPECT_EQ(s.mainWindowRect, (Rect{0, 0, 0, 0}));
}

TEST_F(Factory, PanelsStandInColumnsOfEightOnA768PixelScreen) {
    // Tops step by 84 from 64, so the eighth panel is at 64 + 84 * 7 = 652. Panel 8 starts the
    // next column, 250 further right, and panel 31 is the last row of the fourth column.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(s.panelRect[i].top, 64 + 84 * i) << i;
    EXPECT_EQ(s.panelRect[7].top, 652);
    EXPECT_EQ(s.panelRect[8], (Rect{255, 64, 495, 164}));
    EXPECT_EQ(s.panelRect[31], (Rect{755, 652, 995, 752}));
    EXPECT_EQ(At<std::int32_t>(s, 80 + 16 * 9 + 4), 148);  // module 9's top at its file offset
}

TEST_F(Factory, KeepsRunTimeWordsAndRangeBounds) {
    s.spectrumView = 1;
    s.sentAlarmFreq = 77;
    s.adaptTrack[3].fillLevel = 4321;
    // The reset below clears only the enabled flag of this range. Its bounds stay at 100 and 200.
    s.excludedRange[4] = {1, 100, 200};
    FactorySettings(s, 768, {});
    EXPECT_EQ(s.spectrumView, 1);
    EXPECT_EQ(s.sentAlarmFreq, 77);
    EXPECT_EQ(s.adaptTrack[3].fillLevel, 4321);
    EXPECT_EQ(s.excludedRange[4].enabled, 0);
    EXPECT_EQ(s.excludedRange[4].fromMHz, 100);
    EXPECT_EQ(s.excludedRange[4].toMHz, 200);
}

TEST_F(Factory, ClearsTheCorrectionRequests) {
    bool cleared = false;
    FactorySettings(s, 768, {}, [&] { cleared = true; });
    EXPECT_TRUE(cleared);
}

TEST(SettingsBlock, CopyAndModuleCountBound) {
    SettingsBlock a{}, b{};
    // Multiplying by 7 gives 256 different byte values before the pattern repeats, so a skipped or
    // shifted part of the copy shows up.
    for (std::size_t i = 0; i < sizeof a; ++i)
        reinterpret_cast<unsigned char*>(&a)[i] = static_cast<unsigned char>(i * 7);
    CopySettings(b, a);
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);

    // A stored count is held to 1 to 32: 0 becomes 1, while 33 and 200 become 32.
    for (auto [stored, bound] : {std::pair{0, 1}, {1, 1}, {32, 32}, {33, 32}, {200, 32}}) {
        b.moduleCount = static_cast<std::uint8_t>(stored);
        EXPECT_EQ(ModuleCountBound(b), bound) << stored;
    }
}

}  // namespace
}  // namespace kestal

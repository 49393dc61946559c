/*
 * Checks decisions of the console's frame on plain values, with no window made. The first-run
 * tests take a choice from a settings block, apply it to the same block and read back which
 * modules are in service. The adaptation test changes one block step by step, so each expectation
 * rests on the lines before it. The tray test passes one frame counter by reference from call to
 * call, and that counter carries the animation on.
 */
#include <gtest/gtest.h>

#include <vector>

#include "app/Commands.h"
#include "app/FrameRules.h"
#include "settings/FactorySettings.h"

namespace kestal {
namespace {

TEST(FirstRun, OpensOnTheCurrentCountAndOkStoresTheChoice) {
    SettingsBlock s{};
    FactorySettings(s, 768, {});
    EXPECT_TRUE(FirstRunDue(s));
    FirstRunChoice choice = FirstRunInitialChoice(s);
    EXPECT_EQ(choice.selectedEntry, 0);  // "2"
    EXPECT_FALSE(choice.noShow);

    // Entries start at a count of 2, so entry 3 means five modules: 0 to 4 go in service and the
    // rest offline.
    choice.selectedEntry = 3;  // "5"
    ApplyFirstRunOK(s, choice);
    EXPECT_EQ(s.moduleCount, 5);
    for (int i = 0; i < MaxModules; ++i) {
        EXPECT_EQ(s.moduleOffline[i], i < 5 ? 0 : 1) << i;
        EXPECT_EQ(s.moduleEnabled[i], 0) << i;
    }

    s.firstRunDone = 1;
    EXPECT_TRUE(FirstRunDue(s));  // still shown until "Do not show this window again"
    s.firstRunNoShow = 1;
    EXPECT_FALSE(FirstRunDue(s));
}

TEST(FirstRun, CountOneOrDamagedShowsNoSelectionAndOkKeepsOne) {
    SettingsBlock s{};
    FactorySettings(s, 768, {});
    // The list has no entry for 1, and the other counts are outside 1..32, so nothing is selected.
    // OK with -1 then stores a count of 1, which leaves only module 0 in service.
    for (int count : {1, 0, 33, 200}) {
        s.moduleCount = static_cast<std::uint8_t>(count);
        FirstRunChoice choice = FirstRunInitialChoice(s);
        EXPECT_EQ(choice.selectedEntry, -1) << count;
        ApplyFirstRunOK(s, choice);
        EXPECT_EQ(s.moduleCount, 1);
        EXPECT_EQ(s.moduleOffline[0], 0);
        EXPECT_EQ(s.moduleOffline[1], 1);
    }
}

TEST(AdaptationFinished, ModulesWithoutProgressDoNotTakePart) {
    SettingsBlock s{};
    EXPECT_FALSE(AdaptationFinished(s));  // nobody adapting
    s.adaptTrack[0] = {100, 107, 1, 1};
    EXPECT_TRUE(AdaptationFinished(s));  // module 1 keeps changing: stableCount 0
    // This module now has progress of its own, so it takes part and holds the result back until
    // its complete flag is set.
    s.adaptTrack[1] = {200, 5, 1, 0};
    EXPECT_FALSE(AdaptationFinished(s));
    s.adaptTrack[1].complete = 1;
    EXPECT_TRUE(AdaptationFinished(s));
}

TEST(TrayIcon, FollowsConnectionModeAndEvents) {
    int frame = 0;
    // Both modules have a first value other than 0, which gives the no-module icon whatever the
    // mode. In quiet below, a single module with 0 there is enough for the mode to decide.
    const std::vector<TrayModuleValues> silent{{35, 0, 0}, {40, 0, 0}};
    EXPECT_EQ(ChooseTrayIcon(silent, ModeDetecting, false, true, frame), TrayNoModule);
    EXPECT_EQ(ChooseTrayIcon(silent, ModeAdaptation, true, true, frame), TrayNoModule);

    const std::vector<TrayModuleValues> quiet{{0, 0, 0}, {40, 0, 0}};
    EXPECT_EQ(ChooseTrayIcon(quiet, ModeAdaptation, false, true, frame), TrayAdapting);
    EXPECT_EQ(ChooseTrayIcon(quiet, ModeAdaptation, true, true, frame), TrayAdaptationFinished);
    EXPECT_EQ(ChooseTrayIcon(quiet, ModeClearAdaptation, false, true, frame), TrayAdapting);

    // The counter moves on before the picture is chosen and wraps after 3, so a start at 0 gives
    // 1, 2, 3, 0, 1. The alternating flag changes nothing while no event is open.
    std::vector<int> animation;
    for (int tick = 0; tick < 5; ++tick)
        animation.push_back(ChooseTrayIcon(quiet, ModeDetecting, false, tick % 2, frame));
    EXPECT_EQ(animation, (std::vector<int>{TrayDetecting1, TrayDetecting2, TrayDetecting3, TrayDetecting0,
                                           TrayDetecting1}));

    // With an event open the disc takes every other second; the animation moves on the others.
    frame = 0;
    const std::vector<TrayModuleValues> event{{0, 2, 1}};
    std::vector<int> blinking;
    for (int tick = 0; tick < 4; ++tick)
        blinking.push_back(ChooseTrayIcon(event, ModeDetecting, false, tick % 2 == 1, frame));
    EXPECT_EQ(blinking, (std::vector<int>{TrayDetecting1, TrayEventOpen, TrayDetecting2, TrayEventOpen}));
}

TEST(Placement, SpectrumDisplayTakesOverOnlyThePosition) {
    const Rect stored{5, 64, 245, 164};
    const Rect window{100, 200, 666, 516};
    // The corner comes from the window and the size from the stored panel: 245-5 is 240 wide and
    // 164-64 is 100 high, so 100,200 leads to 340,300.
    EXPECT_EQ(StoredPanelRect(stored, window, true), (Rect{100, 200, 340, 300}));
    EXPECT_EQ(StoredPanelRect(stored, window, false), window);
    EXPECT_TRUE(MainWindowMaximised({0, 0, 0, 0}));
    EXPECT_TRUE(MainWindowMaximised({-32000, -32000, -31840, -31972}));  // a minimised window
    // An empty rectangle counts as maximised wherever it lies, but one more unit of height, as in
    // the next line, ends that although the width is still 0.
    EXPECT_TRUE(MainWindowMaximised({50, 50, 50, 50}));
    EXPECT_FALSE(MainWindowMaximised({50, 50, 50, 51}));
}

}  // namespace
}  // namespace kestal

// The panels' own commands as the main frame carries them out: the right click, the switches,
// renaming, going offline, the forwarded mode and view commands and the display settings.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "app/CMainFrame.h"
#include "app/TestHost.h"
#include "monitor/CDlgKestal.h"
#include "monitor/PanelMenu.h"
#include "monitor/SpectrumSettings.h"

namespace kestal {
namespace {

// The host is declared before the frame, so it outlives the frame that was built with it.
struct PanelCommands : ::testing::Test {
    test::TestHost host;
    std::unique_ptr<CMainFrame> frame;

    // The driver path is pointed at a file that does not exist before the frame is built, so the
    // tests do not depend on an installed driver. Messages from the start are dropped, and each
    // test sees only its own.
    void SetUp() override {
        ::setenv("KESTAL_D2XX", "/nonexistent/libkestal-d2xx.so", 1);
        frame = std::make_unique<CMainFrame>(host, 768);
        frame->CreatePanels();
        host.ClearMessages();
    }
    SettingsBlock& S() { return frame->Settings(); }
    // Returns a reference to the panel's own atomic, so a test can both raise the alarm and see it
    // acknowledged.
    std::atomic<std::int32_t>& AlarmActive(int m) { return frame->Panel(m)->state.alarmActive; }
};

TEST_F(PanelCommands, TheRightClickAcknowledgesTheAlarmBeforeTheMenuWhateverIsChosen) {
    S().showZeroLevel[4] = 0;
    // The answer 0 plays a menu closed without a choice; the alarm must be acknowledged then too.
    for (const int answer : {0, static_cast<int>(ID_PANEL_ZERO_LEVEL)}) {
        AlarmActive(4) = 1;
        AlarmActive(5) = 1;
        host.menuAnswer = answer;
        frame->OnPanelRightButton(4, 10, 20);
        EXPECT_EQ(AlarmActive(4), 0) << answer;
        EXPECT_EQ(AlarmActive(5), 1) << "only the panel clicked";
        EXPECT_EQ(host.menuModule, 4);
        ASSERT_TRUE(host.menuShown);
        // Comparing addresses shows that the menu is this very table and not another with similar
        // items.
        EXPECT_EQ(host.menuShown->items.data(), RightMouseMenu);
    }
    EXPECT_EQ(S().showZeroLevel[4], 1) << "the chosen switch flipped";
    // The host still holds the zero level answer from the last round. The menu is put together
    // before the command runs, so it shows the item checked, and the switch then goes from 1 back
    // to 0.
    frame->OnPanelRightButton(4, 10, 20);  // the same once more: checked, and flipped back
    EXPECT_TRUE(host.menuShown->checked[4]);
    EXPECT_EQ(S().showZeroLevel[4], 0);
}

TEST_F(PanelCommands, ForwardedToTheFrame) {
    struct ForwardCase {
        int id;
        int spectrumView, mode;
    };
    // The rows run in order on one frame, and each expects what the earlier ones left. Going to
    // the spectrum or the standard display changes only the view, so the mode of the row before
    // must still be there.
    const ForwardCase cases[] = {
        {ID_PANEL_DETECTING, 0, ModeDetecting},      {ID_PANEL_ADAPTATION, 0, ModeAdaptation},
        {ID_PANEL_GOTO_SPECTRUM, 1, ModeAdaptation}, {ID_SPECTRUM_DETECTING, 1, ModeDetecting},
        {ID_SPECTRUM_ADAPTATION, 1, ModeAdaptation}, {ID_PANEL_GOTO_STANDARD, 0, ModeAdaptation},
    };
    for (const ForwardCase& c : cases) {
        frame->OnPanelCommand(1, c.id);
        EXPECT_EQ(S().spectrumView, c.spectrumView) << c.id;
        EXPECT_EQ(S().modeFlags, c.mode) << c.id;
    }
    for (const int id :
         {static_cast<int>(ID_PANEL_CLEAR_ADAPTATION), static_cast<int>(ID_SPECTRUM_CLEAR_ADAPTATION)}) {
        host.ClearMessages();
        host.questionAnswer = Answer::Yes;
        frame->OnPanelCommand(1, id);
        EXPECT_EQ(host.Messages(),
                  std::vector<std::string>{
                      "This will erase all the data of the previous adaptation. Continue anyway?"});
        EXPECT_EQ(S().modeFlags, ModeClearAdaptation);
        // Puts the mode back, so that the second command has to set the flag itself.
        S().modeFlags = ModeAdaptation;
    }
}

TEST_F(PanelCommands, RenameSetsTheSlotAndTheTitleAtOnce) {
    host.nameAnswer = NameForm{"North"};
    frame->OnPanelCommand(2, ID_PANEL_CHANGE_NAME);
    // The dialog opens with the name the module has so far.
    EXPECT_EQ(host.nameShown->name, "module");
    EXPECT_EQ(std::string(S().moduleName[2]), "North");
    // Titles count modules from one, so index 2 is shown as 3.
    EXPECT_EQ(host.titles[2], "3 North");

    host.nameAnswer = NameForm{"Склад"};
    frame->OnPanelCommand(2, ID_PANEL_CHANGE_NAME);
    EXPECT_EQ(host.titles[2], "3 Склад");
    EXPECT_EQ(frame->PanelTitle(2), "3 Склад");

    // Emptied so that any title set after Cancel would be noticed; the frame's own title must keep
    // the last name.
    host.titles[2].clear();
    host.nameAnswer.reset();  // Cancel
    frame->OnPanelCommand(2, ID_PANEL_CHANGE_NAME);
    EXPECT_EQ(host.titles[2], "");
    EXPECT_EQ(frame->PanelTitle(2), "3 Склад");
}

TEST_F(PanelCommands, TakingOneModuleOfflineHidesOnlyItsPanel) {
    S().moduleEnabled[3] = 1;
    S().moduleEnabled[4] = 1;
    // Drops the calls made while the panels were created, leaving only those of the command.
    host.shownPanels.clear();
    frame->OnPanelCommand(3, ID_PANEL_TAKE_OFFLINE);
    EXPECT_EQ(S().moduleOffline[3], 1);
    EXPECT_EQ(S().moduleEnabled[3], 0);
    EXPECT_EQ(S().moduleEnabled[4], 1);
    // A hidden panel is recorded as -1 minus its index, here -4, which keeps hiding panel 0 apart
    // from showing it.
    EXPECT_EQ(host.shownPanels, std::vector<int>{-1 - 3});
    EXPECT_TRUE(frame->IsCommandEnabled(ID_TAKE_ALL_ONLINE));
}

TEST_F(PanelCommands, DisplaySettingsInBothDisplays) {
    EXPECT_TRUE(frame->IsCommandEnabled(ID_DISPLAY_SETTINGS));
    // Only this slot is set, and the dialog must open with the zero level ticked because of it.
    S().showZeroLevel[32] = 1;
    host.displayOptionsAnswer = DisplayOptionsForm{true, false, false, false, false};
    frame->OnCommand(ID_DISPLAY_SETTINGS);
    EXPECT_TRUE(host.displayOptionsShown->zeroLevel);
    // Index 17 was not touched by the test, so the value shows that the answer is applied beyond
    // the slot set above.
    EXPECT_EQ(S().showLevelMeter[17], 1);
    EXPECT_EQ(S().showZeroLevel[17], 0);
    EXPECT_EQ(host.spectrumDialogShows, 0);

    // Cleared so that the check below proves the dialog was opened a second time.
    host.displayOptionsShown.reset();
    host.displayOptionsAnswer.reset();  // Escape: nothing changes
    frame->OnCommand(ID_DISPLAY_SETTINGS);
    EXPECT_TRUE(host.displayOptionsShown);
    EXPECT_EQ(S().showLevelMeter[17], 1);

    // The spectrum display: the modeless window, created once, hidden when the standard display returns.
    frame->ShowSpectrumView();
    // A span of 8 covers 8 * 512 = 4096, so the display would end at 69096, above 65536. Opening
    // the window gives a warning and moves the start down to 61440.
    S().spectrumStart = 65000;  // ends above the band: its opening adjusts it
    S().spectrumSpan = 8;
    host.ClearMessages();
    EXPECT_EQ(frame->SpectrumDialog(), nullptr);
    frame->OnPanelCommand(0, ID_PANEL_DISPLAY_SETTINGS);
    SpectrumSettings* dialog = frame->SpectrumDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(host.spectrumDialogShows, 1);
    EXPECT_EQ(host.Captions(), std::vector<std::string>{"Warning!"});
    EXPECT_EQ(S().spectrumStart, 65536 - 8 * 512);
    EXPECT_EQ(dialog->data.bandIndex, 3);
    // A value that initialising would overwrite: if the second opening set the dialog up again,
    // this 5 would be lost.
    dialog->data.bandIndex = 5;
    frame->OnCommand(ID_DISPLAY_SETTINGS);
    EXPECT_EQ(frame->SpectrumDialog(), dialog);
    EXPECT_EQ(dialog->data.bandIndex, 5) << "opened again, not initialised again";
    EXPECT_EQ(host.spectrumDialogShows, 2);
    frame->ShowStandardView();
    EXPECT_EQ(host.spectrumDialogHides, 1);
}

TEST_F(PanelCommands, SetDecrementReachesThePanelsThroughTheFrame) {
    frame->ShowSpectrumView();
    // The dialog is created by this command, so it must run before the pointer is used below.
    frame->OnCommand(ID_DISPLAY_SETTINGS);
    frame->SpectrumDialog()->OnSetDecrement(true);
    EXPECT_EQ(frame->Subtraction().mode[9], SubtractCapture);
}

}  // namespace
}  // namespace kestal

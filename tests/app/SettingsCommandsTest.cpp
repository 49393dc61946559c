// The frame's settings dialogs, driven through a host that plays the operator: "Settings" with
// its excluded ranges and follow-ups, and the service dialogs of the view's key sequences.
#include <gtest/gtest.h>

#include <functional>

#include "app/CMainFrame.h"
#include "app/SettingsFollowUp.h"
#include "app/TestHost.h"
#include "settings/SharedSettings.h"

namespace kestal {
namespace {

// Each dialog's script edits the form and returns true for OK; none: the dialog is not expected.
struct DialogHost : test::TestHost {
    // The four scripts are plain fields, so a test can swap or clear one between two commands.
    // Those for the settings and ranges dialogs can also run one inside the other, when the first
    // presses the ranges button.
    std::function<bool(SettingsForm&)> settingsDialog;
    std::function<bool(ExcludedRangesForm&)> rangesDialog;
    std::function<bool(ServiceMenuForm&)> serviceMenu;
    std::function<bool(AdditionalSettingsForm&)> additionalSettings;
    // Grows with each dialog run, expected or not, and nothing sets it back; it starts at 0
    // because gtest builds a new fixture for each test.
    int opened = 0;
    int onScreen = 0;                  // dialogs open at this moment
    std::vector<int> dialogsUnderBox;  // how many were open at each message box

    Answer MessageBox(std::string_view text, std::string_view caption, MessageButtons buttons,
                      MessageIcon icon) override {
        // Noted before the base class logs the box, so entry n belongs to box n. ClearMessages
        // empties only the boxes, so a test that goes on comparing the two must clear both.
        dialogsUnderBox.push_back(onScreen);
        return TestHost::MessageBox(text, caption, buttons, icon);
    }
    template <class Form>
    static bool Run(const std::function<bool(Form&)>& script, Form& form, int& opened) {
        ++opened;
        EXPECT_TRUE(script) << "a dialog opened that the test did not expect";
        // An empty std::function would throw if called. The unexpected dialog is answered as
        // cancelled instead, and the test runs on with its failure recorded.
        return script && script(form);
    }
    // OK runs the form's rules while the dialog is still open.
    template <class Form>
    bool RunUntilOK(const std::function<bool(Form&)>& script, Form& form, const FormOK<Form>& onOK) {
        // Raised before the script runs, so that a dialog opened from within it counts on top:
        // settings alone is 1, the ranges dialog opened from it is 2, and both are back to 0 once
        // they return.
        ++onScreen;
        const bool ok = Run(script, form, opened);
        // A cancelled form never meets its rules, and an OK without rules just closes.
        if (ok && onOK) onOK(form);
        --onScreen;
        return ok;
    }
    bool RunSettingsDialog(SettingsForm& f, const FormOK<SettingsForm>& onOK) override {
        return RunUntilOK(settingsDialog, f, onOK);
    }
    bool RunExcludedRangesDialog(ExcludedRangesForm& f, const FormOK<ExcludedRangesForm>& onOK) override {
        return RunUntilOK(rangesDialog, f, onOK);
    }
    // The service dialogs get no OK rules, so they go straight to Run: they count in opened but
    // not in onScreen.
    bool RunServiceMenuDialog(ServiceMenuForm& f) override { return Run(serviceMenu, f, opened); }
    bool RunAdditionalSettingsDialog(AdditionalSettingsForm& f) override {
        return Run(additionalSettings, f, opened);
    }
};

struct SettingsCommands : ::testing::Test {
    // Must stay ahead of frame: members are destroyed in reverse order, and the frame works on
    // this host until it is gone.
    DialogHost host;
    std::unique_ptr<CMainFrame> frame;

    void SetUp() override {
        ::setenv("KESTAL_D2XX", "/nonexistent/libkestal-d2xx.so", 1);
        frame = std::make_unique<CMainFrame>(host, 768);
        frame->CreatePanels();
        // Whatever building the frame and its panels left in the records is dropped, so each test
        // sees only what its own commands cause.
        host.ClearMessages();
        host.dialogsUnderBox.clear();
        host.shownPanels.clear();
    }
    // A reference to the frame's live block: tests both preset values through it and check results
    // in it.
    SettingsBlock& S() { return frame->Settings(); }

    // Presses "здесь ..." in the settings dialog; the ranges dialog then runs its script.
    void PressRangesButton() { frame->OpenExcludedRanges(); }
};

TEST_F(SettingsCommands, SettingsIsEnabledAndItsRangeErrorsAreShownAtOKOverTheDialog) {
    EXPECT_TRUE(frame->IsCommandEnabled(ID_SETTINGS));
    SettingsForm shown;
    host.settingsDialog = [&](SettingsForm& f) {
        // Copied before the edits, so the checks below see the values the frame filled in.
        shown = f;
        f.moduleCount = "33";
        f.receiverMarginDb = "64.5";
        f.auralAlarm = true;
        return true;
    };
    frame->OnCommand(ID_SETTINGS);
    EXPECT_EQ(shown.moduleCount, "2");
    EXPECT_EQ(shown.detectorMarginDb, "6");
    const auto boxes = host.Boxes();
    // ASSERT rather than EXPECT, as the next lines index both boxes.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, ModuleCountMessage);
    EXPECT_EQ(boxes[1].text, MarginMessage);
    // 1 for each box means the settings dialog was still open under it; 0 would mean the rules ran
    // after it closed.
    EXPECT_EQ(host.dialogsUnderBox, (std::vector<int>{1, 1}));
    for (const auto& box : boxes) {
        EXPECT_EQ(box.caption, "Error!");
        EXPECT_EQ(box.icon, MessageIcon::Error);
        EXPECT_EQ(box.buttons, MessageButtons::Ok);
    }
    // Fields are judged one by one: the two refused ones keep their old values, while the alarm
    // from the same form is taken.
    EXPECT_EQ(S().moduleCount, 2);
    EXPECT_EQ(S().receiverMarginQdb, 36);
    EXPECT_EQ(S().auralAlarm, 1);
    EXPECT_TRUE(host.shownPanels.empty());  // the count did not change: no panel touched
}

TEST_F(SettingsCommands, EscapeDiscardsTheDialogButKeepsConfirmedRanges) {
    // Without this the confirmed ranges would call for no sending, as in the "confirmed but off"
    // case of the follow-up table.
    S().excludeRangesOn = 1;
    host.rangesDialog = [](ExcludedRangesForm& f) {
        f.rows[2] = {true, "890", "920"};
        return true;
    };
    host.settingsDialog = [&](SettingsForm& f) {
        // Runs the whole ranges dialog, its OK included, before returning. Row 2 is therefore
        // already stored when Esc discards the outer form.
        PressRangesButton();
        f.autoDetect = false;
        return false;  // Esc
    };
    frame->OnCommand(ID_SETTINGS);
    EXPECT_EQ(S().autoDetect, 1);
    EXPECT_EQ(S().excludedRange[2].enabled, 1);
    EXPECT_EQ(S().excludedRange[2].fromMHz, 890);
    EXPECT_EQ(frame->RangesToSend(), 10);
    ASSERT_EQ(host.Boxes().size(), 1u);
    EXPECT_EQ(host.Boxes()[0].text, RangesChangedMessage);  // in Adaptation
    EXPECT_EQ(host.Boxes()[0].caption, "Information");
    EXPECT_EQ(host.Boxes()[0].icon, MessageIcon::Information);

    // The confirmation is forgotten: the next Settings with nothing changed sends nothing.
    host.ClearMessages();
    frame->OnCommand(ID_DETECTING);
    host.settingsDialog = [](SettingsForm&) { return true; };
    // With no script, a ranges dialog opening here would fail the test.
    host.rangesDialog = nullptr;
    frame->OnCommand(ID_SETTINGS);
    // Exclusion is still on, so a confirmation left over from the first round would bring a box
    // here.
    EXPECT_TRUE(host.Boxes().empty());
}

TEST_F(SettingsCommands, RangesInErrorGiveTheirMessageAtOKOverTheRangesDialog) {
    host.rangesDialog = [](ExcludedRangesForm& f) {
        // This row runs backwards, 920 down to 890. Together with the next one it gives a single
        // box, not one for each row.
        f.rows[0] = {true, "920", "890"};
        f.rows[1] = {true, "60", "100"};
        return true;
    };
    host.settingsDialog = [&](SettingsForm& f) {
        PressRangesButton();
        // Checked inside the settings script, where the ranges dialog has had its OK and the
        // settings dialog has not: the message can only come from the former.
        EXPECT_EQ(host.Messages(), std::vector<std::string>{std::string(ExcludedRangesMessage)});
        EXPECT_EQ(host.dialogsUnderBox, std::vector<int>{2});  // over both dialogs
        f.excludeRangesOn = 1;
        return true;
    };
    frame->OnCommand(ID_SETTINGS);
    EXPECT_EQ(frame->RangesToSend(), 0);  // nothing in force: nothing to send, nothing told
    EXPECT_EQ(host.Messages().size(), 1u);
}

// The ranges go out again when the switch changed, or when they were confirmed with the switch on
// afterwards. Then the count is 10 and the mode picks the message; with no range in force it is 0
// and nothing is told. Otherwise the count is left alone.
TEST(SettingsFollowUp, WhenTheRangesGoOutAgainAndWhatTheOperatorIsTold) {
    struct Case {
        const char* name;
        bool confirmed;
        int before, after;
        bool anyInForce;
        int mode;
        int rangesToSend;  // 7: untouched
        std::optional<std::string_view> message;
    };
    const Case cases[] = {
        {"confirmed and on", true, 1, 1, true, ModeAdaptation, 10, RangesChangedMessage},
        {"confirmed while detecting", true, 1, 1, true, ModeDetecting, 10, RangesChangedInDetectingMessage},
        {"confirmed with no row checked", true, 1, 1, false, ModeAdaptation, 0, std::nullopt},
        {"confirmed but off", true, 0, 0, true, ModeAdaptation, 7, std::nullopt},
        {"switched on", false, 0, 1, true, ModeDetecting, 10, RangesChangedInDetectingMessage},
        {"switched back to the entire range", false, 1, 0, true, ModeAdaptation, 10, RangesChangedMessage},
        {"switched off with none in force", false, 1, 0, false, ModeAdaptation, 0, std::nullopt},
        {"nothing changed", false, 1, 1, true, ModeAdaptation, 7, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsBlock s{};
        s.excludeRangesOn = c.after;
        s.modeFlags = static_cast<std::uint8_t>(c.mode);
        // The only row a case switches on, so a search that stopped short of index 9 would give 0
        // where 10 is expected.
        s.excludedRange[9].enabled = c.anyInForce;
        // 7 is neither 10 nor 0, so a count left alone can be told from one that was written.
        std::atomic<std::int32_t> rangesToSend{7};
        const auto message = FollowUpExcludedRanges(s, c.confirmed, c.before, rangesToSend);
        EXPECT_EQ(rangesToSend.load(), c.rangesToSend);
        EXPECT_EQ(message.has_value(), c.message.has_value());
        // The EXPECT above does not stop the test, so both must hold a value before they are
        // dereferenced.
        if (message && c.message) {
            EXPECT_EQ(*message, *c.message);
        }
    }
}

TEST_F(SettingsCommands, FewerModulesHidesEveryPanelAndTheScanBringsBackThoseBelowTheCount) {
    host.settingsDialog = [](SettingsForm& f) {
        f.moduleCount = "4";
        return true;
    };
    frame->OnCommand(ID_SETTINGS);
    host.shownPanels.clear();
    // Raising the count to 4 may have left a request; with it cleared, the 1 at the end must come
    // from the second change.
    SharedSettings(S()).scanRequest().store(0);

    host.settingsDialog = [](SettingsForm& f) {
        f.moduleCount = "2";
        return true;
    };
    frame->OnCommand(ID_SETTINGS);
    std::vector<int> expected;
    // -1 - i keeps panel 0 unambiguous: closed is -1, shown is 0.
    for (int i = 0; i < MaxModules; ++i) expected.push_back(-1 - i);  // each panel closed as by its OK
    expected.push_back(0);
    expected.push_back(1);
    EXPECT_EQ(host.shownPanels, expected);
    for (int i = 0; i < MaxModules; ++i) {
        EXPECT_EQ(S().moduleEnabled[i], i < 2 ? 1 : 0) << i;
        EXPECT_EQ(S().moduleOffline[i], i < 2 ? 0 : 1) << i;
    }
    EXPECT_EQ(S().scanRequest, 1);
}

TEST_F(SettingsCommands, ServiceMenuOpensOnItsKeysAndItsRequestOutlivesCancel) {
    ServiceMenuForm shown;
    host.serviceMenu = [&](ServiceMenuForm& f) {
        shown = f;
        // The request goes to the frame and not into the form, so Cancel has nothing to take back.
        frame->RequestCorrectionTable();  // "Запрос корректирующей ЧХ"
        f.timings.identOnDelay = "7";
        return false;  // Cancel
    };
    // The x breaks the first run after 41; only the unbroken 417 at the end opens the menu, hence
    // one dialog.
    for (char key : std::string("41x417")) frame->OnViewKey(key);
    EXPECT_EQ(host.opened, 1);
    EXPECT_EQ(shown.timings.identOnDelay, "5");
    EXPECT_EQ(S().identOnDelay, 5);
    for (int i = 0; i < MaxModules; ++i) EXPECT_EQ(frame->Correction().requested[i].load(), 1) << i;
    EXPECT_EQ(frame->Correction().pending.load(), 1);

    host.serviceMenu = [](ServiceMenuForm& f) {
        f.timings.levelAlarmHits = "20";
        f.showCorrectionData = true;
        return true;
    };
    for (char key : std::string("417")) frame->OnViewKey(key);
    EXPECT_EQ(S().levelAlarmHits, 20);
    EXPECT_EQ(S().showCorrectionData, 1);
}

TEST_F(SettingsCommands, AdditionalSettingsOpenOnTheOtherKeys) {
    host.additionalSettings = [](AdditionalSettingsForm& f) {
        f.timings.logOffDelay = "250";
        f.showLiveLog = true;
        return true;
    };
    // The service menu has no script here, so these keys opening it as well would fail the test.
    for (char key : std::string("725")) frame->OnViewKey(key);
    EXPECT_EQ(host.opened, 1);
    EXPECT_EQ(S().logOffDelay, 250);
    EXPECT_EQ(S().showLiveLog, 1);
    EXPECT_EQ(frame->Correction().pending.load(), 0);
}

}  // namespace
}  // namespace kestal

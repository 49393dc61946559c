// The panels' menus, display switches, names and the "Display" dialog's rules.
#include <gtest/gtest.h>

#include <cstring>

#include "log/TempDir.h"
#include "monitor/DisplayOptionsForm.h"
#include "monitor/NameForm.h"
#include "monitor/PanelMenu.h"
#include "settings/ConfigFile.h"
#include "settings/FactorySettings.h"
#include "settings/ModuleName.h"

namespace kestal {
namespace {

// Pairs each item with its check mark by index and keeps the menu's order, so the expected lists
// below must name their ids in that order too.
std::vector<int> CheckedIds(const PanelPopup& popup) {
    std::vector<int> ids;
    for (std::size_t i = 0; i < popup.items.size(); ++i)
        if (popup.checked[i]) ids.push_back(popup.items[i].id);
    return ids;
}

TEST(PanelMenu, ChecksInBothDisplays) {
    SettingsBlock s{};
    s.showZeroLevel[4] = 1;
    s.showAdditionalInfo[4] = 1;
    // Belongs to the neighbouring module: the popup is built for module 4, so this switch must not
    // show up as checked.
    s.showLevelMeter[5] = 1;
    struct MenuCase {
        int spectrumView;
        std::uint8_t mode;
        std::vector<int> checked;
    };
    const MenuCase cases[] = {
        {0, ModeAdaptation, {ID_PANEL_ZERO_LEVEL, ID_PANEL_ADDITIONAL_INFO, ID_PANEL_ADAPTATION}},
        {0, ModeDetecting, {ID_PANEL_ZERO_LEVEL, ID_PANEL_ADDITIONAL_INFO, ID_PANEL_DETECTING}},
        {0, ModeClearAdaptation, {ID_PANEL_ZERO_LEVEL, ID_PANEL_ADDITIONAL_INFO, ID_PANEL_ADAPTATION}},
        {1, ModeAdaptation, {ID_SPECTRUM_ADAPTATION}},
        {1, ModeDetecting, {ID_SPECTRUM_DETECTING}},
    };
    // Clearing the adaptation counts as adaptation for the check mark. In the spectrum view the
    // module's display switches add no marks, although they are still set.
    for (const MenuCase& c : cases) {
        s.spectrumView = c.spectrumView;
        s.modeFlags = c.mode;
        const PanelPopup popup = MakePanelPopup(s, 4);
        // Compares addresses, not contents: the popup must refer to the static menu table itself.
        EXPECT_EQ(popup.items.data(), c.spectrumView ? SpectrumMenu : RightMouseMenu);
        EXPECT_EQ(CheckedIds(popup), c.checked) << c.spectrumView << " " << int(c.mode);
    }
    // The spectrum menu has no switches and no "Change name".
    for (const PanelMenuItem& item : SpectrumMenu) {
        EXPECT_NE(item.id, ID_PANEL_CHANGE_NAME);
        EXPECT_NE(item.id, ID_PANEL_ZERO_LEVEL);
    }
    EXPECT_EQ(RightMouseMenu[13].text, "Temporarily take modules offline");
    EXPECT_EQ(SpectrumMenu[0].text, "Goto standart display view");
}

TEST(PanelMenu, DisplaySwitchesFlipOneModule) {
    SettingsBlock s{};
    // Each command id is paired with the array it should change. The pointers lead into s, so they
    // show the new values after every flip.
    const std::pair<int, std::int32_t*> switches[] = {
        {ID_PANEL_LEVEL_METER, s.showLevelMeter},         {ID_PANEL_ZERO_LEVEL, s.showZeroLevel},
        {ID_PANEL_DIGITAL_SIGNALS, s.showDigitalSignals}, {ID_PANEL_FREQUENCY, s.showFrequency},
        {ID_PANEL_ADDITIONAL_INFO, s.showAdditionalInfo},
    };
    for (const auto& [id, entries] : switches) {
        EXPECT_TRUE(FlipDisplaySwitch(s, 7, id));
        EXPECT_EQ(entries[7], 1) << id;
        // Both neighbours and entry 32, the one the display dialog reads, must stay untouched when
        // module 7 is flipped.
        EXPECT_EQ(entries[6] + entries[8] + entries[32], 0) << id;
        EXPECT_TRUE(FlipDisplaySwitch(s, 7, id));
        EXPECT_EQ(entries[7], 0) << id;
    }
    // A command that is no display switch, and an index past the last module, are both refused.
    EXPECT_FALSE(FlipDisplaySwitch(s, 7, ID_PANEL_CHANGE_NAME));
    EXPECT_FALSE(FlipDisplaySwitch(s, 32, ID_PANEL_ZERO_LEVEL));
}

TEST(DisplayOptions, OnlyZeroLevelTickedTurnsEveryOtherElementOffOnAllPanels) {
    SettingsBlock s{};
    // Sets the panels' own entries but leaves entry 32 alone, so the form can show which of the
    // two it was loaded from.
    for (int m = 0; m < MaxModules; ++m) s.showLevelMeter[m] = s.showFrequency[m] = 1;
    s.showDigitalSignals[9] = 1;  // set one by one
    s.showZeroLevel[32] = 1;
    s.showAdditionalInfo[32] = 1;
    const DisplayOptionsForm shown = LoadDisplayOptionsForm(s);
    EXPECT_FALSE(shown.levelMeter) << "the dialog shows entry 32";
    EXPECT_TRUE(shown.zeroLevel);
    EXPECT_TRUE(shown.additionalInfo);

    // The second value is the zero level. Applying writes every element, ticked or not, so
    // switches set for single modules, such as the digital signals of module 9, are overwritten as
    // well.
    ApplyDisplayOptionsForm(DisplayOptionsForm{false, true, false, false, false}, s);
    // Runs up to and including MaxModules, because the arrays have one entry more than there are
    // panels and the dialog reads that entry the next time it opens.
    for (int m = 0; m <= MaxModules; ++m) {
        EXPECT_EQ(s.showZeroLevel[m], 1) << m;
        EXPECT_EQ(
            s.showLevelMeter[m] + s.showDigitalSignals[m] + s.showFrequency[m] + s.showAdditionalInfo[m], 0)
            << m;
    }
}

TEST(ModuleNames, AcceptedCutAndRefused) {
    SettingsBlock s{};
    // Fills all 32 bytes and leaves no terminator, so reading or writing past a slot would show up
    // in the texts.
    std::memset(s.moduleName[2], 'x', 32);  // a damaged slot around the one renamed
    std::memset(s.moduleName[3], 'y', 32);
    struct NameCase {
        std::string name;
        bool ok;
        const char* message;
    };
    // A slot has 32 bytes and one is needed for the terminator, which leaves 31 characters. The
    // limit counts characters as stored, one byte each, not the UTF-8 bytes of the input.
    const std::string max31(31, 'N');
    const NameCase cases[] = {
        {"North", true, ""},
        {"", true, ""},
        {max31, true, ""},
        {std::string(40, 'L'), false, "A module name may have at most 31 characters."},
        {"Северный пост 31 буква до конца", true, ""},  // 31 letters, 57 bytes of UTF-8
        {"Северный пост 32 буквы до конца!", false, "A module name may have at most 31 characters."},
        {"North ★", false, "The character \"★\" cannot be used in a module name."},
        {"日本", false, "The character \"日\" cannot be used in a module name."},
    };
    for (const NameCase& c : cases) {
        // An empty result means the name is accepted; otherwise it carries the message to show.
        const FormCheck check = ValidateNameForm({c.name});
        EXPECT_EQ(!check, c.ok) << c.name;
        EXPECT_EQ(check ? check->message : "", c.message) << c.name;
        // Refilled for each case, so a refused name can be recognised by the 32 x still in the
        // slot and not by what an earlier case stored.
        std::memset(s.moduleName[2], 'x', 32);
        EXPECT_EQ(ApplyNameForm({c.name}, s, 2), c.ok) << c.name;
        const std::string stored = c.ok ? c.name : std::string(32, 'x');  // nothing stored when refused
        EXPECT_EQ(ModuleNameText(s, 2), stored) << c.name;
        EXPECT_EQ(std::string(s.moduleName[3], 32), std::string(32, 'y')) << "never past the slot";
    }
    // Index 32 names no module: renaming is refused, and reading gives an empty text.
    EXPECT_FALSE(ApplyNameForm({"North"}, s, 32));
    EXPECT_EQ(ModuleNameText(s, 32), "");
    EXPECT_EQ(ModuleNameText(s, 3), std::string(32, 'y')) << "an unterminated slot ends at 32 bytes";
}

TEST(ModuleNames, CyrillicNameRoundTripsThroughTheConfigurationFile) {
    testing::TempDir dir;
    SettingsBlock s{};
    FactorySettings(
        s, 768, [] {}, [] {});
    ASSERT_TRUE(ApplyNameForm({"Склад №2"}, s, 5));
    // The final 2 is written as \x32 because a plain digit after \xB9 would be taken as part of
    // that hexadecimal escape.
    EXPECT_EQ(std::string(s.moduleName[5]), "\xD1\xEA\xEB\xE0\xE4 \xB9\x32") << "Windows-1251 bytes";
    EXPECT_EQ(LoadNameForm(s, 5).name, "Склад №2");
    const std::string path = dir.File("current.cfg");
    ASSERT_TRUE(WriteSettingsFile(path, s));
    // A separate, zeroed block, so the name compared below can only have come from the file.
    SettingsBlock read{};
    ASSERT_TRUE(ReadSettingsFile(path, read));
    EXPECT_EQ(ModuleNameText(read, 5), "Склад №2");
}

}  // namespace
}  // namespace kestal

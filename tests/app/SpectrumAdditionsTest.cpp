// The spectrum display's additions as the frame carries them out: commands from the menu and the
// keyboard, additions.cfg read at the start and written at each change, and the exports.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "app/CMainFrame.h"
#include "app/TestHost.h"
#include "monitor/CDlgKestal.h"
#include "monitor/NullCanvas.h"
#include "monitor/PanelMenu.h"
#include "settings/ConfigFile.h"
#include "settings/SharedSettings.h"

namespace kestal {
namespace {

namespace fs = std::filesystem;

struct Additions : ::testing::Test {
    test::TestHost host;
    std::unique_ptr<CMainFrame> frame;
    fs::path dir;

    void SetUp() override {
        ::setenv("KESTAL_D2XX", "/nonexistent/libkestal-d2xx.so", 1);
        dir = fs::temp_directory_path() /
              ("kestal-additions-" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
               std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        frame.reset();
        fs::remove_all(dir);
    }
    void Start() {
        frame = std::make_unique<CMainFrame>(host, 768);
        ASSERT_EQ(frame->OnCreate(dir.string()), 0);
        SharedSettings(frame->Settings()).spectrumView().store(1);
    }
    std::string File() const {
        std::ifstream in(dir / "additions.cfg");
        return {std::istreambuf_iterator<char>(in), {}};
    }
    const PanelAdditions& P(int m) { return frame->Additions().panel[m]; }
    static std::string Content(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
};

TEST_F(Additions, KeysAndMenuChangeThePanelAndTheFileAtOnceAndTheNextStartReadsThem) {
    Start();
    struct Key {
        int key;
        bool shift;
    } keys[] = {{'H', false}, {'W', false}, {'A', false}, {'A', false}, {'B', false}, {PanelKeyRight, true}};
    for (const Key& k : keys) EXPECT_TRUE(frame->OnPanelKey(3, k.key, k.shift)) << k.key;
    EXPECT_FALSE(frame->OnPanelKey(3, 'Q', false));
    EXPECT_EQ(P(3).maxHold, 1);
    EXPECT_EQ(P(3).waterfall, 1);
    EXPECT_EQ(P(3).averageSweeps, 16);  // off, 4, 16
    EXPECT_EQ(P(3).deltaMarker, 1);     // an arrow shows the delta marker
    EXPECT_EQ(frame->Additions().bandMarks, 1);
    EXPECT_EQ(P(4), PanelAdditions{});
    EXPECT_EQ(host.waterfallRows[3], 64);
    EXPECT_NE(File().find("[panel 4]\nmax_hold = on\n"), std::string::npos) << File();

    host.menuAnswer = ID_SPECTRUM_WATERFALL_128;
    frame->OnPanelRightButton(3, 10, 10);
    EXPECT_EQ(host.waterfallRows[3], 128);
    host.menuAnswer = 0;
    frame->OnPanelRightButton(3, 10, 10);
    const PanelPopup& popup = *host.menuShown;
    std::vector<int> checked;
    for (std::size_t i = 0; i < popup.items.size(); ++i)
        if (popup.checked[i]) checked.push_back(popup.items[i].id);
    EXPECT_EQ(checked, (std::vector<int>{ID_SPECTRUM_ADAPTATION, ID_SPECTRUM_MAX_HOLD, ID_SPECTRUM_AVERAGE_16,
                                         ID_SPECTRUM_DELTA_MARKER, ID_SPECTRUM_BAND_MARKS,
                                         ID_SPECTRUM_WATERFALL, ID_SPECTRUM_WATERFALL_128}));

    frame->OnClose();
    frame.reset();
    Start();
    EXPECT_EQ(P(3).waterfallHistory, 128);
    EXPECT_EQ(P(3).averageSweeps, 16);
    EXPECT_EQ(host.waterfallRows[3], 128);  // the panel is made with room for it

    // The standard display has none of these keys.
    SharedSettings(frame->Settings()).spectrumView().store(0);
    EXPECT_FALSE(frame->OnPanelKey(3, 'H', false));
    EXPECT_EQ(P(3).maxHold, 1);
}

TEST_F(Additions, DesktopNotificationsAreSwitchedFromTheViewMenuAndKeptForTheNextStart) {
    Start();
    EXPECT_FALSE(frame->IsCommandChecked(ID_DESKTOP_NOTIFICATIONS));
    frame->OnCommand(ID_DESKTOP_NOTIFICATIONS);
    EXPECT_TRUE(frame->IsCommandChecked(ID_DESKTOP_NOTIFICATIONS));
    EXPECT_NE(File().find("notify = on\n"), std::string::npos) << File();
    frame->OnClose();
    Start();
    EXPECT_TRUE(frame->IsCommandChecked(ID_DESKTOP_NOTIFICATIONS));
    frame->OnCommand(ID_DESKTOP_NOTIFICATIONS);
    EXPECT_NE(File().find("notify = off\n"), std::string::npos) << File();
    frame->OnClose();

    // --notify turns them on from that start, as the menu would.
    frame = std::make_unique<CMainFrame>(host, 768);
    frame->TurnOnNotifications();
    ASSERT_EQ(frame->OnCreate(dir.string()), 0);
    EXPECT_TRUE(frame->IsCommandChecked(ID_DESKTOP_NOTIFICATIONS));
    frame->OnClose();
    EXPECT_NE(File().find("notify = on\n"), std::string::npos) << File();
}

TEST_F(Additions, ABadFileIsReportedLineByLineAndAnUnreadableOneIsNeverReplaced) {
    { std::ofstream(dir / "additions.cfg") << "[panel 1]\nmax_hold = sometimes\nwaterfall = on\n"; }
    Start();
    const auto problems = host.FileProblems();
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("additions.cfg:2: max_hold = sometimes is not on or off; off is used"),
              std::string::npos)
        << problems[0];
    EXPECT_EQ(P(0).waterfall, 1);
    frame->OnClose();
    EXPECT_NE(File().find("[panel 1]\nmax_hold = off\n"), std::string::npos) << File();

    frame.reset();
    fs::remove(dir / "additions.cfg");
    fs::create_directory(dir / "additions.cfg");  // not a file of ours
    Start();
    EXPECT_TRUE(frame->OnPanelKey(0, 'H', false));
    frame->OnClose();
    EXPECT_TRUE(fs::is_directory(dir / "additions.cfg"));
}

// "Save settings" writes the additions beside the settings file and "Load settings" brings them
// back into the live ones (and so into additions.cfg).
TEST_F(Additions, SaveSettingsCarriesThemAndLoadSettingsBringsThemBack) {
    Start();
    for (const int key : {'H', 'W'}) frame->OnPanelKey(3, key, false);
    frame->OnCommand(ID_DESKTOP_NOTIFICATIONS);
    const ConsoleAdditions saved = frame->Additions();
    host.chosenFile = (dir / "backup").string();
    frame->OnCommand(ID_SAVE_SETTINGS);
    const fs::path companion = dir / "backup.cfg.additions";
    ASSERT_TRUE(fs::exists(dir / "backup.cfg"));
    ASSERT_TRUE(fs::exists(companion));
    EXPECT_EQ(fs::file_size(dir / "backup.cfg"), sizeof(SettingsBlock))
        << "the settings file stays as it was";
    EXPECT_EQ(fs::status(companion).permissions() & fs::perms::all, fs::perms(0600));

    // Another day: default settings, other additions.
    host.questionAnswer = Answer::Yes;
    frame->OnCommand(ID_DEFAULT_SETTINGS);
    for (const int key : {'H', 'W'}) frame->OnPanelKey(3, key, false);
    frame->OnPanelKey(5, 'L', false);
    frame->OnCommand(ID_DESKTOP_NOTIFICATIONS);
    ASSERT_NE(frame->Additions(), saved);
    host.ClearMessages();

    host.chosenFile = (dir / "backup.cfg").string();
    frame->OnCommand(ID_LOAD_SETTINGS);
    EXPECT_TRUE(host.Boxes().empty()) << host.Messages()[0];
    EXPECT_EQ(frame->Additions(), saved);
    EXPECT_TRUE(frame->IsCommandChecked(ID_DESKTOP_NOTIFICATIONS));
    EXPECT_EQ(host.waterfallRows[3], 64);  // the panels are made again with room for it
    EXPECT_NE(File().find("[panel 4]\nmax_hold = on\n"), std::string::npos) << File();
    EXPECT_EQ(File().find("[panel 6]"), std::string::npos) << File();

    // The question covers the pair: a companion alone is asked about too, and No keeps it.
    fs::remove(dir / "backup.cfg");
    const std::string before = Content(companion);
    frame->OnPanelKey(0, 'H', false);
    host.questionAnswer = Answer::No;
    frame->OnCommand(ID_SAVE_SETTINGS);
    EXPECT_EQ(host.Boxes().back().text, "Overwrite this file?");
    EXPECT_FALSE(fs::exists(dir / "backup.cfg"));
    EXPECT_EQ(Content(companion), before);

    // Additions that cannot be written beside the settings are said not to be saved.
    fs::remove(companion);
    fs::create_directory(companion);
    host.questionAnswer = Answer::Yes;
    frame->OnCommand(ID_SAVE_SETTINGS);
    EXPECT_TRUE(fs::exists(dir / "backup.cfg"));
    EXPECT_EQ(host.Boxes().back().caption, "Error!");
    EXPECT_TRUE(host.Boxes().back().text.starts_with("The display additions could not be saved: " +
                                                     companion.string()))
        << host.Boxes().back().text;
}

// A settings file saved without additions, or with a companion that is damaged or no file: the
// settings load whatever it holds, bad lines take their defaults with a word, and nothing of the
// live additions is lost to a companion that cannot be read.
TEST_F(Additions, LoadSettingsWithoutACompanionOrWithADamagedOne) {
    Start();
    frame->OnPanelKey(2, 'M', false);
    const ConsoleAdditions live = frame->Additions();
    SettingsBlock stored = frame->Settings();
    stored.moduleCount = 7;
    const fs::path settings = dir / "old.cfg", companion = dir / "old.cfg.additions";
    host.ClearMessages();
    ASSERT_TRUE(WriteSettingsFile(settings.string(), stored));
    host.chosenFile = settings.string();

    struct Case {
        const char* name;
        std::function<void()> make;    // the companion, if any
        std::vector<std::string> box;  // none: no box
        std::function<void(const ConsoleAdditions&)> expect;
    };
    const Case cases[] = {
        {"no companion", [] {}, {}, [&](const ConsoleAdditions& a) { EXPECT_EQ(a, live); }},
        {"a folder",
         [&] { fs::create_directory(companion); },
         {companion.string() +
          " cannot be read (not a regular file); the display additions stay as they were"},
         [&](const ConsoleAdditions& a) { EXPECT_EQ(a, live); }},
        {"bad lines",
         [&] {
             std::ofstream(companion) << "notify = loud\n[panel 1]\nmax_hold = sometimes\nwaterfall = on\n"
                                      << std::string("\0\xff\x01", 3) << "\n";
         },
         {companion.string() + ":1: notify = loud is not on or off; off is used\n" + companion.string() +
          ":3: max_hold = sometimes is not on or off; off is used\n" + companion.string() + ":5: \"" +
          std::string("\0\xff\x01", 3) + "\" is no key = value line; ignored"},
         [](const ConsoleAdditions& a) {
             EXPECT_EQ(a.notify, 0);
             EXPECT_EQ(a.panel[0].maxHold, 0);
             EXPECT_EQ(a.panel[0].waterfall, 1);
             EXPECT_EQ(a.panel[2], PanelAdditions{});  // what the companion holds, not a mix
         }},
        {"many bad lines",
         [&] {
             std::ofstream out(companion);
             out << "[panel 1]\n";
             for (int i = 0; i < 25; ++i) out << "waterfall_history = " << i + 300 << "\n";
         },
         {},  // checked below: the first ten and the count of the rest
         [](const ConsoleAdditions& a) { EXPECT_EQ(a.panel[0].waterfallHistory, 64); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(companion);
        c.make();
        frame->Settings().moduleCount = 3;
        ASSERT_NO_FATAL_FAILURE(frame->OnCommand(ID_LOAD_SETTINGS));
        EXPECT_EQ(frame->Settings().moduleCount, 7);
        std::vector<std::string> boxes = host.Messages();
        if (std::string_view(c.name) == "many bad lines") {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(std::count(boxes[0].begin(), boxes[0].end(), '\n'), 10) << boxes[0];
            EXPECT_TRUE(boxes[0].ends_with("\n... and 15 more")) << boxes[0];
            boxes.clear();
        }
        EXPECT_EQ(boxes, c.box);
        c.expect(frame->Additions());
        // Whatever the companion held, the live additions are what additions.cfg keeps.
        ConsoleAdditions kept;
        ReadAdditions((dir / "additions.cfg").string(), kept, nullptr);
        EXPECT_EQ(kept, frame->Additions());
        host.ClearMessages();
    }
}

TEST_F(Additions, TheTraceIsExportedAsCsvWhereTheOperatorChooses) {
    Start();
    const std::string path = (dir / "trace.csv").string();
    host.chosenFile = path;
    frame->OnPanelKey(2, 'C', false);  // no pass yet: nothing to export
    EXPECT_EQ(host.Messages().back(), "The panel has shown no spectrum yet.");
    EXPECT_FALSE(fs::exists(path));

    auto& s = frame->Settings();
    SharedSettings(s).moduleEnabled(2).store(1);
    frame->Panel(2)->WithReport([](ReportValues& v) {
        v.goodReports = 5;
        std::memset(v.spectrum, 40, SpectrumPoints);
    });
    NullCanvas canvas(560, 290);
    for (int i = 0; i < 10; ++i) frame->PaintPanel(2, canvas);
    frame->OnPanelKey(2, 'C', false);
    ASSERT_TRUE(host.exportAsked);
    EXPECT_EQ(host.exportAsked->second, HostPort::ExportKind::TraceCsv);
    EXPECT_EQ(host.chooserFolder, dir.string());
    std::ifstream in(path);
    std::string header;
    std::getline(in, header);
    EXPECT_EQ(header, "frequency_MHz,level_dB,main_template_dB,dynamic_template_dB");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_GT(st.st_size, 500 * 20);

    // A picture needs a window: the quiet host has none, and says so.
    host.ClearMessages();
    frame->OnPanelKey(2, 'S', false);
    ASSERT_EQ(host.Messages().size(), 1u);
    EXPECT_EQ(host.Messages()[0], "The picture could not be saved: there is no window");
}

}  // namespace
}  // namespace kestal

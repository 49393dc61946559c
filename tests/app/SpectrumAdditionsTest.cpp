// The spectrum display's additions as the frame carries them out: commands from the menu and the
// keyboard, additions.cfg read at the start and written at each change, and the exports.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/CMainFrame.h"
#include "app/TestHost.h"
#include "monitor/CDlgKestal.h"
#include "monitor/NullCanvas.h"
#include "monitor/PanelMenu.h"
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

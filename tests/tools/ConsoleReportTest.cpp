// kestal-log's report is the one a log window's "Save to file" writes, byte for byte, for the same
// filter and settings.
#include <fstream>
#include <sstream>

#include "LogToolFixture.h"
#include "app/LogWindow.h"
#include "app/QuietHost.h"

namespace kestal::testing {
namespace {

// Builds the HTML report twice per case, once by driving a LogWindow and once by running the
// tool's engine on parsed arguments, and compares the two files as bytes. Both sides read the same
// settings file and the same fixture log, so a difference comes from the filter or the writing.
// ReportHost answers the window's question for a file name with the path set for the case.
class ReportHost : public QuietHost {
  public:
    std::optional<std::string> ChooseReportFile() override { return path; }
    std::string path;
};

std::string ReadText(const std::string& path) {
    // Binary mode keeps the line ends as written. A file that cannot be opened reads as an empty
    // string.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST_F(LogToolTest, TheReportIsTheConsolesByteForByte) {
    settings.logReportAdditionalInfo = 1;
    settings.alarmOnIdentified = settings.autoDetect = settings.excludeRangesOn = 1;
    settings.excludedRange[1] = {1, 900, 960};
    settings.logSortColumn = 8;
    settings.logSortDescending = 1;
    std::strcpy(settings.moduleName[1], "<script>alert(1)</script>");
    // Written after the last change to settings: both sides read this file, not the fixture's
    // block.
    const std::string settingsPath = SettingsPath();

    const struct {
        const char* what;
        std::vector<std::string> args;
        std::function<void(LogWindow&)> controls;  // the same filter, set in the window
    } cases[] = {
        {"full list", {}, [](LogWindow& w) { w.OnUseConditions(false); }},
        {"conditions",
         {"--from", "@1699999500", "--to", "@1700000000", "--min-length", "30 s", "--modules", "1-3,9"},
         [this](LogWindow& w) {
             // now is 1700000000, so now - 500 is the 1699999500 given to --from.
             w.OnPickersChanged(now - 500, now);
             w.OnToOn(true);
             w.OnMinDurationOn(true);
             w.OnMinLengthText("30 s");
             w.OnModuleListText("1-3,9");
             w.OnSelectedModules(true);
         }},
        {"no event", {"--from", "@1700000000"}, [this](LogWindow& w) { w.OnPickersChanged(now, now); }},
    };
    for (const auto& c : cases) {
        SettingsBlock consoleSettings{};
        ASSERT_TRUE(ReadSettingsFile(settingsPath, consoleSettings));
        EventLog log(consoleSettings, [this] { return now; });
        log.SetPath(LogPath());
        ReportHost host;
        host.path = dir.File(std::string("console-") + std::to_string(&c - cases) + ".html");
        LogWindow window(0, {consoleSettings, log, host, {}});
        window.Create(now);
        window.OnMinDurationOn(false);  // the first open's filter: only what the case sets
        c.controls(window);
        // The window fills its list in steps, so the refill has to run out before the report is
        // saved.
        window.OnTimer2();
        while (window.Busy()) window.ContinueRefill();
        window.OnSaveToFile();
        while (window.Busy()) window.ContinueRefill();
        const std::string console = ReadText(host.path);
        // Two files that were never written would both read as empty and compare equal, so the
        // console's must hold a whole page first.
        ASSERT_NE(console.find("</HTML>"), std::string::npos) << c.what;

        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--settings", settingsPath, "--html", dir.File("tool.html")});
        const auto parsed = logtool::ParseOptions(args);
        ASSERT_EQ(parsed.error, "") << c.what;
        ASSERT_EQ(Run(parsed.options), logtool::Done) << c.what << err.str();
        EXPECT_EQ(ReadText(dir.File("tool.html")), console) << c.what;
    }
}

}  // namespace
}  // namespace kestal::testing

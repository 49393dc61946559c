// A report with hostile module names and a hostile typed text, loaded in headless Chromium: no
// script runs, no element is injected, and the names show as text.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "log/LogFixture.h"
#include "log/LogReport.h"

namespace kestal::testing {
namespace {

// The serialised document after Chromium loaded the page and ran whatever it would run.
std::string DumpDom(const std::string& page, const std::string& profile) {
    // An alert that ran would hold the headless browser for good: the time limit ends it.
    std::string command =
        "timeout 60 chromium --headless --disable-gpu --no-first-run --disable-background-networking "
        "--disable-component-update --disable-sync --user-data-dir='" +
        profile + "' ";
    if (::geteuid() == 0) command += "--no-sandbox ";  // Chromium refuses root without it
    command += "--dump-dom 'file://" + page + "' 2>/dev/null";
    std::string dom;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        std::array<char, 4096> buffer;
        for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;)
            dom.append(buffer.data(), n);
        ::pclose(pipe);
    }
    return dom;
}

TEST(ReportInBrowser, HostileNamesRunNoScriptAndShowAsText) {
    if (std::system("command -v chromium >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "chromium is not installed (scripts/setup-debian.sh installs it)";
    TempDir dir;
    SettingsBlock s{};
    s.moduleCount = 2;
    s.logReportAdditionalInfo = 1;
    std::strcpy(s.moduleName[0], "<script>alert(1)</script>");
    std::strcpy(s.moduleName[1], "\"onmouseover=\xC7");
    EventRecord records[2] = {MakeRecord(0, 1'700'000'000), MakeRecord(1, 1'700'000'100)};
    const std::string typed = "<img src=x onerror=\"document.title='ran'\">";
    const std::string page = dir.File("hostile.html");
    std::ofstream(page, std::ios::binary) << LogReportText({s, "_", "_", typed, records});

    const std::string dom = DumpDom(page, dir.File("profile"));
    ASSERT_NE(dom.find("<title>RM 417 protocol</title>"), std::string::npos) << "no page loaded:\n" << dom;
    EXPECT_EQ(dom.find("<script"), std::string::npos);
    EXPECT_EQ(dom.find("<img"), std::string::npos);
    EXPECT_EQ(dom.find("onmouseover=\""), std::string::npos);
    // The names are the cells' text, as the operator typed them.
    EXPECT_NE(dom.find("<td>1 &lt;script&gt;alert(1)&lt;/script&gt;</td>"), std::string::npos) << dom;
    EXPECT_NE(dom.find("<td>2 \"onmouseover=\xD0\x97</td>"), std::string::npos) << dom;
    EXPECT_NE(dom.find("&lt;img src=x onerror=\"document.title='ran'\"&gt; sec"), std::string::npos) << dom;
}

}  // namespace
}  // namespace kestal::testing

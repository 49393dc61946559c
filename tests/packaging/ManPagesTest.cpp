// Every option that a program's --help shows is described in its manual page.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>

#include "LogToolOptions.h"
#include "app/CommandLine.h"
#include "tool/Options.h"

namespace kestal {
namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), {}};
}

bool IsNameChar(char c) {
    return std::islower(static_cast<unsigned char>(c)) || c == '-';
}

// The options a help text lists, each at the start of its own indented line: "  --link LINK ...".
std::set<std::string> ShownOptions(const std::string& help) {
    std::set<std::string> shown;
    std::istringstream lines(help);
    for (std::string line; std::getline(lines, line);) {
        const auto start = line.find_first_not_of(' ');
        if (start == 0 || start == std::string::npos || line.compare(start, 2, "--") != 0) continue;
        auto end = start + 2;
        while (end < line.size() && IsNameChar(line[end])) ++end;
        shown.insert(line.substr(start + 2, end - start - 2));
    }
    return shown;
}

// The options a manual page describes: those named in the tag line of a ".TP" paragraph, where
// roff writes each dash as "\-".
std::set<std::string> DescribedOptions(const std::string& page) {
    std::set<std::string> described;
    std::istringstream lines(page);
    bool tag = false;
    for (std::string line; std::getline(lines, line);) {
        if (tag) {
            for (auto at = line.find("\\-\\-"); at != std::string::npos; at = line.find("\\-\\-", at + 1)) {
                std::string name;
                for (auto i = at + 4; i < line.size();) {
                    if (line.compare(i, 2, "\\-") == 0) {
                        name += '-';
                        i += 2;
                    } else if (std::islower(static_cast<unsigned char>(line[i]))) {
                        name += line[i++];
                    } else {
                        break;
                    }
                }
                described.insert(name);
            }
        }
        tag = line == ".TP";
    }
    return described;
}

TEST(ManPages, DescribeEveryOptionOfTheHelp) {
    const struct {
        std::string help;
        std::string page;
    } programs[] = {
        {UsageText("kestal"), KESTAL_MAN_DIR "/kestal.1"},
        {sim::UsageText(), KESTAL_MAN_DIR "/kestal-sim.1"},
        {logtool::UsageText(), KESTAL_MAN_DIR "/kestal-log.1"},
    };
    for (const auto& program : programs) {
        const std::string page = ReadFile(program.page);
        ASSERT_FALSE(page.empty()) << program.page;
        const auto described = DescribedOptions(page);
        const auto shown = ShownOptions(program.help);
        ASSERT_GE(shown.size(), 3u) << program.help;
        for (const std::string& option : shown)
            EXPECT_TRUE(described.count(option)) << program.page << " lacks --" << option;
    }
}

}  // namespace
}  // namespace kestal

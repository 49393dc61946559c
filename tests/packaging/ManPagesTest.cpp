// Every option that a program's --help shows is described in its manual page.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>

#include "app/CommandLine.h"
#include "tool/Options.h"

namespace kestal {
namespace {

// The first group of every match.
std::set<std::string> Matches(const std::string& text, const std::regex& pattern) {
    std::set<std::string> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator();
         ++it)
        found.insert((*it)[1]);
    return found;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(ManPages, DescribeEveryOptionOfTheHelp) {
    const struct {
        std::string help;
        std::string page;
    } programs[] = {
        {UsageText("kestal"), KESTAL_MAN_DIR "/kestal.1"},
        {sim::UsageText(), KESTAL_MAN_DIR "/kestal-sim.1"},
    };
    for (const auto& program : programs) {
        const std::string page = ReadFile(program.page);
        ASSERT_FALSE(page.empty()) << program.page;
        // In roff a dash is "\-"; an option is described in the tag line of a ".TP" paragraph.
        std::string tags;
        for (const auto& tag : Matches(page, std::regex(R"(\.TP\n([^\n]*))"))) tags += tag + "\n";
        const auto described = Matches(tags, std::regex(R"(\\-\\-([a-z](?:[a-z]|\\-)*))"));
        const auto shown = Matches(program.help, std::regex(R"(\n\s+--([a-z][a-z-]*))"));
        ASSERT_FALSE(shown.empty());
        for (const std::string& option : shown) {
            std::string roff;
            for (char c : option) roff += c == '-' ? std::string("\\-") : std::string(1, c);
            EXPECT_TRUE(described.count(roff)) << program.page << " lacks --" << option;
        }
    }
}

}  // namespace
}  // namespace kestal

// The console's arguments: --modules N for the headless console, refused outside 1..32.
#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/CommandLine.h"

namespace kestal {
namespace {

CommandLine Parse(std::vector<std::string> args) {
    args.insert(args.begin(), "kestal");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    return ParseCommandLine(static_cast<int>(argv.size()), argv.data());
}

TEST(CommandLine, ModulesFromOneToThirtyTwoWithTheHeadlessConsole) {
    struct Case {
        std::vector<std::string> args;
        int modules;
    };
    const Case cases[] = {
        {{"--headless", "--modules", "1"}, 1},
        {{"--headless", "--modules", "32"}, 32},
        {{"--modules=5", "--headless"}, 5},
        {{"--headless"}, 0},
    };
    for (const Case& c : cases) {
        const CommandLine cl = Parse(c.args);
        EXPECT_EQ(cl.error, "") << c.args.back();
        EXPECT_EQ(cl.modules, c.modules) << c.args.back();
    }
}

TEST(CommandLine, ModulesOutsideTheRangeOrWithoutTheHeadlessConsoleAreRefused) {
    const std::string range = "option '--modules' takes a number of modules from 1 to 32";
    const std::vector<std::string> bad[] = {
        {"--headless", "--modules", "0"},  {"--headless", "--modules", "33"},
        {"--headless", "--modules", "-4"}, {"--headless", "--modules", "5x"},
        {"--headless", "--modules", ""},   {"--headless", "--modules"},
        {"--headless", "--modules=99"},    {"--headless", "--modules", "1-40"},
    };
    for (const auto& args : bad) EXPECT_EQ(Parse(args).error, range) << args.back();
    EXPECT_NE(Parse({"--modules", "4"}).error.find("--headless"), std::string::npos);
    EXPECT_NE(UsageText("kestal").find("--modules N"), std::string::npos);
}

// A wrong command line gets the reason and where to read more, under the program's name
// rather than the path it was started by; --help and --version need no path either.
TEST(CommandLine, AWrongCommandLineIsToldInOneLineUnderTheProgramsName) {
    std::ostringstream err, out;
    auto* const oldErr = std::cerr.rdbuf(err.rdbuf());
    auto* const oldOut = std::cout.rdbuf(out.rdbuf());
    const auto wrong = AnswerCommandLine(Parse({"--frobnicate"}), "/usr/bin/kestal");
    const auto help = AnswerCommandLine(Parse({"--help"}), "./build/bin/kestal");
    std::cerr.rdbuf(oldErr);
    std::cout.rdbuf(oldOut);
    EXPECT_EQ(wrong, 2);
    EXPECT_EQ(err.str(),
              "kestal: unknown argument '--frobnicate'\nTry 'kestal --help' for more information.\n");
    EXPECT_EQ(help, 0);
    EXPECT_EQ(out.str(), UsageText("kestal"));
    EXPECT_EQ(ProgramName("kestal-headless"), "kestal-headless");
}

}  // namespace
}  // namespace kestal

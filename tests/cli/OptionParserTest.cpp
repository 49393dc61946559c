// The three programs read their command lines with one parser: the forms it takes, the problems
// it tells in one wording, the numbers it reads, and the answer to a wrong command line.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "cli/OptionParser.h"
#include "cli/ProgramText.h"

namespace kestal::cli {
namespace {

// Checks the command-line code with tables of inputs and expected results. For the parser, one
// helper binds a fixed set of options to local variables, parses a list of words and renders every
// value, or the error, as a single line, so a case is just words and the line they should give. An
// empty result from Parse means success. The remaining tests cover reading a number within limits,
// and the texts a program prints about itself and about a wrong command line.
std::string Join(const std::vector<std::string>& words) {
    std::string out;
    for (const auto& w : words) out += (out.empty() ? "" : ",") + w;
    return out;
}

// A command line of every kind of option, read and shown as one line to compare.
std::string Read(const std::vector<std::string>& args, bool takesOperands = true) {
    bool flag = false, help = false;
    // A default that is not empty lets the line tell an option given as "" from one not given at
    // all.
    std::string text = "unset";
    std::optional<std::string> maybe;
    std::vector<std::string> each, operands;
    // The parser writes through to the variables above, which is why they are declared before it
    // and read only after Parse.
    OptionParser parser;
    parser.Flag("--flag", flag);
    parser.Flag("--help,-h", help);
    parser.Text("--text", text);
    parser.Text("--maybe", maybe, "option '--maybe' takes a maybe");
    parser.Texts("--each", each);
    // Without this, a word that is no option is an error instead of an operand.
    if (takesOperands) parser.Operands(operands);
    const std::string error = parser.Parse(args);
    // On an error the values are not shown, so the cases say nothing about what was stored before
    // the parser stopped.
    if (!error.empty()) return "error: " + error;
    return "flag=" + std::to_string(flag) + " help=" + std::to_string(help) + " text=" + text +
           " maybe=" + maybe.value_or("none") + " each=" + Join(each) + " operands=" + Join(operands);
}

// A joined value is split at the first = only, so --text=a=b gives a=b. A repeated Text keeps the
// last value while Texts collects them all. Operands may stand between options, a lone - is one of
// them, and after -- everything is.
TEST(OptionParser, TakesEveryFormOfAnOption) {
    const struct {
        std::vector<std::string> args;
        const char* read;
    } cases[] = {
        {{}, "flag=0 help=0 text=unset maybe=none each= operands="},
        {{"--text", "a", "--flag"}, "flag=1 help=0 text=a maybe=none each= operands="},
        {{"--text=a=b"}, "flag=0 help=0 text=a=b maybe=none each= operands="},
        {{"--text", ""}, "flag=0 help=0 text= maybe=none each= operands="},
        // A value is the next word whatever it looks like, as the hand-made parsers took it.
        {{"--text", "--flag"}, "flag=0 help=0 text=--flag maybe=none each= operands="},
        {{"--text", "-4"}, "flag=0 help=0 text=-4 maybe=none each= operands="},
        {{"--text", "a", "--text", "b"}, "flag=0 help=0 text=b maybe=none each= operands="},
        {{"--each", "a", "x", "--each=b", "y"}, "flag=0 help=0 text=unset maybe=none each=a,b operands=x,y"},
        {{"-h", "--flag", "--flag"}, "flag=1 help=1 text=unset maybe=none each= operands="},
        {{"--maybe", "m", "-"}, "flag=0 help=0 text=unset maybe=m each= operands=-"},
        {{"--", "--flag", "-x"}, "flag=0 help=0 text=unset maybe=none each= operands=--flag,-x"},
    };
    // The joined words name the failing row, since all rows share this one line.
    for (const auto& c : cases) EXPECT_EQ(Read(c.args), c.read) << Join(c.args);
}

// --text= is refused although --text followed by an empty word is accepted above. A missing value
// gets the common wording unless the option brought its own, as --maybe did.
TEST(OptionParser, TellsWhatDoesNotFitInOneWording) {
    const struct {
        std::vector<std::string> args;
        const char* error;
    } cases[] = {
        {{"--frob"}, "unknown argument '--frob'"},
        {{"--text", "a", "--frob", "v"}, "unknown argument '--frob'"},
        {{"-x"}, "unknown argument '-x'"},
        {{"--tex", "a"}, "unknown argument '--tex'"},  // no abbreviations
        {{"--TEXT", "a"}, "unknown argument '--TEXT'"},
        {{"--text"}, "option '--text' needs an argument"},
        {{"--flag", "--text"}, "option '--text' needs an argument"},
        {{"--text="}, "option '--text' needs an argument"},
        {{"--each"}, "option '--each' needs an argument"},
        {{"--maybe"}, "option '--maybe' takes a maybe"},
        {{"--flag=1"}, "option '--flag' takes no argument"},
        {{"--flag=no"}, "option '--flag' takes no argument"},
    };
    for (const auto& c : cases) EXPECT_EQ(Read(c.args), std::string("error: ") + c.error) << Join(c.args);
    EXPECT_EQ(Read({"stray"}, false), "error: unknown argument 'stray'");
    // The -- only turns -x into an operand, and this parser takes none, so it is still refused.
    EXPECT_EQ(Read({"--", "-x"}, false), "error: unknown argument '-x'");
}

// Both limits belong to the range: 1 and 32 are read, 0 and 33 are not. The twenty-digit number
// exceeds what a long long holds and must give nothing rather than a wrapped value.
TEST(WholeNumber, DigitsOnlyWithinTheRange) {
    const struct {
        const char* text;
        std::optional<long long> n;
    } cases[] = {
        {"1", 1},
        {"32", 32},
        {"010", 10},  // decimal, not octal
        {"0", std::nullopt},
        {"33", std::nullopt},
        {"1-40", std::nullopt},
        {"-4", std::nullopt},
        {"+4", std::nullopt},
        {"0x10", std::nullopt},
        {" 4", std::nullopt},
        {"4 ", std::nullopt},
        {"", std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(WholeNumber(c.text, 1, 32), c.n) << c.text;
    // Zero failed above only because of the lower limit; here it is a value, distinct from no
    // number.
    EXPECT_EQ(WholeNumber("0", 0, 32), 0);
}

TEST(ProgramText, TheNameWithoutItsPathAndAWrongCommandLineInOneLine) {
    EXPECT_EQ(ProgramName("/usr/bin/kestal-log", "x"), "kestal-log");
    EXPECT_EQ(ProgramName("./build/bin/kestal", "x"), "kestal");
    EXPECT_EQ(ProgramName("kestal-headless", "x"), "kestal-headless");
    EXPECT_EQ(ProgramName("", "kestal"), "kestal");
    EXPECT_EQ(ProgramName(nullptr, "kestal"), "kestal");
    // Nothing follows the last slash, so the fallback is used, as for an empty or null name.
    EXPECT_EQ(ProgramName("odd/", "kestal"), "kestal");
    // A word from the command line cannot drive the terminal nor add a line.
    EXPECT_EQ(UsageErrorText("kestal-sim", "unknown argument '\x1b[2J\nx'"),
              "kestal-sim: unknown argument '\\e[2J\\nx'\nTry 'kestal-sim --help' for more information.\n");
    EXPECT_EQ(VersionText("kestal-sim", "2.5.1"), "kestal-sim 2.5.1\n");
}

}  // namespace
}  // namespace kestal::cli

/*
 * Checks how a scenario text becomes a header and a timeline of events, and how faulty input is
 * refused. ParseScenario works on text, LoadScenario on a path, and both return a result whose ok
 * has to be tested before its scenario is used. The tests go through good input, bad lines with
 * the start of their messages, files that must not be read, and the built-in demo.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "sim/Scenario.h"

namespace kestal::sim {
namespace {

TEST(Scenario, ReadsHeaderAndTimelineInTimeOrder) {
    const auto r = ParseScenario(
        "# a comment line\n"
        "modules 4          # present\n"
        "cycle-ms 30\n"
        "\n"
        "adapt-s 2\n"
        "at 5 fault stall 1.5\n"
        "at 1.25 dc 3 +12\n"
        "at 2 signal 1 433.9 width 3 level 170\n"
        "at 2 ident 0 wlan\n");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.scenario.modules, 4);
    EXPECT_EQ(r.scenario.cycleMs, 30);
    EXPECT_EQ(r.scenario.adaptS, 2);
    const auto& e = r.scenario.events;
    // The lines stand at 5, 1.25, 2 and 2 seconds and come out as 1.25, 2, 2, 5. Times are stored
    // in milliseconds, and so is the stall's length: 1.5 becomes 1500.
    ASSERT_EQ(e.size(), 4u);
    EXPECT_EQ(e[0].kind, EventKind::RaiseDc);
    EXPECT_EQ(e[0].at, 1250);
    EXPECT_EQ(e[0].module, 3);
    EXPECT_EQ(e[0].value, 12);
    EXPECT_EQ(e[1].kind, EventKind::SignalOn);  // same time: file order
    EXPECT_DOUBLE_EQ(e[1].mhz, 433.9);
    EXPECT_EQ(e[1].width, 3);
    EXPECT_EQ(e[1].level, 170);
    EXPECT_EQ(e[2].kind, EventKind::SetIdent);
    EXPECT_EQ(e[2].ident, Ident::Wlan);
    EXPECT_EQ(e[3].kind, EventKind::Stall);
    EXPECT_EQ(e[3].length, 1500);
}

// Empty text is a valid scenario without events, not an error.
TEST(Scenario, DefaultsWithoutHeader) {
    const auto r = ParseScenario("");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.scenario.modules, 2);
    EXPECT_EQ(r.scenario.cycleMs, 500);
    EXPECT_EQ(r.scenario.adaptS, 20);
}

TEST(Scenario, EveryCommandParses) {
    const auto r = ParseScenario(
        "at 0 dc 0 +0\nat 0 ac 1 +8\nat 0 ident 2 none\nat 0 ident 2 gsm\nat 0 ident 2 dect\nat 0 ident 2 "
        "bt\n"
        "at 0 signal 0 off\nat 0 lost 31\nat 0 back 31\nat 0 battery 1 200\nat 0 mains 1\n"
        "at 0 fault disconnect 3\nat 0 fault short\nat 0 fault garbage 7\nat 0 fault noterm\n");
    ASSERT_TRUE(r.ok) << r.error;
    // One event per line. A line that was skipped without an error would show up only in this
    // count.
    EXPECT_EQ(r.scenario.events.size(), 15u);
}

struct BadLine {
    const char* text;
    // Only the beginning of the message, so a case can fix just the line number or the reason as
    // well.
    const char* error;
};

void PrintTo(const BadLine& b, std::ostream* os) {
    *os << '"' << b.text << '"';
}

class ScenarioErrors : public ::testing::TestWithParam<BadLine> {};

TEST_P(ScenarioErrors, NameTheLine) {
    const auto r = ParseScenario(GetParam().text);
    EXPECT_FALSE(r.ok);
    // rfind from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(r.error.rfind(GetParam().error, 0), 0u) << r.error;
}

INSTANTIATE_TEST_SUITE_P(
    Scenario, ScenarioErrors,
    ::testing::Values(BadLine{"modules 33\n", "line 1:"}, BadLine{"modules\n", "line 1:"},
                      BadLine{"# ok\n\nmodules 2 3\n", "line 3:"}, BadLine{"cycle-ms 0\n", "line 1:"},
                      BadLine{"adapt-s -1\n", "line 1:"}, BadLine{"speed 3\n", "line 1: unknown line"},
                      BadLine{"at x dc 0 +1\n", "line 1:"}, BadLine{"at 1\n", "line 1:"},
                      BadLine{"modules 2\nat 1 dc 32 +1\n", "line 2:"}, BadLine{"at 1 dc 0 -4\n", "line 1:"},
                      BadLine{"at 1 dc 0 +256\n", "line 1:"}, BadLine{"at 1 ident 0 lte\n", "line 1:"},
                      BadLine{"at 1 signal 0 50 width 3 level 9\n", "line 1:"},
                      BadLine{"at 1 signal 0 433 width 3\n", "line 1:"},
                      BadLine{"at 1 signal 0 433 wide 3 level 9\n", "line 1:"},
                      BadLine{"at 1 battery 0 255\n", "line 1:"},
                      BadLine{"at 1 fault melt\n", "line 1: unknown fault"},
                      BadLine{"at 1 fault garbage 0\n", "line 1:"}, BadLine{"at 1 fault stall\n", "line 1:"},
                      BadLine{"at 1 fault short 2\n", "line 1:"},
                      BadLine{"at 1 jump 0\n", "line 1: unknown command"}, BadLine{"at 1 lost\n", "line 1:"},
                      BadLine{"at 1 dc 0 +1x\n", "line 1:"}));

// A scenario's words reach the operator's terminal in its messages: escaped, and cut.
TEST(Scenario, ErrorsShowTheLinesWordsEscapedAndCut) {
    // The word holds an escape and a bell character that a terminal would act on; the message must
    // show them as \e and \x07.
    const auto escaped = ParseScenario("\x1b]2;owned\x07 1\n");
    EXPECT_EQ(escaped.error, "line 1: unknown line '\\e]2;owned\\x07'");
    const auto longWord = ParseScenario("at 1 " + std::string(100000, 'x') + "\n");
    // The first 40 characters are kept and the full length is given, so a huge word cannot flood
    // the message.
    EXPECT_EQ(longWord.error, "line 1: unknown command '" + std::string(40, 'x') + "... (100000 bytes)'");
}

TEST(Scenario, MissingFileIsAnError) {
    const auto r = LoadScenario("/nonexistent/scenario.txt");
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.empty());
}

// An endless file, a FIFO without a writer, a folder or an oversized file: refused at once,
// nothing read into memory beyond the limit.
TEST(Scenario, OnlyARegularFileOfAtMostAMegabyteIsRead) {
    // The process id keeps test runs that happen at the same time out of each other's folder.
    const auto dir =
        std::filesystem::temp_directory_path() / ("kestal-scenario-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string fifo = (dir / "fifo").string(), big = (dir / "big.txt").string(),
                      fits = (dir / "fits.txt").string();
    // Opening a FIFO for reading normally blocks until a writer appears, so a loader that opened
    // it without care would hang this test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string comment = "# " + std::string(1000, 'c') + "\n";
    {
        // The inner block closes the stream, so the whole file is on disk before it is loaded.
        std::ofstream out(big);
        // The bound is inclusive, which writes one line more than fits into the limit. The lines
        // are all comments, so size is the only reason to refuse the file.
        for (std::int64_t n = 0; n <= MaxScenarioBytes / static_cast<std::int64_t>(comment.size()); ++n)
            out << comment;
        std::ofstream(fits) << "modules 3\n" << comment;
    }
    const struct {
        std::string path;
        const char* error;
    } refused[] = {{"/dev/zero", "not a regular file"},
                   {fifo, "not a regular file"},
                   {dir.string(), "not a regular file"},
                   {big, "larger than a scenario can be"}};
    for (const auto& c : refused) {
        const auto r = LoadScenario(c.path);
        EXPECT_FALSE(r.ok) << c.path;
        EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
    }
    const auto r = LoadScenario(fits);
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.scenario.modules, 3);
    // The checks above are EXPECT, which go on after a failure, so the folder is removed even
    // then.
    std::filesystem::remove_all(dir);
}

TEST(Scenario, DemoShowsItsStoryInTwoMinutes) {
    const auto r = ParseScenario(DemoScenarioText());
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.scenario.modules, 4);
    bool gsm = false, dect = false, signalOn = false, signalOff = false, lost = false, back = false;
    for (const auto& e : r.scenario.events) {
        // An event at exactly two minutes still counts. The flags only collect what occurs, in
        // whatever sequence.
        if (e.at > 120000) continue;
        gsm |= e.kind == EventKind::SetIdent && e.ident == Ident::Gsm;
        dect |= e.kind == EventKind::SetIdent && e.ident == Ident::Dect;
        signalOn |= e.kind == EventKind::SignalOn;
        signalOff |= e.kind == EventKind::SignalOff;
        lost |= e.kind == EventKind::Lost;
        back |= e.kind == EventKind::Back;
    }
    EXPECT_TRUE(gsm && dect && signalOn && signalOff && lost && back);
}

}  // namespace
}  // namespace kestal::sim

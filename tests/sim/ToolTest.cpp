#include <gtest/gtest.h>

#include "tool/Options.h"
#include "tool/TraceFile.h"

namespace kestal::sim {
namespace {

TEST(SimOptions, ReadsEveryOption) {
    const auto r = ParseOptions({"--scenario", "s.txt", "--modules", "5", "--cycle-ms", "40", "--duration",
                                 "2.5", "--trace", "t.log", "--pty", "--pty-link", "/tmp/link"});
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.options.scenarioFile, "s.txt");
    EXPECT_EQ(r.options.modules, 5);
    EXPECT_EQ(r.options.cycleMs, 40);
    EXPECT_DOUBLE_EQ(*r.options.durationS, 2.5);
    EXPECT_EQ(r.options.traceFile, "t.log");
    EXPECT_TRUE(r.options.pty);
    EXPECT_EQ(r.options.ptyLink, "/tmp/link");
    EXPECT_TRUE(ParseOptions({"--unix", "/tmp/s"}).ok);
    EXPECT_TRUE(ParseOptions({"--help"}).options.help);
    const auto version = ParseOptions({"--version"});
    EXPECT_TRUE(version.ok && version.options.version);
    EXPECT_EQ(VersionText().rfind("kestal-sim ", 0), 0u);
    EXPECT_TRUE(ParseOptions({"--pty", "--modules", "0"}).ok);  // a station with no module answering
}

TEST(SimOptions, RefusesWhatDoesNotFit) {
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {},
             {"--pty", "--unix", "/tmp/s"},
             {"--unix", "/tmp/s", "--pty-link", "/tmp/l"},
             {"--pty", "--modules", "33"},
             {"--pty", "--modules", "1-40"},
             {"--pty", "--modules"},
             {"--pty", "--cycle-ms", "0"},
             {"--pty", "--duration", "-1"},
             {"--pty", "--frobnicate"},
         }) {
        EXPECT_FALSE(ParseOptions(args).ok) << (args.empty() ? "" : args.back());
    }
}

TEST(SimTrace, LineIsMillisecondsDirectionAndHexCutTo16Bytes) {
    const std::uint8_t frame[13] = {2, 0x82, 0, 0, 0x80, 0, 0x24, 0, 0, 0, 0, 0, 0xA6};
    EXPECT_EQ(TraceLine(1500, '>', frame), "1500 > 02 82 00 00 80 00 24 00 00 00 00 00 A6");
    std::vector<std::uint8_t> block(530, 0xAB);
    EXPECT_EQ(TraceLine(7, '<', block), "7 < AB AB AB AB AB AB AB AB AB AB AB AB AB AB AB AB");
    const std::uint8_t lead = 3;
    EXPECT_EQ(TraceLine(0, '<', {&lead, 1}), "0 < 03");
}

}  // namespace
}  // namespace kestal::sim

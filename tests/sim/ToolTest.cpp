#include <gtest/gtest.h>

#include "tool/LineRate.h"
#include "tool/Options.h"
#include "tool/TraceFile.h"

namespace kestal::sim {
namespace {

TEST(SimOptions, ReadsEveryOption) {
    const auto r =
        ParseOptions({"--scenario", "s.txt", "--modules", "5", "--cycle-ms", "40", "--duration", "2.5",
                      "--trace", "t.log", "--pty", "--pty-link", "/tmp/link", "--baud", "9600"});
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.options.scenarioFile, "s.txt");
    EXPECT_EQ(r.options.modules, 5);
    EXPECT_EQ(r.options.cycleMs, 40);
    EXPECT_DOUBLE_EQ(*r.options.durationS, 2.5);
    EXPECT_EQ(r.options.traceFile, "t.log");
    EXPECT_TRUE(r.options.pty);
    EXPECT_EQ(r.options.ptyLink, "/tmp/link");
    EXPECT_EQ(r.options.baud, 9600);
    EXPECT_FALSE(ParseOptions({"--pty"}).options.baud);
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
             {"--pty", "--baud", "0"},
             {"--pty", "--baud", "96OO"},
             {"--pty", "--baud"},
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

// What crossed the line by each moment, the port taking all of it each time.
TEST(SimLineRate, BytesCrossAtTheRateAndAnIdleLineBanksNothing) {
    LineRate line(9600);  // 960 bytes a second: 25 bytes in 26.04 ms
    std::size_t waiting = 1591;
    auto look = [&](Millis now) {
        const std::size_t n = line.Crossed(waiting, now);
        line.Sent(n);
        waiting -= n;
        return n;
    };
    EXPECT_EQ(look(1000), 0u);  // the answer begins to cross
    EXPECT_EQ(look(1001), 0u);
    EXPECT_EQ(line.NextByteAt(), 1002);
    EXPECT_EQ(look(1002), 1u);    // 1.04 ms a byte
    EXPECT_EQ(look(2000), 959u);  // 960 in the first second
    EXPECT_EQ(look(2657), 630u);  // 1590 after 1657 ms: the last byte needs 1657.3 ms
    EXPECT_EQ(look(2658), 1u);
    EXPECT_EQ(waiting, 0u);
    EXPECT_EQ(look(5000), 0u);  // idle from here on
    waiting = 10;
    EXPECT_EQ(look(5000), 0u);  // an idle second does not let the next answer out at once
    EXPECT_EQ(look(5005), 4u);
    EXPECT_EQ(look(5011), 6u);

    LineRate none(0);
    EXPECT_EQ(none.Crossed(17491, 0), 17491u);
}

TEST(SimLineRate, BytesThePortDidNotTakeLeaveAtOnceWhenItDoes) {
    LineRate line(9600);
    EXPECT_EQ(line.Crossed(100, 0), 0u);
    EXPECT_EQ(line.Crossed(100, 50), 48u);  // crossed, but the console's side is full
    line.Sent(10);
    EXPECT_EQ(line.Crossed(90, 50), 38u);  // they wait in the chip, not on the line
}

}  // namespace
}  // namespace kestal::sim

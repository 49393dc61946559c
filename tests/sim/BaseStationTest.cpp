/*
 * Drives the simulated base station over its wire format: the tests start it from a scenario text,
 * hand it 13-byte orders and check the bytes that come back as a lead byte, one block per
 * answering module and an end block. Time is the variable now, moved by hand or by one cycle in
 * Exchange, so delays and timeline events fall at known moments. The scenario's clock starts at
 * the first order, so several tests exchange one order before they look at an event's effect.
 * Start has to come before the first order, and another Start begins with a fresh station.
 */
#include <algorithm>

#include "sim/RadioModel.h"
#include "sim/StationFixture.h"

namespace kestal::test {
namespace {

using sim::BlockSize;
namespace at = sim::at;

TEST_F(StationTest, AnswersAfterTheDelayWithLeadBlocksAndEndBlock) {
    Start("modules 3\ncycle-ms 40\n");
    Send(InitialOrder(2));
    // 39 ms is the last step inside the 40 ms delay, so this check and the one after the next
    // millisecond pin down the exact moment of the answer.
    now += 39;
    EXPECT_TRUE(Take().empty()) << "nothing before the answer delay";
    now += 1;
    const Answer a = Split(Take());
    // Three modules are present but the order asks for two: one lead byte, two module blocks and
    // the end block.
    EXPECT_EQ(a.raw.size(), 1 + 3 * BlockSize);
    EXPECT_EQ(a.lead(), 2);
    EXPECT_EQ(a.indexes(), (std::vector<int>{0, 1}));
    ASSERT_TRUE(a.ended);
    const Block end(a.raw.end() - BlockSize, a.raw.end());
    EXPECT_EQ(end[0], sim::EndBlockIndex);
    EXPECT_TRUE(std::all_of(end.begin() + 1, end.end(), [](auto b) { return b == 0; }));
    now += 1000;
    EXPECT_TRUE(Take().empty()) << "one answer per order";
}

struct Presence {
    const char* scenario;
    int frameCount;
    std::vector<int> answering;
};

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// Presence; without it a failing case is printed as raw bytes.
void PrintTo(const Presence& p, std::ostream* os) {
    *os << '"' << p.scenario << "\" count " << p.frameCount;
}

class StationPresence : public StationTest, public ::testing::WithParamInterface<Presence> {};

TEST_P(StationPresence, OnlyPresentModulesBelowTheFrameCountInOrder) {
    Start(std::string("cycle-ms 20\n") + GetParam().scenario);
    Send(InitialOrder(1));  // the scenario's clock starts at the first order
    now += 20;
    Take();
    const Answer a = Exchange(InitialOrder(GetParam().frameCount));
    EXPECT_EQ(a.indexes(), GetParam().answering);
    EXPECT_EQ(a.lead(), static_cast<int>(GetParam().answering.size()));
    EXPECT_TRUE(a.ended);
}

// The frame count lies below, at and above the number of modules present. With module 1 lost the
// answer is 0, 2, 3: the others keep their own index and do not move up. With no module present
// the lead byte is 0 and the end block still comes.
INSTANTIATE_TEST_SUITE_P(Station, StationPresence,
                         ::testing::Values(Presence{"modules 4\n", 2, {0, 1}},
                                           Presence{"modules 4\n", 4, {0, 1, 2, 3}},
                                           Presence{"modules 2\n", 5, {0, 1}}, Presence{"modules 0\n", 3, {}},
                                           Presence{"modules 4\nat 0 lost 1\n", 4, {0, 2, 3}},
                                           Presence{"modules 32\n", 40, [] {
                                                        std::vector<int> all(32);
                                                        for (int i = 0; i < 32; ++i) all[i] = i;
                                                        return all;
                                                    }()}));

TEST_F(StationTest, BadChecksumIsNotAnswered) {
    Start("cycle-ms 20\n");
    auto order = MakeOrder({.flags = Adapt});
    // Bytes 1 to 11 of this order sum to 2 + 128 + 36 = 166, so flipping the lowest bit makes the
    // checksum byte 167.
    order[12] ^= 1;
    EXPECT_TRUE(Exchange(order).empty());
    EXPECT_FALSE(Exchange(MakeOrder({.flags = Adapt})).empty()) << "the next good order is answered";
}

TEST_F(StationTest, BurstOfOrdersGetsOneAnswerAfterTheLast) {
    Start("cycle-ms 50\n");
    // Orders go in at 0, 30 and 60 ms and the checks fall at 30, 60 and 90 ms. A delay counted
    // from the first order would give an answer by 60 ms; counted from the last one it ends at 60
    // + 50 = 110 ms, which the 20 ms below reach.
    for (int i = 0; i < 3; ++i) {
        Send(InitialOrder(2));
        now += 30;
        EXPECT_TRUE(Take().empty());
    }
    now += 20;
    const Answer a = Split(Take());
    EXPECT_EQ(a.blocks.size(), 2u);
    EXPECT_EQ(a.raw.size(), 1 + 3 * BlockSize);
}

TEST_F(StationTest, OrderSplitAcrossWritesIsAssembled) {
    Start("cycle-ms 20\n");
    const auto order = MakeOrder({.flags = Adapt});
    station->Receive({order.data(), 5}, now);
    now += 10;
    // 5 + 8 bytes complete the 13-byte order here, and the 20 ms delay is counted from this second
    // write.
    station->Receive({order.data() + 5, 8}, now);
    now += 20;
    EXPECT_TRUE(Split(Take()).ended);
}

TEST_F(StationTest, StaleHalfOrderIsDropped) {
    Start("cycle-ms 20\n");
    const auto order = MakeOrder({.flags = Adapt});
    station->Receive({order.data(), 5}, now);
    // If the five old bytes were kept, the order below would be read five bytes out of step.
    now += 500;
    EXPECT_TRUE(Exchange(order).ended) << "a whole order after a silence starts afresh";
}

TEST_F(StationTest, ModuleSilentLongIsFoundAgainOnlyByAScan) {
    Start("modules 2\ncycle-ms 20\nat 1 lost 1\nat 2 back 1\nat 3 lost 0\nat 40 back 0\n");
    Exchange(InitialOrder(2));
    // About 2.5 s into the scenario module 1 has been lost and is back. No order went out in
    // between, and the next one finds it again without a scan.
    now += 2500;
    EXPECT_EQ(Exchange(InitialOrder(2)).indexes(), (std::vector<int>{0, 1}))
        << "a short silence ends by itself";
    // Module 0 came back at 40 s after 37 s of silence. It is on again at about 42.5 s, but an
    // ordinary order leaves it out until the Scan flag is sent.
    now += 40000;
    EXPECT_EQ(Exchange(InitialOrder(2)).indexes(), (std::vector<int>{1})) << "forgotten after a long silence";
    EXPECT_EQ(Exchange({.flags = Scan}).indexes(), (std::vector<int>{0, 1}));
}

TEST_F(StationTest, ScanFindsAModuleSwitchedOnLater) {
    Start("modules 1\ncycle-ms 20\nat 0 back 3\n");
    EXPECT_EQ(Exchange(InitialOrder(4)).indexes(), (std::vector<int>{0}));
    // Asking a second time shows that the missing module 3 is not a matter of timing: it is on
    // from second 0, and four modules are asked for, yet only a scan brings it in.
    EXPECT_EQ(Exchange(InitialOrder(4)).indexes(), (std::vector<int>{0}));
    EXPECT_EQ(Exchange({.moduleCount = 4, .flags = Scan}).indexes(), (std::vector<int>{0, 3}));
}

// Detecting with a settled template and a signal at 433.9 MHz (coarse 659).
class ScannerTest : public StationTest {
  protected:
    static constexpr std::uint16_t SignalCoarse = 659;
    void SetUp() override {
        Start("modules 2\ncycle-ms 20\nadapt-s 0\nat 0 signal 0 433.9 width 3 level 170\n");
        // With adapt-s 0 a single adapting order settles the template, so the detecting orders of
        // the tests have something to compare the signal with.
        Exchange({.flags = Adapt});
    }
    Answer Detecting(std::uint16_t alarmFreq = 0) {
        return Exchange({.flags = Detect, .alarmFreq = alarmFreq, .alarmModule = 0});
    }
    Answer SendRange(std::uint16_t low, std::uint16_t high) {
        // A range order has no field of its own for the upper bound: it travels in alarmFreq,
        // where a detecting order names the alarm.
        return Exchange({.flags = Range, .alarmFreq = high, .rangeLow = low});
    }
};

TEST_F(ScannerTest, SignalReportedOnlyInDetecting) {
    const Answer adapting = Exchange({.flags = Adapt});
    EXPECT_EQ(adapting.blocks[0][at::Width], 0);
    const Answer a = Detecting();
    EXPECT_EQ(a.blocks[0][at::Width], 3);
    EXPECT_EQ(Le16(a.blocks[0], at::Frequency), SignalCoarse);
    EXPECT_EQ(a.blocks[0][at::Scanner], 170);
    EXPECT_EQ(a.blocks[1][at::Width], 0) << "only the module that hears it";
}

TEST_F(ScannerTest, NoSignalInsideAnExcludedRange) {
    SendRange(650, 670);
    EXPECT_EQ(Detecting().blocks[0][at::Width], 0);
    SendRange(0, 100);  // a new walk replaces the list
    EXPECT_EQ(Detecting().blocks[0][at::Width], 3);
    SendRange(800, 2048);
    // A range of one value still covers 659, so both bounds are inclusive. This order follows the
    // previous range order directly, whereas a detecting order came between the earlier ranges.
    SendRange(659, 659);  // the same walk: both ranges hold
    EXPECT_EQ(Detecting().blocks[0][at::Width], 0);
}

TEST_F(ScannerTest, EndedAlarmReportedUntilTheConsoleStopsNamingIt) {
    EXPECT_EQ(Le16(Detecting().blocks[0], at::AlarmOff), 0u);
    EXPECT_EQ(Le16(Detecting(SignalCoarse).blocks[0], at::AlarmOff), 0u) << "still on the air";
    SendRange(650, 670);  // the signal now lies in an excluded range: the alarm ends
    const Answer ended = Detecting(SignalCoarse);
    // The signal is still transmitted, but its exclusion counts as the end of the alarm: width 0
    // and the old frequency in AlarmOff.
    EXPECT_EQ(ended.blocks[0][at::Width], 0);
    EXPECT_EQ(Le16(ended.blocks[0], at::AlarmOff), SignalCoarse);
    EXPECT_EQ(Le16(ended.blocks[1], at::AlarmOff), 0u) << "another module's alarm is not its own";
    EXPECT_EQ(Le16(Detecting(0).blocks[0], at::AlarmOff), 0u) << "the console stopped naming it";
}

TEST_F(ScannerTest, EndedAlarmReportedAtMostTenTimes) {
    Detecting();
    // The answer to the range order may already carry the first report, so it is counted too. With
    // the 15 below that makes 16 chances, more than the limit has to allow.
    int reports = Le16(SendRange(650, 670).blocks[0], at::AlarmOff) == SignalCoarse;
    for (int i = 0; i < 15; ++i)
        reports += Le16(Detecting(SignalCoarse).blocks[0], at::AlarmOff) == SignalCoarse;
    EXPECT_EQ(reports, sim::MaxAlarmOffReports);
}

TEST_F(ScannerTest, SignalThatGoesIsReportedEndedInTheNextBlock) {
    // This replaces the station from SetUp, so the new one needs its own adapting order before it
    // can detect.
    Start("modules 1\ncycle-ms 20\nadapt-s 0\nat 0 signal 0 433.9 width 3 level 170\nat 1 signal 0 off\n");
    Exchange({.moduleCount = 1, .flags = Adapt});
    EXPECT_EQ(Exchange({.moduleCount = 1, .flags = Detect}).blocks[0][at::Width], 3);
    now += 1000;
    // alarmFreq is 0 in these orders, so the first report of an end does not depend on the console
    // having named the signal.
    const Answer a = Exchange({.moduleCount = 1, .flags = Detect});
    EXPECT_EQ(a.blocks[0][at::Width], 0);
    EXPECT_EQ(Le16(a.blocks[0], at::AlarmOff), SignalCoarse);
}

TEST_F(StationTest, WeakSignalBelowTemplateAndMarginIsNotReported) {
    Start("modules 1\ncycle-ms 20\nadapt-s 0\nat 0 signal 0 433.9 width 3 level 40\n");
    Exchange({.moduleCount = 1, .flags = Adapt});
    // A level of 40 would pass a margin of 36 taken alone; width 0 therefore needs the learned
    // template to be counted in as well.
    EXPECT_EQ(Exchange({.moduleCount = 1, .flags = Detect, .margin = 36}).blocks[0][at::Width], 0);
}

TEST_F(StationTest, CorrectionTablesCarryMarkerAnd36Values) {
    Start("modules 2\ncycle-ms 20\n");
    const Answer a = Exchange({.flags = Adapt | Params | Correction});
    ASSERT_EQ(a.blocks.size(), 2u);
    for (const Block& b : a.blocks) {
        // The marker is little-endian, with 0xAC first at byte 16. The cast keeps the top byte's
        // shift by 24 out of the sign bit of an int.
        EXPECT_EQ(b[16] | b[17] << 8 | b[18] << 16 | static_cast<unsigned>(b[19]) << 24, 0x67E318ACu);
        // The values are 16 bits each, so the table runs from byte 20 to byte 91.
        for (int j = 0; j < 36; ++j) EXPECT_NE(Le16(b, 20 + 2 * j), 0xFFFFu);
        EXPECT_LT(b[at::Kind], sim::DynamicTemplateKind) << "a sweep's tag, not a template";
    }
    EXPECT_NE(Le16(a.blocks[0], 20), Le16(a.blocks[1], 20)) << "each module has its own table";
    // The lower half of the marker must be absent when Correction is not asked for; otherwise a
    // reader would take ordinary content for a table.
    const Answer plain = Exchange({.flags = Adapt | Params});
    EXPECT_NE(Le16(plain.blocks[0], 16), 0x18ACu);
}

TEST_F(StationTest, TemplatesFromTimeToTimeAndTagGrowsEachSweep) {
    Start("modules 1\ncycle-ms 20\nadapt-s 0\n");
    int sweeps = 0, mains = 0, dynamics = 0, lastTag = -1;
    for (int i = 0; i < 32; ++i) {
        const Block b = Exchange({.moduleCount = 1, .flags = Adapt | Params}).blocks.at(0);
        if (b[at::Kind] == sim::MainTemplateKind) {
            ++mains;
        } else if (b[at::Kind] == sim::DynamicTemplateKind) {
            ++dynamics;
        } else {
            const int tag = b[at::Kind] << 8 | b[at::TagLow];
            // -1 means that no sweep has been seen yet. lastTag is left alone by template blocks,
            // so the tag has to continue without a gap across them.
            if (lastTag >= 0) {
                EXPECT_EQ(tag, lastTag + 1);
            }
            lastTag = tag;
            ++sweeps;
        }
    }
    // 32 blocks hold two rounds of 16, each with one main template, one dynamic template and 14
    // sweeps.
    EXPECT_EQ(mains, 2);
    EXPECT_EQ(dynamics, 2);
    EXPECT_EQ(sweeps, 28);
}

TEST_F(StationTest, SweepCoversTheRequestedWindowAndGainMultipliesByFour) {
    // Two stations with the same noise, asked for the same window with and without the gain bit.
    Start("modules 1\ncycle-ms 20\n");
    // Exchange works on the member station, so the two stations take turns in it. Moving the first
    // one out keeps the next Start from destroying it.
    auto plainStation = std::move(station);
    Start("modules 1\ncycle-ms 20\n");
    auto gainStation = std::move(station);
    const std::uint16_t fmStart = 31895;  // 620 MHz: television, a raised floor
    station = std::move(plainStation);
    const Block plain =
        Exchange({.moduleCount = 1, .flags = Adapt | Params, .start = fmStart, .span = 1}).blocks[0];
    station = std::move(gainStation);
    // The first Exchange moved the time on by one cycle. Going back puts the second order at the
    // same moment, which leaves the gain bit as the only difference.
    now -= cycle;
    const Block gained =
        Exchange({.moduleCount = 1, .flags = Adapt | Params, .start = fmStart, .span = 1, .gain = 1})
            .blocks[0];
    for (int i = 0; i < 512; ++i) {
        // The product is clamped to a byte: 63 becomes 252, while 64 would give 256 and becomes
        // 255.
        EXPECT_EQ(gained[at::Sweep + i], std::min(255, plain[at::Sweep + i] * 4)) << "point " << i;
        // At span 1 point i lies exactly i codes above the start, so it can be compared with the
        // air level at that code, give or take 2 for noise.
        EXPECT_GE(plain[at::Sweep + i], sim::AirLevel(0, fmStart + i) - 2);
        EXPECT_LE(plain[at::Sweep + i], sim::AirLevel(0, fmStart + i) + 2);
    }
}

TEST_F(StationTest, FillRisesThenStaysExactlyConstantAndNewAdaptationClearsIt) {
    Start("modules 1\ncycle-ms 100\nadapt-s 1\n");
    std::vector<unsigned> fills;
    for (int i = 0; i < 20; ++i)
        fills.push_back(Le16(Exchange({.moduleCount = 1, .flags = Adapt}).blocks[0], at::Fill));
    EXPECT_TRUE(std::is_sorted(fills.begin(), fills.end()));
    EXPECT_LT(fills[2], fills[8]);
    EXPECT_GT(fills.back(), 0u);
    // At 100 ms a cycle the adaptation second is over after about ten answers; starting at index
    // 12 leaves some slack. Equality is exact, so no noise may reach the fill once it has settled.
    for (int i = 12; i < 20; ++i) EXPECT_EQ(fills[i], fills.back()) << "settled after adapt-s";
    EXPECT_EQ(Le16(Exchange({.moduleCount = 1, .flags = Detect}).blocks[0], at::Fill), fills.back());
    // Detecting kept the settled fill, but a new adaptation has to drop it below the value of the
    // third answer.
    const unsigned restarted = Le16(Exchange({.moduleCount = 1, .flags = NewAdapt}).blocks[0], at::Fill);
    EXPECT_LT(restarted, fills[2]);
}

TEST_F(StationTest, QuietLevelsStayWithinNoiseOfTheirBackground) {
    Start("modules 4\ncycle-ms 20\n");
    for (int i = 0; i < 100; ++i) {
        for (const Block& b : Exchange(InitialOrder(4)).blocks) {
            // Byte 0 of a block is the module's index, and each module has its own background
            // levels.
            const int m = b[0];
            EXPECT_LE(std::abs(b[at::Dc] - sim::BackgroundDc(m)), 4);
            EXPECT_LE(std::abs(b[at::Ac] - sim::BackgroundAc(m)), 4);
            EXPECT_GE(b[at::Scanner], b[at::Zero]);
            EXPECT_EQ(b[at::Width], 0);
            EXPECT_EQ(b[at::SignalType], 0);
            EXPECT_EQ(b[at::Power], 255);
            EXPECT_EQ(b[529], 0);
        }
    }
}

TEST_F(StationTest, RaisedLevelsAreClampedAndEndWithPlusZero) {
    // A raise of 255 on top of a background exceeds a byte. Without clamping, 20 + 255 = 275 would
    // wrap to 19 and a strong level would look quiet.
    Start("modules 1\ncycle-ms 20\nat 0 dc 0 +255\nat 0 ac 0 +255\nat 1 dc 0 +0\n");
    const Block raised = Exchange(InitialOrder(1)).blocks[0];
    EXPECT_EQ(raised[at::Dc], 255);
    EXPECT_EQ(raised[at::Ac], 255);
    now += 1000;
    EXPECT_LE(std::abs(Exchange(InitialOrder(1)).blocks[0][at::Dc] - sim::BackgroundDc(0)), 4);
}

TEST_F(StationTest, IdentificationComesWithAMatchingPulseLevel) {
    Start("modules 2\ncycle-ms 20\nat 0 ident 1 gsm\n");
    const Answer a = Exchange(InitialOrder(2));
    EXPECT_EQ(a.blocks[0][at::SignalType], 0);
    EXPECT_EQ(a.blocks[1][at::SignalType], 2);
    // The division drops the remainder, so Ac has to be at least 124: 123 / 4 is only 30.
    EXPECT_GE(a.blocks[1][at::Ac] / 4, 31) << "passes the identification gate at any sensitivity";
}

TEST_F(StationTest, BatteryCodeFallsSlowlyAndMainsIs255) {
    Start("modules 1\ncycle-ms 20\nat 0 battery 0 200\nat 200 mains 0\n");
    EXPECT_EQ(Exchange(InitialOrder(1)).blocks[0][at::Power], 200);
    now += 120000;
    // Two minutes cost two codes. The next step passes the mains event at 200 s, which replaces
    // the battery code with 255.
    EXPECT_EQ(Exchange(InitialOrder(1)).blocks[0][at::Power], 198);
    now += 100000;
    EXPECT_EQ(Exchange(InitialOrder(1)).blocks[0][at::Power], 255);
}

TEST_F(StationTest, CountNibblesHoldScannerHitsAndRanges) {
    Start("modules 1\ncycle-ms 20\n");
    Exchange({.moduleCount = 1, .flags = Range, .alarmFreq = 20, .rangeLow = 10});
    Exchange({.moduleCount = 1, .flags = Range, .alarmFreq = 40, .rangeLow = 30});
    // The low nibble counts the two excluded ranges just sent; the high nibble stays 0 because the
    // scenario has no signal.
    EXPECT_EQ(Exchange(InitialOrder(1)).blocks[0][at::Counts], 0x02);
}

// Faults, each at the first answer.
TEST_F(StationTest, FaultShortCutsTheNextBlockAndEndsTheAnswer) {
    Start("modules 2\ncycle-ms 20\nat 0 fault short\n");
    const Answer a = Exchange(InitialOrder(2));
    // The cut hits the first module's block, so nothing whole follows the lead byte: no block, no
    // end block.
    EXPECT_EQ(a.raw.size(), 1 + sim::ShortBlockBytes);
    EXPECT_TRUE(a.blocks.empty());
    EXPECT_FALSE(a.ended);
    EXPECT_TRUE(Exchange(InitialOrder(2)).ended) << "only one answer is hurt";
}

TEST_F(StationTest, FaultGarbageComesBeforeTheLeadByte) {
    Start("modules 2\ncycle-ms 20\nat 0 fault garbage 7\n");
    // The second argument matches the scenario's garbage count, so that the split starts at the
    // real lead byte; raw still holds the garbage.
    const Answer a = Exchange(InitialOrder(2), 7);
    EXPECT_EQ(a.raw.size(), 7 + 1 + 3 * BlockSize);
    EXPECT_EQ(a.raw[7], 2) << "the lead byte follows the garbage";
    EXPECT_EQ(a.blocks.size(), 2u);
    EXPECT_TRUE(a.ended);
}

// 32768 bursts of 65536 bytes at once: more than a signed count holds, and more than one
// output could ever carry. What fits goes out before the answer, the rest is dropped.
TEST_F(StationTest, FaultGarbageBeyondTheOutputIsCutAndTheStationStillAnswers) {
    std::string scenario = "modules 2\ncycle-ms 20\n";
    for (int i = 0; i < 32768; ++i) scenario += "at 0 fault garbage 65536\n";
    Start(scenario);
    const std::size_t answerBytes = 1 + 3 * BlockSize;
    // Four blocks' worth of the limit stay free of garbage, enough for the lead byte, two module
    // blocks and the end block.
    const std::size_t garbage = sim::OutputLimit - (2 + 2) * BlockSize;
    const Answer a = Exchange(InitialOrder(2), garbage);
    ASSERT_EQ(a.raw.size(), garbage + answerBytes);
    EXPECT_EQ(a.raw[garbage], 2) << "the lead byte follows the garbage";
    EXPECT_TRUE(a.ended);
    const Answer next = Exchange(InitialOrder(2));
    EXPECT_EQ(next.raw.size(), answerBytes) << "the rest of the garbage is gone";
    EXPECT_TRUE(next.ended);
}

TEST_F(StationTest, FaultNotermLeavesOneAnswerOpen) {
    Start("modules 2\ncycle-ms 20\nat 0 fault noterm\n");
    const Answer a = Exchange(InitialOrder(2));
    EXPECT_EQ(a.blocks.size(), 2u);
    EXPECT_FALSE(a.ended);
    EXPECT_EQ(a.raw.size(), 1 + 2 * BlockSize);
    EXPECT_TRUE(Exchange(InitialOrder(2)).ended);
}

TEST_F(StationTest, FaultStallSaysNothingThenAnswersAgain) {
    Start("modules 1\ncycle-ms 20\nat 0 fault stall 1\n");
    EXPECT_TRUE(Exchange(InitialOrder(1)).empty());
    EXPECT_TRUE(Exchange(InitialOrder(1)).empty());
    // This is what sets a stall apart from a disconnect: both are silent, but here the link is not
    // reported down.
    EXPECT_FALSE(station->LinkDown(now)) << "the link stays open";
    now += 1000;
    EXPECT_TRUE(Exchange(InitialOrder(1)).ended);
}

TEST_F(StationTest, FaultDisconnectHoldsTheLinkDownAndDropsWhatWasDue) {
    Start("modules 1\ncycle-ms 20\nat 1 fault disconnect 2\n");
    EXPECT_TRUE(Exchange(InitialOrder(1)).ended);
    EXPECT_EQ(station->Disconnects(now), 0u);
    Send(InitialOrder(1));
    now += 1000;
    EXPECT_TRUE(station->LinkDown(now));
    EXPECT_EQ(station->Disconnects(now), 1u);
    // The answer was due at about 40 ms, well before the link dropped at 1 s, but nobody had taken
    // it by then, so it is lost with the link.
    EXPECT_TRUE(Take().empty());
    EXPECT_TRUE(Exchange(InitialOrder(1)).empty()) << "nothing reaches an unplugged station";
    now += 2000;
    EXPECT_FALSE(station->LinkDown(now));
    EXPECT_TRUE(Exchange(InitialOrder(1)).ended);
}

TEST_F(StationTest, TraceSeesOrdersLeadBytesAndBlocks) {
    Start("modules 1\ncycle-ms 20\n");
    std::vector<std::pair<char, std::size_t>> seen;
    // The callback holds a reference to seen, so it may only run while this test body does.
    station->SetTrace(
        [&](sim::Millis, char dir, std::span<const std::uint8_t> b) { seen.emplace_back(dir, b.size()); });
    auto bad = InitialOrder(1);
    // The other bytes sum to 0, so a checksum of 1 is wrong. The order still shows up in the
    // trace, without an answer after it.
    bad[12] = 1;
    Exchange(bad);
    Exchange(InitialOrder(1));
    const std::vector<std::pair<char, std::size_t>> expected = {
        {'>', 13}, {'>', 13}, {'<', 1}, {'<', BlockSize}, {'<', BlockSize}};
    EXPECT_EQ(seen, expected);
}

}  // namespace
}  // namespace kestal::test

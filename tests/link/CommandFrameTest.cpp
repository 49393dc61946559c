/*
 * Checks the 13-byte command frames against the exact bytes that go on the wire. The fixture keeps
 * one frame, one settings block and one set of sources across calls to Build, so a test can see
 * both what a frame carries and what building it consumes: requests are cleared, the range counter
 * runs down and the alarm cursor moves on. Bytes that a frame kind does not set keep the values of
 * the frame before, which several tests rely on.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "link/CommandFrameBuilder.h"
#include "link/Units.h"
#include "settings/FactorySettings.h"

namespace kestal {
namespace {

using Bytes = std::array<std::uint8_t, 13>;

// Copies the frame as it lies in memory, so a comparison covers field order and byte order too.
Bytes Of(const CommandFrame& f) {
    Bytes b;
    std::memcpy(b.data(), &f, 13);
    return b;
}

struct FrameBuilding : ::testing::Test {
    SettingsBlock s{};
    AlarmList list;
    std::uint32_t cursor = 0;
    std::atomic<std::int32_t> rangesToSend{0};
    CorrectionState correction;
    CommandFrame frame{};
    // Refers to the members above, so they must be declared first; a test changes them directly
    // and reads back what the builder did to them.
    FrameSources sources{list, cursor, rangesToSend, correction};

    void SetUp() override {
        // The callback puts the block in adaptation mode, the mode a test starts in unless it sets
        // another.
        FactorySettings(s, 768, [&] { s.modeFlags = ModeAdaptation; });
        BuildInitialFrame(frame, s.moduleCount);
    }
    FrameKind Build() { return BuildPollFrame(frame, SharedSettings(s), sources); }
};

TEST_F(FrameBuilding, OrdinaryFramesAsSentOnTheWire) {
    // Adaptation, standard display, empty alarm list, two modules, margin 36.
    EXPECT_EQ(Build(), FrameKind::Ordinary);
    // The checksum is the low byte of the sum of bytes 1 to 11; the module count in byte 0 is left
    // out. Here 0x02 + 0x24 = 0x26; in the next frame 0x82 + 0x80 + 0x01 + 0x24 = 0x127, sent as
    // 0x27.
    EXPECT_EQ(Of(frame), (Bytes{0x02, 0x02, 0, 0, 0, 0, 0x24, 0, 0, 0, 0, 0, 0x26}));
    EXPECT_EQ(s.sentReceiverMargin, 36);

    // Adaptation, spectrum display, start 0, span 128, gain x4: byte 5 carries it, the checksum counts it.
    s.spectrumView = 1;
    s.spectrumGain = 1;
    Build();
    EXPECT_EQ(Of(frame), (Bytes{0x02, 0x82, 0x00, 0x00, 0x80, 0x01, 0x24, 0, 0, 0, 0, 0, 0x27}));

    // Detecting, gain x1.
    s.modeFlags = ModeDetecting;
    s.spectrumGain = 0;
    Build();
    EXPECT_EQ(Of(frame), (Bytes{0x02, 0x81, 0x00, 0x00, 0x80, 0x00, 0x24, 0, 0, 0, 0, 0, 0x25}));

    // The correction request adds 0x20 and sends the spectrum parameters even in the standard display.
    s.spectrumView = 0;
    s.spectrumStart = 0x1234;
    correction.pending = 1;
    Build();
    EXPECT_EQ(frame.flags, 0xA1);
    EXPECT_EQ(frame.spectrumStart[0], 0x34);
    EXPECT_EQ(frame.spectrumStart[1], 0x12);
}

TEST_F(FrameBuilding, InitialFrameIsTheCountAndTwelveZeros) {
    // A leftover value, to prove that the initial frame clears what was there. Its checksum is 0
    // although byte 0 is 5, since the count is not summed.
    frame.flags = 0x55;
    BuildInitialFrame(frame, 5);
    EXPECT_EQ(Of(frame), (Bytes{5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(FrameChecksum(frame), frame.checksum);
}

TEST_F(FrameBuilding, ScanFrameConsumesTheRequestAndKeepsEarlierBytes) {
    s.spectrumView = 1;
    s.spectrumStart = 0x0102;
    s.spectrumSpan = 8;
    s.spectrumGain = 1;
    Build();
    // Written by hand after the build, so that bytes 10 and 11 hold something a scan frame could
    // disturb. The stored checksum no longer fits them, and the scan frame must compute it anew.
    frame.rangeLow[0] = 0x11;
    frame.rangeLow[1] = 0x22;
    const Bytes before = Of(frame);

    s.scanRequest = 1;
    EXPECT_EQ(Build(), FrameKind::Scan);
    EXPECT_EQ(s.scanRequest, 0);
    const Bytes scan = Of(frame);
    EXPECT_EQ(scan[1], CMD_SCAN);
    for (int i : {2, 3, 4, 5, 6, 10, 11}) EXPECT_EQ(scan[i], before[i]) << i;
    EXPECT_EQ(scan[12], FrameChecksum(frame));
    EXPECT_EQ(Build(), FrameKind::Ordinary);  // one request, one scan frame
}

// Building the frame changes the mode itself to plain adaptation, so the next frame no longer asks
// for the clearing.
TEST_F(FrameBuilding, ClearRequestIsCarriedByOneFrame) {
    s.modeFlags = ModeClearAdaptation;
    Build();
    EXPECT_EQ(frame.flags, CMD_NEW_ADAPT);
    EXPECT_EQ(s.modeFlags, ModeAdaptation);
    Build();
    EXPECT_EQ(frame.flags, CMD_ADAPT);
}

// The counter is one above the next entry to look at. From 10 it sends entry 9 and leaves 9, then
// skips the disabled entries 8 to 4, sends entry 3 and leaves 3. The third build finds nothing
// enabled below that, sets the counter to 0 and makes an ordinary frame in the same call.
TEST_F(FrameBuilding, RangeWalkSendsEnabledEntriesFromTheTopDown) {
    s.excludedRange[9] = {1, 100, 200};
    s.excludedRange[3] = {1, 70, 1200};
    rangesToSend = 10;

    EXPECT_EQ(Build(), FrameKind::Range);
    EXPECT_EQ(frame.flags, CMD_RANGE);
    EXPECT_EQ(rangesToSend, 9);
    EXPECT_EQ(Le16(frame.rangeLow), MHzToCode(100) / 32);
    // In a range frame the alarm frequency field carries the upper bound.
    EXPECT_EQ(Le16(frame.alarmFreq), MHzToCode(200) / 32);
    EXPECT_EQ(frame.checksum, FrameChecksum(frame));

    EXPECT_EQ(Build(), FrameKind::Range);
    EXPECT_EQ(rangesToSend, 3);
    EXPECT_EQ(Le16(frame.rangeLow), 0);      // 70 MHz
    EXPECT_EQ(Le16(frame.alarmFreq), 2048);  // 1200 MHz

    EXPECT_EQ(Build(), FrameKind::Ordinary);
    EXPECT_EQ(rangesToSend, 0);
    EXPECT_EQ(frame.flags, CMD_ADAPT);
}

// Range frames byte for byte: the only enabled entry goes out, then ordinary frames resume.
struct RangeFrameCase {
    const char* name;
    int entry;  // 0-based table entry
    ExcludedRange range;
    Bytes wire;
    int rangesLeft;
};

// GoogleTest calls this to show the parameter, so a failure names the case instead of dumping its
// bytes.
void PrintTo(const RangeFrameCase& c, std::ostream* os) {
    *os << c.name;
}

// FrameBuilding already derives from testing::Test, so the parameter comes through
// WithParamInterface; TestWithParam would bring in a second Test base.
class RangeFrames : public FrameBuilding, public ::testing::WithParamInterface<RangeFrameCase> {};

TEST_P(RangeFrames, OnTheWire) {
    const RangeFrameCase& c = GetParam();
    s.excludedRange[c.entry] = c.range;
    rangesToSend = 10;
    EXPECT_EQ(Build(), FrameKind::Range);
    EXPECT_EQ(Of(frame), c.wire);
    EXPECT_EQ(rangesToSend, c.rangesLeft);
    EXPECT_EQ(Build(), FrameKind::Ordinary);
    EXPECT_EQ(rangesToSend, 0);
}

// The upper bound stands before the lower one, low byte first: 0x56, 0x02 is 598 and 0xA0, 0x01 is
// 416. In the second case the upper bound is 2048, sent as 0x00, 0x08.
INSTANTIATE_TEST_SUITE_P(
    Table, RangeFrames,
    ::testing::Values(
        // 300-400 MHz gives bounds 416 and 598: byte 11 is 1 and counts in the checksum.
        RangeFrameCase{"300-400 MHz in entry 10",
                       9,
                       {1, 300, 400},
                       Bytes{0x02, 0x08, 0, 0, 0, 0, 0x24, 0x56, 0x02, 0, 0xA0, 0x01, 0x25},
                       9},
        RangeFrameCase{"the whole band in entry 1 alone",
                       0,
                       {1, 70, 1200},
                       Bytes{0x02, 0x08, 0, 0, 0, 0, 0x24, 0x00, 0x08, 0, 0x00, 0x00, 0x34},
                       0}));

TEST_F(FrameBuilding, RangesWaitWhileDetecting) {
    s.excludedRange[0] = {1, 100, 200};
    rangesToSend = 10;
    s.modeFlags = ModeDetecting;
    EXPECT_EQ(Build(), FrameKind::Ordinary);
    // The untouched counter keeps the ranges pending for a later mode.
    EXPECT_EQ(rangesToSend, 10);
}

// With a single entry in the last slot, each build searches the whole list, finds it and wraps the
// cursor to 0. Once slot 10 is filled as well, the search from 0 meets it first and the two
// entries alternate.
TEST_F(FrameBuilding, AlarmListCursorWalksAllEntriesWithWrap) {
    list.Set(15999, 4, 777, 1);
    for (int cycle = 0; cycle < 3; ++cycle) {
        Build();
        EXPECT_EQ(Le16(frame.alarmFreq), 777);
        EXPECT_EQ(frame.alarmModule, 4);
        EXPECT_EQ(cursor, 0u);
    }

    list.Set(10, 2, 300, 2);
    std::vector<int> sent;
    for (int cycle = 0; cycle < 4; ++cycle) {
        Build();
        sent.push_back(Le16(frame.alarmFreq));
    }
    EXPECT_EQ(sent, (std::vector<int>{300, 777, 300, 777}));
}

// The first build puts module 9 in the frame. After the entry is emptied, the frequency goes to 0
// but the module byte stays, and the sent values in the settings follow the frame.
TEST_F(FrameBuilding, EmptyAlarmListSendsNoFrequencyButKeepsTheLastModule) {
    list.Set(5, 9, 1000, 0);
    Build();
    list.Empty(5);
    Build();
    EXPECT_EQ(Le16(frame.alarmFreq), 0);
    EXPECT_EQ(frame.alarmModule, 9);
    EXPECT_EQ(s.sentAlarmFreq, 0);
    EXPECT_EQ(s.sentAlarmModule, 9);
}

// A count of 0 is raised to 1 in the frame.
TEST_F(FrameBuilding, DamagedModuleCountIsSentWithinRange) {
    s.moduleCount = 0;
    Build();
    EXPECT_EQ(frame.moduleCount, 1);
}

}  // namespace
}  // namespace kestal

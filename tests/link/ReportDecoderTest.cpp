/*
 * Feeds hand-built report blocks through ReportSlots and DecodeReports and checks what reaches the
 * module values, settings, correction tables and diagnostics. Each Cycle empties the slots, stores
 * blocks until one is refused, then decodes up to the module count. Settings, values and the
 * correction request persist between cycles, so tests of counters or pending requests run several
 * in a row. Report(32) serves as the terminator that ends a cycle's blocks.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "link/ReportDecoder.h"
#include "settings/FactorySettings.h"

namespace kestal {
namespace {

using Block = std::array<std::uint8_t, ModuleReportSize>;

// Gives each field its own value so that a swapped offset shows. Two-byte fields are low byte
// first, except the tag in bytes 527 and 528, which reads as 0x0102. The 512 payload bytes from 15
// on count up and wrap at 256, so the last one is 255.
Block Report(int module) {
    Block b{};
    b[0] = static_cast<std::uint8_t>(module);
    b[1] = 40;                   // levelDc
    b[2] = 12;                   // levelAc
    b[3] = 2;                    // GSM
    b[4] = 3;                    // width
    b[5] = 0x34, b[6] = 0x02;    // alarmOffFreq 0x234
    b[7] = 0x21;                 // counts 2 and 1
    b[8] = 140;                  // battery
    b[9] = 0x00, b[10] = 0x04;   // frequency 1024
    b[11] = 90;                  // levelScanner
    b[12] = 20;                  // levelZero
    b[13] = 0x00, b[14] = 0x80;  // fill 32768
    for (int i = 0; i < 512; ++i) b[15 + i] = static_cast<std::uint8_t>(i);
    b[527] = 0x01, b[528] = 0x02;
    return b;
}

// Overwrites the start of the payload: marker in bytes 16 to 19, then 36 words in bytes 20 to 91.
// Word j is 100 + j, so entry 35 is 135; only the first can be chosen, since it decides whether
// the table is valid.
void PutCorrection(Block& b, std::uint16_t firstValue) {
    const std::uint32_t marker = CorrectionMarker;
    std::memcpy(&b[16], &marker, 4);
    for (int j = 0; j < 36; ++j)
        PutLe16(&b[20 + 2 * j], static_cast<std::uint16_t>(j == 0 ? firstValue : 100 + j));
}

struct Decoding : ::testing::Test {
    SettingsBlock s{};
    CorrectionState correction;
    LinkDiagnostics diagnostics;
    ReportSlots slots{};
    std::array<ReportValues, MaxModules> values{};
    std::vector<int> shown;

    void SetUp() override { FactorySettings(s, 768, {}); }

    // One cycle: the blocks as read from the wire, then decoding.
    void Cycle(const std::vector<Block>& blocks) {
        const int n = ModuleCountBound(s);
        // Without this a silent module would be decoded again from its block of the previous cycle
        // instead of counting a missed report.
        slots.MarkEmpty(n);
        for (const auto& b : blocks)
            if (!slots.Store(b.data())) break;
        DecodeReports(
            slots, n, SharedSettings(s), correction, diagnostics, [&](int i, auto&& fn) { fn(values[i]); },
            [&](int i) { shown.push_back(i); });
    }
};

TEST_F(Decoding, ReportFieldsReachTheModuleState) {
    Cycle({Report(1), Report(32)});
    const ReportValues& v = values[1];
    EXPECT_EQ(v.levelDc, 40);
    EXPECT_EQ(v.levelAc, 12);
    EXPECT_EQ(v.signalType, 2);
    EXPECT_EQ(v.widthCode, 3);
    EXPECT_EQ(v.alarmOffFreq, 0x234);
    EXPECT_EQ(v.barCells, 4);
    EXPECT_EQ(v.powerCode, 140);
    EXPECT_EQ(v.frequencyCode, 1024);
    EXPECT_EQ(v.levelScanner, 90);
    EXPECT_EQ(v.levelZero, 20);
    EXPECT_EQ(v.fillFraction, 32768);
    EXPECT_EQ(v.spectrum[511], 255);
    EXPECT_EQ(v.spectrumTag, 0x0102);
    EXPECT_EQ(v.goodReports, 1);
    EXPECT_EQ(diagnostics.reportsWithWidth, 1u);
    EXPECT_EQ(values[0].missedReports, 1);  // module 0 sent nothing
}

// Byte 527 selects where the payload goes. The first cycle leaves a spectrum beginning with 0 and
// the tag 0x0102; the templates begin with 7 and 9, so either one landing in the spectrum would
// show.
TEST_F(Decoding, TemplatesLeaveTheSpectrumAndItsTag) {
    Cycle({Report(0), Report(32)});
    Block dynamic = Report(0), main = Report(0);
    dynamic[527] = KindDynamicTemplate;
    dynamic[15] = 7;
    main[527] = KindMainTemplate;
    main[15] = 9;
    Cycle({dynamic, Report(32)});
    Cycle({main, Report(32)});
    EXPECT_EQ(values[0].dynamicTemplate[0], 7);
    EXPECT_EQ(values[0].mainTemplate[0], 9);
    EXPECT_EQ(values[0].spectrum[0], 0);
    EXPECT_EQ(values[0].spectrumTag, 0x0102);
}

TEST_F(Decoding, HiddenPanelIsShownOnTheSixthReportUnlessOffline) {
    s.moduleEnabled[0] = 0;
    s.moduleEnabled[1] = 0;
    s.moduleOffline[1] = 1;
    for (int cycle = 1; cycle <= 5; ++cycle) Cycle({Report(0), Report(1), Report(32)});
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(values[0].goodReports, 5);
    Cycle({Report(0), Report(1), Report(32)});
    EXPECT_EQ(shown, std::vector<int>{0});
    EXPECT_EQ(s.moduleEnabled[0], 1);
    EXPECT_EQ(s.moduleEnabled[1], 0);
    Cycle({Report(0), Report(1), Report(32)});
    EXPECT_EQ(shown, std::vector<int>{0});  // once
    // The count stops at 5 although seven reports came.
    EXPECT_EQ(values[0].goodReports, 5);
}

// Index 20 fits a slot but lies beyond the count of 2, so it is kept and ignored. Index 250 fits
// no slot and ends the reading just as 32 does.
TEST_F(Decoding, BadIndexesNeverReachBeyondTheSlots) {
    s.moduleCount = 2;
    Block late = Report(0);
    late[1] = 99;
    Block outOfCount = Report(20);
    Cycle({Report(0), outOfCount, late, Report(250), Report(1)});
    EXPECT_EQ(values[0].levelDc, 99);      // the later of two reports wins
    EXPECT_EQ(values[20].goodReports, 0);  // stored, never decoded
    EXPECT_EQ(slots.slot[20][0], 20);
    EXPECT_EQ(values[1].missedReports, 1);  // the block after the terminator is not read
}

TEST_F(Decoding, CorrectionTablesAreTakenWhileRequested) {
    correction.Request();
    Block valid = Report(0), invalid = Report(1);
    PutCorrection(valid, 555);
    PutCorrection(invalid, CorrectionInvalidValue);
    Cycle({valid, invalid, Report(32)});

    EXPECT_EQ(correction.table[0][0], 555);
    EXPECT_EQ(correction.table[0][35], 135);
    EXPECT_EQ(correction.requested[0], 0);
    EXPECT_EQ(correction.table[1][0], CorrectionInvalidValue);  // stored although invalid
    EXPECT_EQ(correction.table[1][1], 101);
    EXPECT_EQ(correction.requested[1], 1);
    EXPECT_EQ(slots.slot[0][16], 0);  // marker cleared in the slot

    // Module 1 never answers validly: the request ends after four frames.
    for (int cycle = 2; cycle <= 4; ++cycle) {
        EXPECT_EQ(correction.pending, 1) << cycle;
        Cycle({Report(0), Report(1), Report(32)});
    }
    // Giving up ends only the overall request; module 1's own flag stays set because it never
    // delivered a valid table.
    EXPECT_EQ(correction.pending, 0);
    EXPECT_EQ(correction.requested[1], 1);
}

// Both tables are valid in the first frame, so the request ends at once instead of running its
// four frames.
TEST_F(Decoding, CorrectionEndsOnceEveryModuleAnswered) {
    correction.Request();
    Block a = Report(0), b = Report(1);
    PutCorrection(a, 1);
    PutCorrection(b, 2);
    Cycle({a, b, Report(32)});
    EXPECT_EQ(correction.pending, 0);
}

TEST_F(Decoding, CorrectionPayloadWithoutARequestIsASpectrum) {
    Block b = Report(0);
    PutCorrection(b, 555);
    Cycle({b, Report(32)});
    // The payload starts at byte 15, so spectrum[1] is byte 16, where the marker begins.
    EXPECT_EQ(values[0].spectrum[1], 0xAC);  // marker's first byte, kept
    EXPECT_EQ(slots.slot[0][16], 0xAC);
    EXPECT_EQ(correction.table[0][0], 0);
}

TEST_F(Decoding, DiagnosticBytesComeFromSlotZero) {
    Block zero = Report(0), one = Report(1);
    // Byte 526 differs between the two blocks, so a value taken from slot 1 would read 22.
    zero[526] = 11;
    one[526] = 22;
    Cycle({zero, one, Report(32)});
    EXPECT_EQ(diagnostics.tmp3, 11);
    EXPECT_EQ(diagnostics.tmp4, 1);
}

}  // namespace
}  // namespace kestal

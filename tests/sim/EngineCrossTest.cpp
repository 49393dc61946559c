// The simulator and the console's protocol code were written apart, each from its own side of the
// wire. Here the console's frame building talks to the simulator and the console's decoder reads its
// answers, so that a misreading of the format in either shows up.
#include <gtest/gtest.h>

#include <memory>

#include "link/CommandFrameBuilder.h"
#include "link/ReportDecoder.h"
#include "link/Units.h"
#include "monitor/SpectrumSettings.h"
#include "settings/FactorySettings.h"
#include "sim/BaseStation.h"

namespace kestal::test {
namespace {

class EngineCross : public ::testing::Test {
  protected:
    void Start(const std::string& scenario) {
        const auto r = sim::ParseScenario(scenario);
        ASSERT_TRUE(r.ok) << r.error;
        station = std::make_unique<sim::BaseStation>(r.scenario);
        FactorySettings(*settings, 1080, nullptr, nullptr);
    }

    // One poll cycle as the console runs it: frame out, answer in, reports decoded.
    void Cycle() {
        BuildPollFrame(frame, SharedSettings(*settings), sources);
        station->Receive({reinterpret_cast<const std::uint8_t*>(&frame), sizeof frame}, now);
        now += 1000;
        const auto answer = station->Output(now);
        ASSERT_GE(answer.size(), 1 + ModuleReportSize);
        const int n = settings->moduleCount;
        slots->MarkEmpty(n);
        std::size_t pos = 1;
        while (pos + ModuleReportSize <= answer.size() && slots->Store(answer.data() + pos))
            pos += ModuleReportSize;
        EXPECT_EQ(pos + ModuleReportSize, answer.size()) << "a terminator ends the answer";
        station->Consume(answer.size());
        for (int i = 0; i < n; ++i)
            DecodeModuleReport(slots->slot[i], slots->slot[0], i, values[i], SharedSettings(*settings),
                               correction, diagnostics);
        FinishCorrectionRequest(correction, n);
    }

    std::unique_ptr<sim::BaseStation> station;
    sim::Millis now = 5000;
    std::unique_ptr<SettingsBlock> settings = std::make_unique<SettingsBlock>();
    std::unique_ptr<AlarmList> alarms = std::make_unique<AlarmList>();
    std::unique_ptr<CorrectionState> correctionStore = std::make_unique<CorrectionState>();
    CorrectionState& correction = *correctionStore;
    std::uint32_t cursor = 0;
    std::atomic<std::int32_t> ranges{0};
    FrameSources sources{*alarms, cursor, ranges, correction};
    CommandFrame frame{};
    std::unique_ptr<ReportSlots> slots = std::make_unique<ReportSlots>();
    LinkDiagnostics diagnostics;
    std::unique_ptr<ReportValues[]> values = std::make_unique<ReportValues[]>(MaxModules);
};

TEST_F(EngineCross, CorrectionTablesArriveWholeAndEndTheRequest) {
    Start("modules 2\ncycle-ms 10\n");
    correction.Request();
    Cycle();
    EXPECT_EQ(correction.pending.load(), 0);
    for (int m = 0; m < 2; ++m) {
        EXPECT_EQ(correction.requested[m].load(), 0) << "module " << m;
        EXPECT_EQ(correction.table[m][0].load(), 1000 + 3 * m);
        EXPECT_EQ(correction.table[m][35].load(), 1000 + 25 * 35 + 3 * m);
    }
}

TEST_F(EngineCross, ScannerSignalAndItsEndAsTheConsoleSeesThem) {
    Start("modules 1\ncycle-ms 10\nadapt-s 0\nat 0 signal 0 433.9 width 3 level 170\nat 5 signal 0 off\n");
    settings->moduleCount = 1;
    SharedSettings(*settings).modeFlags().store(2);
    Cycle();
    SharedSettings(*settings).modeFlags().store(1);
    Cycle();
    const std::int32_t coarse = MHzToCode(433.9) / 32;
    EXPECT_EQ(values[0].widthCode, 3);
    EXPECT_EQ(values[0].frequencyCode, coarse);
    EXPECT_NEAR(CoarseToMHz(values[0].frequencyCode), 433.9, 0.6);
    alarms->Set(0, 0, static_cast<std::uint16_t>(coarse), 0);  // what event detection would do
    Cycle();
    EXPECT_EQ(values[0].alarmOffFreq, 0) << "still on the air";
    now += 3000;
    Cycle();
    EXPECT_EQ(values[0].widthCode, 0);
    EXPECT_EQ(values[0].alarmOffFreq, coarse);
}

TEST_F(EngineCross, SpectrumTagsAndTemplatesLandWhereTheConsoleLooks) {
    Start("modules 2\ncycle-ms 10\nadapt-s 0\n");
    SharedSettings(*settings).spectrumView().store(1);
    SharedSettings(*settings).modeFlags().store(2);
    Cycle();
    const int firstTag = values[1].spectrumTag;
    for (int i = 0; i < 15; ++i) Cycle();  // 16 blocks: two templates among them
    EXPECT_EQ(values[1].spectrumTag, firstTag + 13);
    EXPECT_NE(values[1].mainTemplate[100], 0);
    EXPECT_NE(values[1].dynamicTemplate[100], 0);
    EXPECT_GT(values[1].fillFraction, 0);
    EXPECT_EQ(values[1].powerCode, 255);
    EXPECT_EQ(values[1].barCells, 1);
}

// A change in the spectrum settings goes out with the next frame, and the sweeps that come back
// cover that window: the GSM carriers of module 2 at their frequencies, the templates under them.
TEST_F(EngineCross, TheSpectrumSettingsReachTheNextFrameAndTheSweepsFollowThem) {
    Start("modules 2\ncycle-ms 10\nadapt-s 20\nat 0 ident 1 gsm\n");
    SharedSettings(*settings).spectrumView().store(1);
    SharedSettings(*settings).modeFlags().store(2);
    SpectrumSubtraction subtraction;
    SpectrumSettings dialog(*settings, subtraction);
    for (int i = 0; i < 10; ++i) Cycle();  // templates learned over the whole band

    dialog.data.startText = "930";
    dialog.data.endText = "940";
    ASSERT_TRUE(dialog.OnApply().notices.empty());
    const int start = MHzToCode(930);
    Cycle();
    EXPECT_EQ(frame.spectrumStart[0] | frame.spectrumStart[1] << 8, start);
    EXPECT_EQ(frame.spectrumSpan, 1);
    EXPECT_EQ(values[1].spectrumTag, 0) << "a new window starts the sweeps afresh";

    const auto pointOf = [&](double mhz) { return MHzToCode(mhz) - start; };
    const int carrier = pointOf(935.4);  // 200 kHz wide: about 12 points at span 1
    ASSERT_GT(carrier, 10);
    ASSERT_LT(carrier, 500);
    for (const int p : {carrier - 5, carrier, carrier + 5}) {
        EXPECT_EQ(values[1].spectrum[p], 150) << "module 2, point " << p;
        EXPECT_LT(values[0].spectrum[p], 100) << "module 1 hears no carrier, point " << p;
    }
    EXPECT_LT(values[1].spectrum[carrier - 20], 100) << "between the carriers";

    for (int i = 0; i < 16; ++i) Cycle();  // both templates again, now for this window
    // At span 1 a template byte is a coarse step, 32 points, the first one at byte 5.
    const int underCarrier = 5 + carrier / 32;
    for (const int j : {5, underCarrier, 20}) {
        EXPECT_GT(values[1].mainTemplate[j], 30) << j;
        EXPECT_LT(values[1].mainTemplate[j], values[1].spectrum[carrier]) << "under the carrier";
        EXPECT_GE(values[1].dynamicTemplate[j], values[1].mainTemplate[j]) << j;
    }

    dialog.OnEntireRange();
    Cycle();
    EXPECT_EQ(frame.spectrumStart[0] | frame.spectrumStart[1] << 8, 0);
    EXPECT_EQ(frame.spectrumSpan, 128);
    EXPECT_EQ(values[1].spectrum[MHzToCode(935.4) / 128], 150)
        << "at span 128 the carrier still falls within its point";
}

}  // namespace
}  // namespace kestal::test

// The console's additions to the spectrum display, pass by pass on a recording canvas: holds,
// the average over N sweeps, markers, the threshold, band marks, the waterfall and the freeze.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "link/Units.h"
#include "monitor/BandMarks.h"
#include "monitor/LevelColours.h"
#include "monitor/PassRig.h"
#include "monitor/SpectrumDisplay.h"
#include "monitor/SpectrumExtras.h"

namespace kestal::testing {
namespace {

constexpr int ClientWidth = 560;
constexpr int PlotHeight = 290;

int LevelY(int level) {
    return std::max(SpectrumBaseline - level * 8 / 6, SpectrumTopLimit);
}

// Keeps the blocks of pixels as they come (the plain recording canvas would see their fills).
class PixelRecordingCanvas : public RecordingCanvas {
  public:
    using RecordingCanvas::RecordingCanvas;
    struct Block {
        int x, y, width, height;
        std::vector<std::uint32_t> pixels;
    };
    void DrawPixels(int x, int y, int w, int h, const std::uint32_t* p) override {
        blocks.push_back({x, y, w, h, std::vector<std::uint32_t>(p, p + w * h)});
    }
    std::vector<Block> blocks;
};

class Extras : public PassRig {
  protected:
    Extras() {
        SetHeight(PlotHeight);
        s.spectrumView = 1;
        s.spectrumSpan = 128;  // no averaging of the bars: each pass shows its sweep
        s.spectrumStart = 0;
        Sweep(30);
        for (int i = 0; i < 9; ++i) Pass();  // settled: the next pass draws
    }
    void SetHeight(int height) { canvas = PixelRecordingCanvas(ClientWidth, height); }
    PanelAdditions& A() { return additions.panel[M]; }
    void Sweep(int level, int at = -1, int peak = 0) {
        Report([&](ReportValues& v) {
            std::memset(v.spectrum, level, SpectrumPoints);
            if (at >= 0) v.spectrum[at] = static_cast<std::uint8_t>(peak);
        });
    }
    void Pass() {
        canvas.Clear();
        canvas.blocks.clear();
        PassContext c = PassRig::Context();
        c.subtraction = &subtraction;
        c.additions = &additions;
        UpdatePanel(*panel, c, canvas);
    }
    // The line drawn with a pen: x -> y of each of its points.
    std::map<int, int> TraceOf(const Pen& pen) const {
        std::map<int, int> trace;
        for (const Op& op : canvas.ops)
            if ((op.kind == Op::Move || op.kind == Op::Line) && op.pen == pen) trace[op.left] = op.top;
        return trace;
    }
    std::string TextAt(int x, int y) const {
        const Op* op = canvas.TextAt(x, y);
        return op ? op->text : std::string();
    }
    SpectrumExtras& X() { return panel->extras; }

    SpectrumSubtraction subtraction;
    ConsoleAdditions additions;
    PixelRecordingCanvas canvas;
};

// What the switches leave off is not drawn: the pass draws exactly what the display draws.
TEST_F(Extras, WithEverythingOffThePassDrawsWhatTheDisplayDraws) {
    Sweep(50, 100, 120);
    A().waterfallHistory = 16;
    CDlgKestal plain(M);  // a second panel showing the same sweep, drawn without the additions
    plain.WithReport([](ReportValues& v) {
        std::memset(v.spectrum, 50, SpectrumPoints);
        v.spectrum[100] = 120;
        v.goodReports = 5;
        v.levelDc = 40;
        v.levelAc = 40;
        v.powerCode = 255;
    });
    RecordingCanvas direct(ClientWidth, PlotHeight);
    for (int i = 0; i < 10; ++i) {
        direct.Clear();
        PassContext c = PassRig::Context();
        c.subtraction = &subtraction;
        UpdatePanel(plain, c, direct);
    }
    Pass();
    ASSERT_EQ(canvas.ops.size(), direct.ops.size());
    for (std::size_t i = 0; i < direct.ops.size(); ++i) {
        EXPECT_EQ(canvas.ops[i].kind, direct.ops[i].kind) << i;
        EXPECT_EQ(canvas.ops[i].left, direct.ops[i].left) << i;
        EXPECT_EQ(canvas.ops[i].top, direct.ops[i].top) << i;
        EXPECT_EQ(canvas.ops[i].text, direct.ops[i].text) << i;
    }
    EXPECT_TRUE(canvas.blocks.empty());
}

TEST_F(Extras, HoldsKeepTheHighestAndLowestSinceTheyWereSwitchedOnOrReset) {
    A().maxHold = A().minHold = 1;
    struct Step {
        int level, peakAt, peak;
        bool reset;
        int maxAt100, minAt100, maxAt300;
    } steps[] = {
        {30, 100, 90, false, 90, 90, 30},  // the first sweep starts both
        {60, -1, 0, false, 90, 60, 60},   {10, 300, 45, false, 90, 10, 60},
        {20, -1, 0, true, 20, 20, 20},  // reset: from this sweep on
        {25, -1, 0, false, 25, 20, 25},
    };
    for (const Step& step : steps) {
        Sweep(step.level, step.peakAt, step.peak);
        if (step.reset) X().ResetHolds();
        Pass();
        const auto max = TraceOf(MaxHoldPen), min = TraceOf(MinHoldPen);
        EXPECT_EQ(max.at(100), LevelY(step.maxAt100)) << step.level;
        EXPECT_EQ(min.at(100), LevelY(step.minAt100)) << step.level;
        EXPECT_EQ(max.at(300), LevelY(step.maxAt300)) << step.level;
    }
    // Drawn over the bars, across the points drawn.
    EXPECT_EQ(TraceOf(MaxHoldPen).begin()->first, 1);
    EXPECT_EQ(TraceOf(MaxHoldPen).rbegin()->first, 512);

    // Off and on again: the hold starts from the sweep of that pass.
    A().maxHold = 0;
    Sweep(5);
    Pass();
    EXPECT_TRUE(TraceOf(MaxHoldPen).empty());
    A().maxHold = 1;
    Pass();
    EXPECT_EQ(TraceOf(MaxHoldPen).at(100), LevelY(5));
}

TEST_F(Extras, TheAverageIsTheMeanOfTheLastNSweeps) {
    A().averageSweeps = 4;
    const int sweeps[] = {0, 40, 80, 120, 160, 160, 160, 160};
    const int means[] = {0, 20, 40, 60, 100, 130, 150, 160};
    for (int i = 0; i < 8; ++i) {
        Sweep(sweeps[i]);
        Pass();
        EXPECT_EQ(TraceOf(AveragePen).at(200), LevelY(means[i])) << i;
    }
    A().averageSweeps = 2;  // another N starts again
    Sweep(10);
    Pass();
    EXPECT_EQ(TraceOf(AveragePen).at(200), LevelY(10));
}

TEST_F(Extras, AnotherWindowStartsHoldsAndAverageAgain) {
    A().maxHold = 1;
    A().averageSweeps = 8;
    Sweep(100);
    Pass();
    s.spectrumSpan = 64;
    Sweep(20);
    for (int i = 0; i < 10; ++i) Pass();  // nine blank passes, then the new window
    EXPECT_EQ(TraceOf(MaxHoldPen).at(200), LevelY(20));
    EXPECT_EQ(TraceOf(AveragePen).at(200), LevelY(20));
}

TEST_F(Extras, ThePeakMarkerFollowsThePeakAndNextPeakStepsDown) {
    A().peakMarker = A().deltaMarker = 1;
    Report([](ReportValues& v) {
        std::memset(v.spectrum, 20, SpectrumPoints);
        v.spectrum[100] = 90;  // the highest
        v.spectrum[300] = 60;
        v.spectrum[301] = 60;  // a plateau is one peak, at its first point
        v.spectrum[450] = 40;
    });
    Pass();
    EXPECT_EQ(X().MarkerPoint(), 100);
    char readout[64];
    std::snprintf(readout, sizeof readout, "M %.2fMHz %.1fdB", CodeToMHz(128 * 100), LevelToDb(90));
    EXPECT_EQ(TextAt(56, PlotHeight - 14), readout);
    // The delta marker starts on the peak marker: no difference.
    EXPECT_EQ(TextAt(272, PlotHeight - 14), "\xce\x94 +0.00MHz +0.0dB");

    const int expected[] = {300, 450, 450};  // the last stays: nothing lower is a peak
    for (int point : expected) {
        X().NextPeak();
        Pass();
        EXPECT_EQ(X().MarkerPoint(), point);
    }
    // A higher peak elsewhere: the marker stays where next peak put it until a peak search.
    Report([](ReportValues& v) { v.spectrum[200] = 150; });
    Pass();
    EXPECT_EQ(X().MarkerPoint(), 450);
    X().PeakSearch();
    Pass();
    EXPECT_EQ(X().MarkerPoint(), 200);

    // The delta marker from the keyboard and the mouse, read against the peak marker.
    X().PlaceDelta(100);
    X().MoveDelta(+2);
    Pass();
    EXPECT_EQ(X().DeltaPoint(), 102);
    std::snprintf(readout, sizeof readout, "\xce\x94 %+.2fMHz %+.1fdB",
                  CodeToMHz(128 * 102) - CodeToMHz(128 * 200), LevelToDb(20) - LevelToDb(150));
    EXPECT_EQ(TextAt(272, PlotHeight - 14), readout);
    X().MoveDelta(-1000);
    EXPECT_EQ(X().DeltaPoint(), 1);  // the first point drawn
    X().MoveDelta(+1000);
    EXPECT_EQ(X().DeltaPoint(), 511);
    X().PlaceDelta(9999);  // off the plot: nothing moves
    EXPECT_EQ(X().DeltaPoint(), 511);
}

TEST(NextLowerPeak, ByLevelThenByPlace) {
    struct Case {
        std::vector<std::int16_t> levels;
        int from, next;
    } cases[] = {
        {{1, 5, 1, 3, 1, 4}, 1, 5},  // the edges count: 5 at the right end
        {{1, 5, 1, 3, 1, 4}, 5, 3},
        {{1, 5, 1, 3, 1, 4}, 3, -1},  // the lowest peak
        {{6, 1, 6, 1}, 0, 2},         // the same level further right comes next
        {{2, 2, 2, 2}, -1, -1},       // flat: no peak at all
        {{3, 3, 1, 2}, -1, 3},        // nor a plateau at the left edge
        {{1, 2, 3, 4}, -1, 3},        // from nowhere: the highest
        {{}, 0, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NextLowerPeak(c.levels.data(), 0, static_cast<int>(c.levels.size()), c.from), c.next)
            << "from " << c.from;
}

TEST_F(Extras, TheThresholdLineShowsWhereADcHitBeginsWhileDetecting) {
    A().thresholdLine = 1;
    Pass();
    // 40 frozen at the switch and a margin of 8: a DC level of 48 hits.
    const auto line = TraceOf(ThresholdPen);
    ASSERT_FALSE(line.empty());
    for (const auto& [x, y] : line) EXPECT_EQ(y, LevelY(48)) << x;
    EXPECT_NE(canvas.FindText("DC threshold"), nullptr);

    s.spectrumGain = 1;  // x4: the line moves with the bars' scale
    for (int i = 0; i < 10; ++i) Pass();
    EXPECT_EQ(TraceOf(ThresholdPen).begin()->second, LevelY(48 * 4));

    s.modeFlags = ModeAdaptation;  // no frozen threshold: nothing to show
    Pass();
    EXPECT_TRUE(TraceOf(ThresholdPen).empty());
}

TEST_F(Extras, BandMarksShowOnlyTheBandsInTheWindow) {
    additions.bandMarks = 1;
    Pass();
    std::vector<std::string> labels;
    for (const Band& band : BandPlan)
        if (canvas.FindText(band.label)) labels.push_back(std::string(band.label));
    // The whole 70-1200 MHz: of the plan, only these lie in the modules' band.
    EXPECT_EQ(labels, (std::vector<std::string>{"ISM433", "SRD868", "GSM900 DL"}));
    // GSM 900's downlink, 925-960 MHz, at 128 codes a point.
    const auto marks = canvas.Fills(BandColor);
    ASSERT_EQ(marks.size(), 3u);
    EXPECT_EQ(marks[2].left, static_cast<int>((925.0 - 70) * 65536 / 1130 / 128));
    EXPECT_EQ(marks[2].right, static_cast<int>(std::ceil((960.0 - 70) * 65536 / 1130 / 128)));
    // 868 and 925 MHz lie 26 points apart: the second label goes a line lower.
    EXPECT_EQ(canvas.FindText("SRD868")->top, SpectrumTopLimit + 4);
    EXPECT_EQ(canvas.FindText("GSM900 DL")->top, SpectrumTopLimit + 4 + 14);
    EXPECT_EQ(canvas.FindText("ISM433")->top, SpectrumTopLimit + 4);
}

TEST(BandPoints, ClippedToTheWindowAndAtLeastOnePointWide) {
    const Band ism{"ISM433", 433.05, 434.79};
    const int at433 = MHzToCode(425.0);
    struct Case {
        int start, span, margin;
        bool shown;
        int first, end;
    } cases[] = {
        {at433, 2, 0, true, static_cast<int>((433.05 - 70) * 65536 / 1130 - at433) / 2, -1},
        {MHzToCode(434.0), 1, 0, true, 1, -1},  // the window starts inside the band
        {0, 128, 0, true, -1, -1},
        {MHzToCode(500.0), 1, 0, false, 0, 0},
        {0, 1, 0, false, 0, 0},  // 70-79 MHz
    };
    for (const Case& c : cases) {
        const auto points = PointsOfBand(ism, c.start, c.span, c.margin);
        ASSERT_EQ(points.has_value(), c.shown) << c.start;
        if (!points) continue;
        EXPECT_GE(points->end - points->first, 1);
        EXPECT_GE(points->first, c.margin + 1);
        EXPECT_LE(points->end, 512);
        if (c.first >= 0) {
            EXPECT_EQ(points->first, c.first) << c.start;
        }
    }
}

TEST_F(Extras, TheWaterfallRunsDownBelowAPlotThatKeepsItsHeight) {
    A().waterfall = 1;
    A().waterfallHistory = 16;
    SetHeight(PlotHeight + 16);
    Sweep(40);
    Pass();
    ASSERT_EQ(canvas.blocks.size(), 1u + 16u);  // the waterfall, then the colour scale row by row
    const auto& w = canvas.blocks[0];
    EXPECT_EQ((std::vector<int>{w.x, w.y, w.width, w.height}), (std::vector<int>{0, PlotHeight, 512, 16}));
    EXPECT_EQ(w.pixels[100], LevelColour(40));
    const std::uint32_t background = Canvas::PixelOf(colors::PanelBackground);
    EXPECT_EQ(w.pixels[512 + 100], background);  // no older sweep yet
    // The plot's labels stay at its own bottom.
    EXPECT_EQ(TextAt(0, PlotHeight - 14), "70.0MHz");

    Sweep(120);
    Pass();
    EXPECT_EQ(canvas.blocks[0].pixels[100], LevelColour(120));       // newest on top
    EXPECT_EQ(canvas.blocks[0].pixels[512 + 100], LevelColour(40));  // then the one before
    for (int i = 0; i < 20; ++i) Pass();                             // more sweeps than rows
    EXPECT_EQ(canvas.blocks[0].pixels[15 * 512 + 100], LevelColour(120));

    // A panel without room for it (a host that did not grow it) shows the plot alone.
    SetHeight(PlotHeight);
    Pass();
    EXPECT_TRUE(canvas.blocks.empty());
    EXPECT_EQ(TextAt(0, PlotHeight - 14), "70.0MHz");
}

TEST_F(Extras, AnotherWindowStartsTheWaterfallAgain) {
    A().waterfall = 1;
    A().waterfallHistory = 16;
    SetHeight(PlotHeight + 16);
    Sweep(40);
    for (int i = 0; i < 3; ++i) Pass();
    s.spectrumSpan = 64;
    for (int i = 0; i < 10; ++i) Pass();  // nine blank passes, then the new window
    ASSERT_EQ(canvas.blocks.size(), 1u + 16u);
    const std::uint32_t background = Canvas::PixelOf(colors::PanelBackground);
    EXPECT_NE(canvas.blocks[0].pixels[100], background);        // its first sweep
    EXPECT_EQ(canvas.blocks[0].pixels[512 + 100], background);  // none of the window before
}

TEST_F(Extras, AFrozenPlotStaysWhileDetectionGoesOn) {
    A().maxHold = 1;
    Sweep(30);
    Pass();
    const std::vector<Op> before = canvas.ops;
    X().Freeze(true);
    Sweep(90);
    s.thresholdDc[M] = 40;
    Report([](ReportValues& v) { v.levelDc = 100; });  // a DC hit on every pass
    const std::uint32_t history = St().dcHistory;
    Pass();
    Pass();
    EXPECT_NE(St().dcHistory, history);  // detection saw the new passes
    EXPECT_NE(canvas.FindText("Frozen"), nullptr);
    EXPECT_EQ(TraceOf(MaxHoldPen).at(100), LevelY(30));
    EXPECT_EQ(X().Trace().level[100], 30);  // what an export takes
    // The frozen plot is the one shown at the freeze.
    std::size_t plotOps = 0;
    while (plotOps < before.size() && before[plotOps].kind != Op::Text) ++plotOps;
    for (std::size_t i = 0; i < plotOps; ++i) EXPECT_EQ(canvas.ops[i].top, before[i].top) << i;

    X().Freeze(false);
    Pass();
    EXPECT_EQ(canvas.FindText("Frozen"), nullptr);
    EXPECT_EQ(TraceOf(MaxHoldPen).at(100), LevelY(90));
    EXPECT_EQ(X().Trace().level[100], 90);
}

TEST_F(Extras, TheTraceAsCsv) {
    Report([](ReportValues& v) {
        std::memset(v.spectrum, 30, SpectrumPoints);
        std::memset(v.mainTemplate, 50, SpectrumPoints);
        std::memset(v.dynamicTemplate, 70, SpectrumPoints);
        v.spectrum[100] = 190;
    });
    Pass();
    const std::string csv = TraceCsv(X().Trace());
    EXPECT_EQ(csv.substr(0, csv.find('\n')), "frequency_MHz,level_dB,main_template_dB,dynamic_template_dB");
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 1 + 511);  // points 1 to 511 are drawn
    char row[96];
    std::snprintf(row, sizeof row, "\n%.4f,%.2f,%.2f,%.2f\n", CodeToMHz(12800), 50.0, LevelToDb(50),
                  LevelToDb(70));
    EXPECT_NE(csv.find(row), std::string::npos) << row;
    EXPECT_EQ(TraceCsv(ShownTrace{}), "frequency_MHz,level_dB,main_template_dB,dynamic_template_dB\n");
}

// Perceptually uniform: its lightness rises all the way, from a dark violet to a light yellow.
TEST(LevelColours, LightnessRisesEvenlyWithTheLevel) {
    const auto luminance = [](std::uint32_t c) {
        return 0.2126 * ((c >> 16) & 255) + 0.7152 * ((c >> 8) & 255) + 0.0722 * (c & 255);
    };
    const auto& map = LevelColourMap();
    for (std::size_t i = 8; i < map.size(); i += 8) EXPECT_GT(luminance(map[i]), luminance(map[i - 8])) << i;
    EXPECT_LT(luminance(map[0]), 40);
    EXPECT_GT(luminance(map[255]), 200);
    EXPECT_EQ(LevelColour(0), map[0]);
    EXPECT_EQ(LevelColour(190), map[255]);
    EXPECT_EQ(LevelColour(255), map[255]);
    EXPECT_EQ(LevelColour(-5), map[0]);
}

}  // namespace
}  // namespace kestal::testing

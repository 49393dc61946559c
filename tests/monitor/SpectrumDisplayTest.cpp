// The spectrum display, pass by pass on a recording canvas: settling, margins, averaging,
// subtraction, templates, readout and the level strip.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>

#include "link/Units.h"
#include "monitor/PassRig.h"
#include "monitor/SpectrumDisplay.h"

namespace kestal::testing {
namespace {

// Runs UpdatePanel one pass at a time and checks the drawing operations it leaves on a recording
// canvas, together with the panel state that lasts between passes. A test changes the settings or
// the report, runs passes through the fixture, then reads bars, pen paths, fills and texts back
// out of the recorded operations. The canvas starts empty on each pass, while settings, report,
// averages and subtraction carry over, so the order of steps and of table rows matters. After a
// change of the window, nine passes must go by before there is a plot to check.
constexpr int ClientWidth = 560;
constexpr int ClientHeight = 290;

// Tests start on the whole band, 128 codes a point x 512 points = 65536 codes, with all points at
// level 30, which draws as 30 x 8 / 6 = 40 pixels. Span 128 also leaves the bars unaveraged, so a
// drawn pass shows its report directly.
class SpectrumPass : public PassRig {
  protected:
    SpectrumPass() {
        canvas = RecordingCanvas(ClientWidth, ClientHeight);
        s.spectrumView = 1;
        s.spectrumSpan = 128;
        s.spectrumStart = 0;
        Report([](ReportValues& v) { std::memset(v.spectrum, 30, SpectrumPoints); });
    }
    // Hides the rig's Context to hand UpdatePanel the fixture's own subtraction state. Tests set a
    // mode there, and a pass can change it for the passes that follow.
    PassContext Context() {
        PassContext c = PassRig::Context();
        c.subtraction = &subtraction;
        return c;
    }
    void Pass() {
        // Without this the operations of earlier passes would pile up, and counts, indices and
        // exact fill lists would no longer describe a single pass.
        canvas.Clear();
        UpdatePanel(*panel, Context(), canvas);
    }
    // Nine blank passes after a change of the window, then the one that draws.
    void SettledPass() {
        // With the window unchanged all ten passes draw; either way the canvas holds just the
        // tenth.
        for (int i = 0; i < 10; ++i) Pass();
    }
    // The bars drawn: x -> height, from each move to the baseline and the line up from it.
    std::map<int, int> Bars() const {
        std::map<int, int> bars;
        // Written as i + 1 < size because size() - 1 would wrap around on an empty canvas.
        for (std::size_t i = 0; i + 1 < canvas.ops.size(); ++i) {
            const Op& a = canvas.ops[i];
            const Op& b = canvas.ops[i + 1];
            // The default pen leaves out the template lines and x < 512 leaves out the level
            // strip. A bar of height 0 is skipped too, so an empty map means either a blank pass
            // or every bar at 0.
            if (a.kind == Op::Move && b.kind == Op::Line && a.top == SpectrumBaseline && b.left == a.left &&
                a.pen == Pen{} && b.left < 512 && b.top != a.top)
                bars[a.left] = SpectrumBaseline - b.top;
        }
        return bars;
    }
    // The moves and lines drawn with a pen, as (kind, x, y).
    std::vector<Box> PathOf(const Pen& pen) const {
        // Box serves as a plain tuple here: left holds the kind (0 move, 1 line), top holds x and
        // right holds y.
        std::vector<Box> path;
        for (const Op& op : canvas.ops)
            if ((op.kind == Op::Move || op.kind == Op::Line) && op.pen == pen)
                path.push_back({op.kind == Op::Move ? 0 : 1, op.left, op.top, 0});
        return path;
    }
    // A text that was not drawn comes back as "", so comparing with "" checks that nothing stands
    // there.
    std::string TextAt(int x, int y) const {
        const Op* op = canvas.TextAt(x, y);
        return op ? op->text : std::string();
    }
    SpectrumSubtraction subtraction;
};

TEST_F(SpectrumPass, AChangeOfTheWindowBlanksNinePassesAndATagRestartDrawsAtOnce) {
    struct SettleCase {
        const char* what;
        int blankPasses;
        std::function<void()> change;
    };
    // The rows run in order on one panel, each starting from the window the row before left
    // settled. "The same window" draws at once only because the row above it has used up its nine
    // blank passes.
    const SettleCase cases[] = {
        {"first pass of the display", 9, [] {}},
        {"a new span", 9, [this] { s.spectrumSpan = 64; }},
        {"a new start", 9, [this] { s.spectrumStart = 4096; }},
        {"the same window", 0, [] {}},
        {"a new span and the sweep restarting", 0,
         [this] {
             s.spectrumSpan = 32;
             Report([](ReportValues& v) { v.spectrumTag = 3; });
         }},
    };
    // Sets a high tag first, so that the last row's 3 is a step back; that row also changes the
    // span, yet has to draw without a blank pass.
    Report([](ReportValues& v) { v.spectrumTag = 900; });
    for (const SettleCase& c : cases) {
        c.change();
        for (int pass = 1; pass <= c.blankPasses; ++pass) {
            Pass();
            EXPECT_EQ(canvas.ops.size(), 1u) << c.what << ", pass " << pass << ": the background only";
            EXPECT_EQ(St().eventsOpened, 0) << c.what;
        }
        Pass();
        EXPECT_FALSE(Bars().empty()) << c.what << ": drawn on the pass after";
    }
}

TEST_F(SpectrumPass, BlankPassesDetectNothing) {
    Report([](ReportValues& v) { v.levelDc = 90; });  // far above the threshold
    for (int i = 0; i < 9; ++i) Pass();
    EXPECT_EQ(St().dcHistory, 0u);
    // The report is the same as in the nine passes before, so it was the blank passes and not the
    // level that kept the history at 0.
    Pass();
    EXPECT_EQ(St().dcHistory, 1u);
}

TEST_F(SpectrumPass, LeftMarginByWindow) {
    struct MarginCase {
        int span, start;
        int firstBar, axisFrom;
    };
    // Only the window of span 32 from code 0 begins one pixel further right. Start 31, still less
    // than one point of 32 codes away, is already back at 1.
    const MarginCase cases[] = {
        {32, 0, 2, 1}, {32, 31, 1, 0}, {32, 32, 1, 0}, {16, 0, 1, 0}, {64, 0, 1, 0}, {128, 0, 1, 0},
    };
    for (const MarginCase& c : cases) {
        s.spectrumSpan = static_cast<std::uint8_t>(c.span);
        s.spectrumStart = static_cast<std::uint16_t>(c.start);
        SettledPass();
        const auto bars = Bars();
        ASSERT_FALSE(bars.empty());
        EXPECT_EQ(bars.begin()->first, c.firstBar) << "span " << c.span << " start " << c.start;
        EXPECT_EQ(bars.rbegin()->first, 511);
        const Op* axis = nullptr;
        // There is no break, so the last move on the axis row is the one kept.
        for (const Op& op : canvas.ops)
            if (op.kind == Op::Move && op.top == SpectrumAxisY) axis = &op;
        ASSERT_NE(axis, nullptr);
        EXPECT_EQ(axis->left, c.axisFrom);
        // The operation recorded right after the move is the line that ends the axis.
        EXPECT_EQ((&axis[1])->left, SpectrumAxisRight);
    }
}

TEST_F(SpectrumPass, BarsAverageBelowSpan32) {
    struct AverageCase {
        int span;
        std::vector<int> heights;  // of one point, on the passes after settling
    };
    // 30 x 256 = 7680 is reached by quarters: 1920, 3360, 4440 ...; bar = A / 256 x 8 / 6.
    const AverageCase cases[] = {
        {1, {9, 17, 22, 26}},
        {16, {9, 17, 22, 26}},
        {32, {40, 40, 40, 40}},
        {128, {40, 40, 40, 40}},
    };
    for (const AverageCase& c : cases) {
        s.spectrumSpan = static_cast<std::uint8_t>(c.span);
        // Nine single passes instead of SettledPass, which would swallow the first drawn pass. The
        // average starts from 0 there: 7680 / 4 = 1920, 1920 / 256 = 7, 7 x 8 / 6 = 9. The next
        // adds (7680 - 1920) / 4, giving 3360, then 13 and a bar of 17.
        for (int i = 0; i < 9; ++i) Pass();
        for (std::size_t k = 0; k < c.heights.size(); ++k) {
            Pass();
            EXPECT_EQ(Bars().at(200), c.heights[k]) << "span " << c.span << " pass " << k;
        }
    }
}

TEST_F(SpectrumPass, SubtractionCapturesOnTheNextPassThenShowsZeroUntilTurnedOff) {
    Report([](ReportValues& v) {
        v.levelDc = 50;
        v.levelAc = 20;
    });
    SettledPass();
    EXPECT_EQ(Bars().at(100), 40);
    // The bar stands on 277 and is one pixel high per level: 277 - 50 = 227.
    const Box blueBar{528, 227, 544, 277};
    EXPECT_EQ(canvas.Fills(colors::Blue), std::vector<Box>{blueBar});

    // One pass takes the reference, for the points and for both strip levels, and moves the mode
    // on to SubtractOn; the pass after it is the first to subtract.
    subtraction.mode[M] = SubtractCapture;
    Pass();
    EXPECT_EQ(subtraction.mode[M], SubtractOn) << "captured once";
    EXPECT_EQ(subtraction.mode[M + 1], SubtractOff) << "other modules untouched";
    EXPECT_EQ(Bars().at(100), 40) << "the capturing pass still draws the absolute spectrum";
    Pass();
    EXPECT_TRUE(Bars().empty()) << "every bar drops to 0";
    EXPECT_EQ(canvas.Fills(colors::Blue), (std::vector<Box>{{528, 277, 544, 277}}));
    EXPECT_EQ(canvas.Fills(colors::Black), (std::vector<Box>{{528, 272, 544, 277}})) << "strip mark at 0";

    Report([](ReportValues& v) {
        v.spectrum[100] = 45;  // rises by 15 over the reference
        v.spectrum[101] = 10;  // falls below it: 0, not negative
        v.levelDc = 70;
    });
    Pass();
    // 45 - 30 = 15 gives 15 x 8 / 6 = 20 pixels. The other points are still at their reference, or
    // below it, and so are missing from the map. On the strip 70 - 50 = 20, hence the top at 257.
    EXPECT_EQ(Bars(), (std::map<int, int>{{100, 20}}));
    EXPECT_EQ(canvas.Fills(colors::Blue), (std::vector<Box>{{528, 257, 544, 277}}));
    // Level 45 reads 11.8 dB, where the difference of 15 would read 3.9 dB. Point 100 is code
    // 12800, 220.7 MHz above the 70 MHz start.
    EXPECT_NE(TextAt(0, 0).find("Peak level=11.8dB at 290.7MHz"), std::string::npos)
        << "the peak reads the averaged spectrum, not the subtracted one";

    subtraction.mode[M] = SubtractOff;
    Pass();
    EXPECT_EQ(Bars().at(100), 60);
    EXPECT_EQ(Bars().at(200), 40) << "the absolute display is back";
}

TEST_F(SpectrumPass, TemplatesAreStepLinesSampledBySpan) {
    Report([](ReportValues& v) {
        for (int i = 0; i < 512; ++i) {
            v.mainTemplate[i] = static_cast<std::uint8_t>(i % 100);
            v.dynamicTemplate[i] = 255;  // above the top limit
        }
    });
    s.showMainTemplate = 1;
    s.showDynamicTemplate = 1;

    s.spectrumSpan = 1;  // bytes 5.., 32 pixels each; the step at x = 0 lies in the margin
    SettledPass();
    const auto y = [](int level) { return 277 - level * 8 / 6; };
    // The path moves to the right end of the first visible step, draws back to its left end and
    // forward again, then goes on step by step. Byte 6 covers x 32 to 64, and the 15 steps make 31
    // entries.
    std::vector<Box> expected{{0, 64, y(6), 0}};
    for (int x = 32, j = 6; x < 512; x += 32, ++j) {
        expected.push_back({1, x, y(j), 0});
        expected.push_back({1, x + 32, y(j), 0});
    }
    EXPECT_EQ(PathOf(MainTemplatePen), expected);
    const auto dynamic = PathOf(DynamicTemplatePen);
    ASSERT_EQ(dynamic.size(), expected.size());
    // right holds the y here. Level 255 would reach 255 x 8 / 6 = 340 pixels, above the plot, so
    // each step is held at the limit.
    for (const Box& step : dynamic) EXPECT_EQ(step.right, SpectrumTopLimit);
    // Dynamic first, then main, each with its pen restored after it.
    EXPECT_EQ(canvas.ops[1].pen, DynamicTemplatePen);
    EXPECT_TRUE(canvas.PenRestored());

    s.spectrumSpan = 128;  // every byte from 0, one pixel each
    SettledPass();
    const auto main = PathOf(MainTemplatePen);
    // At one pixel a byte each point adds a single line: one move and 511 lines for points 1 to
    // 511.
    ASSERT_EQ(main.size(), 512u);
    EXPECT_EQ(main[0], (Box{0, 2, y(1), 0}));
    EXPECT_EQ(main[1], (Box{1, 1, y(1), 0}));
    EXPECT_EQ(main[2], (Box{1, 2, y(2), 0}));
    EXPECT_EQ(main[511], (Box{1, 511, y(511 % 100), 0}));
}

TEST_F(SpectrumPass, SamplingTable) {
    // Pixels per byte halve as the span doubles, 32 / span, and stay at 1 from span 32 on. Span 1
    // thus shows 512 / 32 = 16 of the template's bytes, beginning at byte 5.
    const std::pair<int, TemplateSampling> cases[] = {
        {1, {5, 32}}, {2, {5, 16}}, {4, {5, 8}},  {8, {5, 4}},
        {16, {4, 2}}, {32, {0, 1}}, {64, {0, 1}}, {128, {0, 1}},
    };
    for (const auto& [span, sampling] : cases) {
        EXPECT_EQ(SamplingForSpan(span).firstByte, sampling.firstByte) << span;
        EXPECT_EQ(SamplingForSpan(span).pixelsPerByte, sampling.pixelsPerByte) << span;
    }
}

TEST_F(SpectrumPass, ReadoutAndFrequencyLabels) {
    Report([](ReportValues& v) { v.spectrum[300] = 95; });  // 25 dB
    // The cursor sits on the peak, so both readouts must agree: 300 x 128 = 38400 codes, 662.1 MHz
    // above 70.
    St().cursorX = 300;
    SettledPass();
    EXPECT_EQ(TextAt(0, 0), "Peak level=25.0dB at 732.1MHz   cursor=25.0dB at 732.1MHz   pixel=2.21MHz");
    EXPECT_EQ(TextAt(0, ClientHeight - 14), "70.0MHz");
    EXPECT_EQ(TextAt(226, ClientHeight - 14), "635.0MHz");
    EXPECT_EQ(TextAt(422, ClientHeight - 14), "1200.0MHz");
    EXPECT_EQ(TextAt(ClientWidth - 50, ClientHeight - 14), ">1.2GHz");
    EXPECT_TRUE(canvas.FontRestored());
    for (const Op& op : canvas.ops) {
        if (op.kind == Op::Text) {
            EXPECT_NE(op.text, "");
        }
    }

    // Gain x4: the module already amplified; the readout divides it out.
    s.spectrumGain = 1;
    // 160 / 4 = 40 reads 10.5 dB; undivided it would read 42.1 dB. One pass is enough, since a
    // change of gain does not blank the display.
    Report([](ReportValues& v) { v.spectrum[300] = 160; });
    Pass();
    EXPECT_NE(TextAt(0, 0).find("Peak level=10.5dB"), std::string::npos) << TextAt(0, 0);
}

TEST_F(SpectrumPass, CursorFrequencyAndTheCursorRightOfTheLastPoint) {
    s.spectrumSpan = 4;
    Report([](ReportValues& v) {
        v.spectrum[511] = 190;
        v.spectrum[100] = 38;
    });
    struct CursorCase {
        int x;
        const char* readout;
    };
    // The average stops 3 below p x 256, so the levels read one code low: 37, 189 and 29.
    const CursorCase cases[] = {
        {100, "cursor=9.7dB at 76.9MHz"},   {511, "cursor=49.7dB at 105.2MHz"},
        {512, "cursor=49.7dB at 105.2MHz"},  // the strip: still point 511
        {565, "cursor=49.7dB at 105.2MHz"}, {-3, "cursor=7.6dB at 70.0MHz"},
    };
    // Nine blank passes and 40 that average. Each adds a quarter of the remaining gap in whole
    // numbers, so a gap of 3 adds nothing more: 38 x 256 = 9728 stops at 9725, and 9725 / 256 =
    // 37.
    for (int i = 0; i < 49; ++i) Pass();  // settled and averaged up to the levels
    for (const CursorCase& c : cases) {
        St().cursorX = c.x;
        Pass();
        EXPECT_NE(TextAt(0, 0).find(c.readout), std::string::npos) << c.x << ": " << TextAt(0, 0);
    }
}

TEST_F(SpectrumPass, LevelStripAndEventCount) {
    struct StripCase {
        std::uint8_t mode;
        std::uint8_t gain;
        int dc, ac;
        Box blue, black;
        bool red;
        const char* count;
    };
    // margin 8: the red mark at 272 - 8 x g.
    const StripCase cases[] = {
        {ModeDetecting, 0, 50, 20, {528, 227, 544, 277}, {528, 252, 544, 257}, true, "0"},
        {ModeDetecting, 1, 80, 70, {528, 22, 544, 277}, {528, 17, 544, 22}, true, "0"},
        {ModeAdaptation, 0, 50, 20, {528, 227, 544, 277}, {528, 252, 544, 257}, false, ""},
    };
    s.thresholdDc[M] = s.thresholdAc[M] = 0;  // no events: no red box
    for (const StripCase& c : cases) {
        s.modeFlags = c.mode;
        s.spectrumGain = c.gain;
        Report([&](ReportValues& v) {
            v.levelDc = c.dc;
            v.levelAc = c.ac;
        });
        SettledPass();
        EXPECT_EQ(canvas.Outlines(), (std::vector<Box>{{513, 14, 560, ClientHeight - 16}}));
        // At gain x4 the levels 80 and 70 become 320 and 280, and both are held at 255: the bar's
        // top is 277 - 255 = 22 and the mark's 272 - 255 = 17.
        EXPECT_EQ(canvas.Fills(colors::Blue), std::vector<Box>{c.blue}) << c.dc;
        EXPECT_EQ(canvas.Fills(colors::Black), std::vector<Box>{c.black}) << c.ac;
        // The margin scales with the gain like the levels do: 272 - 8 = 264 at x1, 272 - 32 = 240
        // at x4.
        const int redTop = 272 - 8 * (c.gain ? 4 : 1);
        const std::vector<Box> red =
            c.red ? std::vector<Box>{{528, redTop, 544, redTop + 5}} : std::vector<Box>{};
        EXPECT_EQ(canvas.Fills(colors::Red), red);
        EXPECT_EQ(TextAt(522, 0), c.count);
    }
}

}  // namespace
}  // namespace kestal::testing

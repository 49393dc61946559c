// The standard display, checked call by call on a recording canvas.
#include <gtest/gtest.h>

#include <algorithm>

#include "monitor/PanelGeometry.h"
#include "monitor/PassRig.h"
#include "monitor/StandardDisplay.h"

namespace kestal::testing {
namespace {

// Checks what the standard display draws, down to the pixel, for given settings and reports. The
// layout and the battery arithmetic are tested by themselves; the fixture's tests change settings
// or a report, run a pass and read back the recorded fills, outlines, texts and lines. A report
// keeps the values it does not set, and a new pass replaces the recording of the one before. The
// panel's state does carry over, so holds, smoothing and open events depend on how many passes
// came earlier and in what order. Blinking is switched by hand through blink, which lets both
// phases be checked.
TEST(PanelGeometry, A240By100Panel) {
    const PanelGeometry g = MakePanelGeometry(240, 100);
    EXPECT_EQ(g.right, 237);
    EXPECT_EQ(g.bottom, 97);
    EXPECT_EQ(g.w, 234);
    EXPECT_EQ(g.h, 94);
    // The pitch is the meter's width over its 17 cells: (226 - 73) / 17 = 9.
    EXPECT_EQ(g.pitch, 9.0);
    EXPECT_EQ(g.meterLeft, 73);
    EXPECT_EQ(g.meterRight, 226);
    EXPECT_EQ((Box{g.top1, g.bottom1, g.top2, g.bottom2}), (Box{3, 18, 21, 36}));
    // A cell starts at 73 + 9 * index and is 6 wide, so cell 16 covers 217 to 223 and 3 pixels
    // stay free before the next position.
    EXPECT_EQ((Box{g.CellLeft(0), g.CellRight(0), g.CellLeft(16), g.CellRight(16)}), (Box{73, 79, 217, 223}));
    // A marker fills the 3-pixel gap before the cell of its number: marker 1 runs from the right
    // edge of cell 0 (79) to the left edge of cell 1 (82). Marker 16 is thus the last gap inside
    // the meter.
    EXPECT_EQ((Box{g.MarkerLeft(1), g.MarkerRight(1), g.MarkerLeft(16), g.MarkerRight(16)}),
              (Box{79, 82, 214, 217}));
}

TEST(PanelGeometry, TheMinimumSizeKeepsTheTopLeftCorner) {
    struct SizeCase {
        Rect in, out;
    };
    // The minimum is 170 by 90, and width and height are raised independently by moving the right
    // and bottom edges: 10 + 170 = 180, 20 + 90 = 110. The fourth case is exactly the minimum at a
    // negative corner and must come back unchanged.
    const SizeCase cases[] = {
        {{10, 20, 100, 60}, {10, 20, 180, 110}},  {{10, 20, 400, 60}, {10, 20, 400, 110}},
        {{10, 20, 100, 300}, {10, 20, 180, 300}}, {{-5, -5, 165, 85}, {-5, -5, 165, 85}},
        {{0, 0, 0, 0}, {0, 0, 170, 90}},
    };
    for (const SizeCase& c : cases)
        EXPECT_EQ(ApplyPanelMinimumSize(c.in), c.out) << c.in.right << "x" << c.in.bottom;
}

class StandardDisplay : public PassRig {
  protected:
    // The scanner's level equals the zero level here, so the lower meter rests at one cell until a
    // test raises levelScanner.
    StandardDisplay() {
        s.showLevelMeter[M] = 1;
        Report([](ReportValues& v) {
            v.levelScanner = 10;
            v.levelZero = 10;
        });
    }
    // Tells the meters apart by the exact top edge of a fill, 3 for the upper and 21 for the
    // lower. Drawing order is kept, so back() is the last cell drawn, and fills of the same colour
    // elsewhere on the panel drop out.
    std::vector<Box> FillsWithin(Color c, int top) const {
        std::vector<Box> boxes;
        for (const Box& b : canvas.Fills(c))
            if (b.top == top) boxes.push_back(b);
        return boxes;
    }
    const PanelGeometry g = MakePanelGeometry(240, 100);
};

TEST_F(StandardDisplay, BackgroundThenTheTwoMeterOutlines) {
    Pass();
    ASSERT_FALSE(canvas.ops.empty());
    // The background has to be the first operation and cover the whole panel, since it would paint
    // over whatever was drawn before it.
    const Op& first = canvas.ops[0];
    EXPECT_EQ((Box{first.left, first.top, first.right, first.bottom}), (Box{0, 0, 240, 100}));
    EXPECT_EQ(first.color, colors::PanelBackground);
    EXPECT_EQ(canvas.Outlines(), (std::vector<Box>{{73, 3, 226, 18}, {73, 21, 226, 36}}));
    EXPECT_EQ(St().drawRight, 237);
    EXPECT_EQ(St().drawBottom, 97);
    EXPECT_EQ(canvas.Texts(), (std::vector<std::string>{"0"})) << "the event count, in Detecting";
    const Op* count = canvas.FindText("0");
    EXPECT_EQ((Box{count->left, count->top, 0, 0}), (Box{187, 83, 0, 0}));
}

TEST_F(StandardDisplay, ThresholdMarkersForEachMeterRange) {
    struct MarkerCase {
        std::uint8_t range;
        int upperCell, lowerCell;
    };
    s.detectorMarginQdb = 24;
    s.receiverMarginQdb = 8;
    // The upper marker follows the detector's margin and the lower one the receiver's: margins of
    // 24 and 8 give cells 6 and 2 in range 2, and 3 and 1 in range 1. In range 0 both markers
    // stand at 1, the lowest place used here, and the out-of-range value 7 gives the same result
    // as 0.
    const MarkerCase cases[] = {{0, 1, 1}, {1, 3, 1}, {2, 6, 2}, {7, 1, 1}};
    for (const MarkerCase& c : cases) {
        s.meterRange = c.range;
        Pass();
        EXPECT_EQ(FillsWithin(colors::Red, 3),
                  (std::vector<Box>{{g.MarkerLeft(c.upperCell), 3, g.MarkerRight(c.upperCell), 18}}))
            << int(c.range);
        EXPECT_EQ(FillsWithin(colors::Red, 21),
                  (std::vector<Box>{{g.MarkerLeft(c.lowerCell), 21, g.MarkerRight(c.lowerCell), 36}}))
            << int(c.range);
    }
    // The largest margin a byte can hold would land far beyond the meter; the marker stops at 16,
    // the gap before the last cell.
    s.detectorMarginQdb = 255;
    s.meterRange = 2;
    Pass();
    EXPECT_EQ(FillsWithin(colors::Red, 3).at(0).left, g.MarkerLeft(16)) << "limited to the meter";
    // Both thresholds go to zero together, and the markers of both meters disappear with them.
    s.thresholdDc[M] = s.thresholdAc[M] = 0;
    Pass();
    EXPECT_TRUE(canvas.Fills(colors::Red).empty()) << "no markers without thresholds";
}

TEST_F(StandardDisplay, CellsFromOneToSeventeenAndTheAcMarker) {
    struct CellCase {
        std::int32_t levelDc, levelAc;
        std::size_t blueCells;
        int acCell;
    };
    // Threshold 40: D = 152, r = 16.
    const CellCase cases[] = {
        {40, 40, 1, 0}, {49, 59, 1, 2}, {50, 40, 2, 0}, {192, 116, 17, 8}, {250, 250, 17, 16}};
    for (const CellCase& c : cases) {
        Report([&](ReportValues& v) {
            v.levelDc = c.levelDc;
            v.levelAc = c.levelAc;
        });
        Pass();
        // The table follows (level - 40) * 16 / 152, rounded down and limited to 16. Level 49
        // gives 0.9, so cell 0 alone is lit; 50 gives 1.05, so two cells are; 192 gives exactly
        // 16, all 17 cells; 250 would give 22 and is cut to 16. The AC level goes through the same
        // scale but marks one cell: 59 gives 2 and 116 gives 8.
        const auto blue = FillsWithin(colors::Blue, 3);
        EXPECT_EQ(blue.size(), c.blueCells) << c.levelDc;
        EXPECT_EQ(blue.back(),
                  (Box{g.CellLeft(int(c.blueCells) - 1), 3, g.CellRight(int(c.blueCells) - 1), 18}));
        // Exactly one black cell is expected, also where the AC marker lies beyond the last blue
        // cell, as with levels 49 and 59.
        EXPECT_EQ(FillsWithin(colors::Black, 3),
                  (std::vector<Box>{{g.CellLeft(c.acCell), 3, g.CellRight(c.acCell), 18}}))
            << c.levelAc;
        EXPECT_EQ(FillsWithin(colors::Blue, 21).size(), 1u);
    }
}

TEST_F(StandardDisplay, ScannerCellsAndTheirHold) {
    // 255 above the zero level of 10 fills the lower meter to its last cell.
    Report([](ReportValues& v) {
        v.levelScanner = 10 + 255;
        v.widthCode = 2;
        v.frequencyCode = 300;
    });
    Pass();
    EXPECT_EQ(FillsWithin(colors::Blue, 21).size(), 17u);
    Report([](ReportValues& v) {
        v.levelScanner = 10;
        v.widthCode = 0;
    });
    // After the signal has gone, the full reading stays for five passes and the sixth drops
    // straight to one cell. The loop counts passes, so an extra Pass before it would shift the
    // result.
    for (int pass = 0; pass < 5; ++pass) {
        Pass();
        EXPECT_EQ(FillsWithin(colors::Blue, 21).size(), 17u) << "held, pass " << pass;
    }
    Pass();
    EXPECT_EQ(FillsWithin(colors::Blue, 21).size(), 1u);
}

TEST_F(StandardDisplay, MissedReportsHideTextsAndThenTurnTheMetersRed) {
    s.showZeroLevel[M] = s.showDigitalSignals[M] = s.showFrequency[M] = s.showAdditionalInfo[M] = 1;
    Pass();
    EXPECT_GT(canvas.Texts().size(), 2u);
    // 1 and 7 are the two ends of the first stage: the optional texts go at the first missed
    // report, while the event count and both meter outlines stay.
    for (int missed : {1, 7}) {
        Report([&](ReportValues& v) { v.missedReports = missed; });
        Pass();
        EXPECT_EQ(canvas.Texts(), (std::vector<std::string>{"0"})) << missed;
        EXPECT_TRUE(canvas.Fills(colors::Brown).empty());
        EXPECT_EQ(canvas.Outlines().size(), 2u);
    }
    // The eighth missed report starts the second stage, where each meter is one red block on the
    // very rectangle its outline had.
    Report([](ReportValues& v) { v.missedReports = 8; });
    Pass();
    EXPECT_EQ(canvas.Fills(colors::Red), (std::vector<Box>{{73, 3, 226, 18}, {73, 21, 226, 36}}));
    EXPECT_TRUE(canvas.Outlines().empty());
    // A single good report brings the texts back, so the display keeps no memory of the loss.
    Report([](ReportValues& v) { v.missedReports = 0; });
    Pass();
    EXPECT_GT(canvas.Texts().size(), 2u);
}

TEST_F(StandardDisplay, IdentifiedSignalInRed) {
    s.showDigitalSignals[M] = 1;
    s.identOnDelay = 0;
    Report([](ReportValues& v) { v.signalType = 2; });
    Passes(2);
    const Op* text = canvas.FindText("GSM");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->color, colors::Red);
    EXPECT_EQ((Box{text->left, text->top, 0, 0}), (Box{3, 52, 0, 0}));
    EXPECT_TRUE(canvas.TextColorRestored());

    // A new panel starts without the signal confirmed above, so type 5 has to be confirmed from
    // the beginning.
    panel = std::make_unique<CDlgKestal>(M);
    Report([](ReportValues& v) {
        v.goodReports = 5;
        v.signalType = 5;
    });
    Passes(2);
    // This has to hold before the texts are checked: the signal is confirmed and still shows no
    // name, so the missing text is not just a confirmation that has yet to come.
    ASSERT_EQ(St().confirmedSignalType, 5);
    EXPECT_EQ(canvas.Texts(), (std::vector<std::string>{"0"}));
}

TEST_F(StandardDisplay, ZeroLevelAndFillTexts) {
    s.showZeroLevel[M] = 1;
    // Values are shown divided by four and rounded: 41 gives 10.25, printed as 10, and 6 gives
    // 1.5, printed as 02. The fill text is 30000 / 65536 = 45.78%.
    s.thresholdDc[M] = 41;
    s.thresholdAc[M] = 6;
    Report([](ReportValues& v) { v.fillFraction = 30000; });
    Pass();
    const Op* zero = canvas.FindText("10 (02)дБ");
    ASSERT_NE(zero, nullptr);
    EXPECT_EQ((Box{zero->left, zero->top, 0, 0}), (Box{3, 1, 0, 0}));
    const Op* fill = canvas.FindText("45.78%");
    ASSERT_NE(fill, nullptr);
    EXPECT_EQ((Box{fill->left, fill->top, 0, 0}), (Box{3, 19, 0, 0}));

    // Adaptation: the levels, and a fill text that blinks while the adaptation fills.
    s.modeFlags = ModeAdaptation;
    s.excludeRangesOn = 1;
    // During adaptation the measured levels replace the thresholds in the text: 101 / 4 = 25.25 is
    // printed as 25 and 1 / 4 as 00. The fill fraction is still the 30000 reported earlier.
    Report([](ReportValues& v) {
        v.levelDc = 101;
        v.levelAc = 1;
    });
    blink = false;
    Pass();
    EXPECT_NE(canvas.FindText("25 (00)дБ"), nullptr);
    EXPECT_EQ(canvas.FindText("45.78%*"), nullptr);
    blink = true;
    Pass();
    EXPECT_NE(canvas.FindText("45.78%*"), nullptr);
}

TEST_F(StandardDisplay, FrequencyTextAndTheDiagnosticLine) {
    s.showFrequency[M] = 1;
    Report([](ReportValues& v) { v.frequencyCode = 1000; });
    Pass();
    const Op* text = canvas.FindText("622MHz");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ((Box{text->left, text->top, 0, 0}), (Box{3, 36, 0, 0}));

    for (double mhz : {0.0, 1250.0}) {
        // DrawFrequency is called directly so that the frequency can be set in the state without a
        // report. No pass runs here to replace the recording, so the canvas is cleared by hand.
        canvas.Clear();
        St().frequencyMHz = mhz;
        DrawFrequency(canvas, g, St(), s, MeterValues{});
        EXPECT_TRUE(canvas.ops.empty()) << mhz;
    }
    s.showSpectrumData = 1;
    Pass();
    // The line shows the reported code 1000 and not the 1250 MHz left in the state by the loop
    // above.
    EXPECT_NE(
        canvas.FindText("freq=1000 levelSP=0 lev1=10 lev2=10 cnt=0 al_off=0 levelADC=0 cnt_on=0 cnt_off=0"),
        nullptr);
}

TEST_F(StandardDisplay, TheRedEventBoxBlinksWhileEventsAreOpen) {
    Report([](ReportValues& v) { v.levelDc = 60; });
    Passes(2);  // the event opens after the box's step
    EXPECT_EQ(canvas.Fills(colors::Red).size(), 2u) << "the markers";
    Pass();
    // The box is drawn after the markers, which is why it is the last red fill.
    EXPECT_EQ(canvas.Fills(colors::Red).back(), (Box{159, 39, 237, 97}));
    blink = false;
    Pass();
    EXPECT_EQ(canvas.Fills(colors::Red).size(), 2u);

    blink = true;
    s.spectrumView = 1;
    s.spectrumSpan = 128;
    // In the spectrum view nothing red is drawn for nine passes, neither the threshold markers nor
    // the box of the event that is still open. blink is on throughout, so the empty passes come
    // from the settling and not from the blink phase.
    for (int pass = 1; pass <= 9; ++pass) {  // the spectrum settles first
        Pass();
        EXPECT_TRUE(canvas.Fills(colors::Red).empty()) << pass;
    }
    Pass();  // the strip's margin mark, then the box in the strip
    EXPECT_EQ(canvas.Fills(colors::Red), (std::vector<Box>{{528, 264, 544, 269}, {513, 2, 560, 16}}));
    EXPECT_EQ(canvas.Outlines(), (std::vector<Box>{{513, 14, 560, 84}})) << "only the level strip";
    EXPECT_EQ(St().persistLimit, 9);
}

TEST_F(StandardDisplay, AdditionalInformationCells) {
    s.showAdditionalInfo[M] = 1;
    Report([](ReportValues& v) { v.barCells = 3; });
    Pass();
    // Bars are 3 wide and repeat every 7 pixels from the left edge: 3, 10, 17.
    EXPECT_EQ(canvas.Fills(colors::Brown),
              (std::vector<Box>{{3, 86, 6, 97}, {10, 86, 13, 97}, {17, 86, 20, 97}}));
    // No power code has been reported, so the mains text stands where the battery would be drawn.
    const Op* mains = canvas.FindText("220B");
    ASSERT_NE(mains, nullptr);
    EXPECT_EQ((Box{mains->left, mains->top, 0, 0}), (Box{81, 81, 0, 0}));
    EXPECT_TRUE(canvas.Fills(colors::Green).empty());
}

TEST(BatteryCells, FromTheSmoothedCode) {
    // Two codes make a cell, counted from 135: (151 - 135) / 2 = 8, which is also the upper limit,
    // so 200 gives 8 as well. Division drops the fraction towards zero, so 134 still gives 0 and
    // 133 is the first code to give -1; there is no lower limit at zero.
    const std::pair<int, int> cases[] = {{151, 8}, {200, 8}, {149, 7}, {137, 1},
                                         {135, 0}, {134, 0}, {133, -1}};
    for (auto [code, cells] : cases) EXPECT_EQ(BatteryCells(code), cells) << code;
}

TEST_F(StandardDisplay, TheBatterySmoothsFromItsFirstCodeAndAnEmptyOneBlinks) {
    s.showAdditionalInfo[M] = 1;
    Pass();
    EXPECT_EQ(St().batteryFiltered, 0);
    Report([](ReportValues& v) { v.powerCode = 151; });
    Pass();
    // The first code is taken whole because the filter is still at 0; averaging from there would
    // show a full battery as empty.
    EXPECT_EQ(St().batteryFiltered, 151);
    EXPECT_EQ(canvas.Outlines().back(), (Box{104, 84, 110, 95})) << "the tip";
    EXPECT_EQ(canvas.Outlines()[canvas.Outlines().size() - 2], (Box{81, 82, 105, 97})) << "the body";
    const auto cells = canvas.Fills(colors::Green);
    ASSERT_EQ(cells.size(), 8u);
    // Eight cells of 3 pixels fill the body exactly: 81 + 8 * 3 = 105.
    EXPECT_EQ(cells[0], (Box{81, 82, 84, 97}));
    EXPECT_EQ(cells[7], (Box{102, 82, 105, 97}));
    Report([](ReportValues& v) { v.powerCode = 135; });
    Pass();
    // A new code moves the filter by a quarter of the difference: 151 + (135 - 151) / 4 = 147.
    EXPECT_EQ(St().batteryFiltered, 147);

    // Empty: blinks once the module has delivered five reports.
    St().batteryFiltered = 135;
    blink = false;
    Pass();
    EXPECT_EQ(canvas.Outlines().size(), 2u) << "the meters only";
    EXPECT_EQ(canvas.Count(Op::Line), 0);
    // Set to the code still being reported, so the filter stays at 135, which is zero cells.
    St().batteryFiltered = 135;
    blink = true;
    Pass();
    EXPECT_EQ(canvas.Outlines().size(), 4u);
    EXPECT_TRUE(canvas.Fills(colors::Green).empty());
    ASSERT_EQ(canvas.Count(Op::Line), 1);
    const auto line =
        std::find_if(canvas.ops.begin(), canvas.ops.end(), [](const Op& op) { return op.kind == Op::Line; });
    // A line is recorded as a move followed by the line, so the operation before it holds the
    // starting point of the stroke through the battery.
    EXPECT_EQ((Box{(line - 1)->left, (line - 1)->top, line->left, line->top}), (Box{81, 99, 107, 80}));

    Report([](ReportValues& v) { v.goodReports = 3; });
    St().batteryFiltered = 135;
    // With blink off an empty battery would vanish, as above; with three good reports it is drawn
    // all the same.
    blink = false;
    Pass();
    EXPECT_EQ(canvas.Fills(colors::Green).size(), 1u) << "one cell during the first five reports";
}

TEST_F(StandardDisplay, TheLostModuleCrossWithTheFramePen) {
    Report([](ReportValues& v) { v.missedReports = 20; });
    Pass();
    std::vector<Op> lines;
    for (const Op& op : canvas.ops)
        if (op.kind == Op::Move || op.kind == Op::Line) lines.push_back(op);
    ASSERT_EQ(lines.size(), 4u);
    // The two diagonals span the drawing area inside the 3-pixel margin, each recorded as a move
    // and a line.
    EXPECT_EQ((Box{lines[0].left, lines[0].top, lines[1].left, lines[1].top}), (Box{3, 3, 237, 97}));
    EXPECT_EQ((Box{lines[2].left, lines[2].top, lines[3].left, lines[3].top}), (Box{237, 3, 3, 97}));
    EXPECT_EQ(lines[1].pen, (Pen{colors::Red, 5}));
    EXPECT_TRUE(canvas.PenRestored());
    EXPECT_TRUE(canvas.Outlines().empty());
    // At this stage even the event count is gone, which was still shown at seven missed reports.
    EXPECT_TRUE(canvas.Texts().empty());
}

}  // namespace
}  // namespace kestal::testing

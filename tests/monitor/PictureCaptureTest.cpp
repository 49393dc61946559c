// The picture a pass keeps when it opens an event: the spectrum as it drew it, or the meters.
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "log/EventPictureFile.h"
#include "log/PictureWriter.h"
#include "monitor/PassRig.h"
#include "monitor/SpectrumDisplay.h"

namespace kestal::testing {
namespace {

// Adds a picture writer to each pass. Context() and Pass() hide the base versions without
// overriding them, so the inherited Passes() would run passes without pictures; the tests below
// call Pass() repeatedly instead.
class PictureCapture : public PassRig {
  protected:
    PassContext Context() {
        PassContext c = PassRig::Context();
        c.pictures = &writer;
        return c;
    }
    void Pass() {
        canvas.Clear();
        UpdatePanel(*panel, Context(), canvas);
    }
    // Drain() comes first so that pictures still queued in the writer are in the file before it is
    // read.
    PictureRead Pictures() {
        writer.Drain();
        return ReadPictureFile(picturesPath);
    }
    // The bars of the last pass: x -> height.
    std::map<int, int> Bars() const {
        // A bar is a move to the baseline followed directly by a line to the same x with the
        // default pen. Lines drawn otherwise, or from x 512 onwards, are not bars and are left
        // out.
        std::map<int, int> bars;
        for (std::size_t i = 0; i + 1 < canvas.ops.size(); ++i) {
            const Op& a = canvas.ops[i];
            const Op& b = canvas.ops[i + 1];
            if (a.kind == Op::Move && b.kind == Op::Line && a.top == SpectrumBaseline && b.left == a.left &&
                a.pen == Pen{} && b.left < 512)
                bars[a.left] = SpectrumBaseline - b.top;
        }
        return bars;
    }
    // Must stay before the writer, which is constructed from it.
    std::string picturesPath = dir.File("protocol.pictures");
    PictureWriter writer{picturesPath};
};

TEST_F(PictureCapture, TheSpectrumAsThePassDrewItWithTheTemplatesShown) {
    canvas = RecordingCanvas(560, 290);
    s.spectrumView = 1;
    s.spectrumSpan = 8;  // averaged bars; template bytes from 5, four points each
    s.spectrumStart = 4096;
    s.showMainTemplate = 1;
    Report([](ReportValues& v) {
        for (int i = 0; i < 512; ++i) {
            v.spectrum[i] = static_cast<std::uint8_t>((i * 7) % 150);
            v.mainTemplate[i] = static_cast<std::uint8_t>(i % 120);
            // This template is not switched on, so the picture must mark it as not shown.
            v.dynamicTemplate[i] = 99;
        }
    });
    for (int i = 0; i < 10; ++i) Pass();  // settled, nothing open
    // No event has opened yet, so there is no picture file at all.
    EXPECT_TRUE(Pictures().missing);
    Report([](ReportValues& v) { v.levelDc = 120; });
    Pass();
    Pass();  // two hits of three: the DC event opens
    ASSERT_TRUE(Open(DetectorDc));
    const PictureRead read = Pictures();
    ASSERT_EQ(read.pictures.size(), 1u);
    const EventPicture& p = read.pictures[0];
    // The second argument is the event's number counted from 1, while Pending() counts from 0.
    EXPECT_EQ(p.key, PictureKeyOf(Pending(0), 1));
    EXPECT_EQ(p.display, PictureDisplay::Spectrum);
    EXPECT_FALSE(p.lost);
    EXPECT_EQ(p.spectrum.start, 4096);
    EXPECT_EQ(p.spectrum.span, 8);
    EXPECT_EQ(p.spectrum.gain, 1);
    EXPECT_TRUE(p.spectrum.mainShown);
    EXPECT_FALSE(p.spectrum.dynamicShown);
    const std::map<int, int> bars = Bars();
    ASSERT_EQ(bars.size(), 511u);  // point 0 lies in the margin
    // The kept level is scaled by 8/6 in whole numbers to get the drawn height: 60 gives 80
    // pixels, and 7 gives 9.
    for (const auto& [x, height] : bars) ASSERT_EQ(p.spectrum.levels[x] * 8 / 6, height) << "point " << x;
    for (int x = 0; x < 512; ++x)
        ASSERT_EQ(p.spectrum.mainTemplate[x], std::min(5 + x / 4, 511) % 120) << "point " << x;
    // The meter values are kept even when the picture shows the spectrum.
    EXPECT_EQ(p.meters.levelDc, 120);
}

TEST_F(PictureCapture, TheMetersInTheStandardDisplayAndTheLastLevelsOfALostModule) {
    canvas = RecordingCanvas(240, 100);
    Report([](ReportValues& v) {
        v.levelDc = 80;
        v.levelScanner = 150;
        v.levelZero = 20;
    });
    Pass();
    Pass();
    ASSERT_TRUE(Open(DetectorDc));
    PictureRead read = Pictures();
    ASSERT_EQ(read.pictures.size(), 1u);
    const EventPicture& p = read.pictures[0];
    EXPECT_EQ(p.display, PictureDisplay::Meters);
    EXPECT_EQ(p.meters.levelDc, 80);
    EXPECT_EQ(p.meters.thresholdDc, 40);
    // Whole cells only: 16 * 40 / 152 gives 4 for DC, where 40 is the level above its threshold,
    // and 130 * 16 / 255 gives 8 for the scanner.
    EXPECT_EQ(p.meters.dcCells, 16 * 40 / (192 - 40));
    EXPECT_EQ(p.meters.scannerCells, (150 - 20) * 16 / 255);
    EXPECT_EQ(p.meters.scale, 16);

    Report([](ReportValues& v) { v.missedReports = LostAfterMissedReports; });
    // One pass is enough here, as the loss of a module does not wait for a second hit the way a
    // level does.
    Pass();  // the lost module's event
    // Replaces the pictures that p refers to, so p must not be used after this.
    read = Pictures();
    ASSERT_EQ(read.pictures.size(), 2u);
    EXPECT_TRUE(read.pictures[1].lost);
    EXPECT_EQ(read.pictures[1].key, PictureKeyOf(Pending(1), 2));
    EXPECT_EQ(read.pictures[1].meters.levelDc, 80);
}

}  // namespace
}  // namespace kestal::testing

// kestal-log and the events' pictures: the JSON lines' summary, --picture N, and the report.
#include <gtest/gtest.h>

#include "LogToolFixture.h"
#include "log/EventPictureFile.h"

namespace kestal::testing {
namespace {

using logtool::Options;
using logtool::Output;

// Runs the tool's engine on a log that has a picture file beside it and checks what the JSON
// lines, --picture and the report make of the pictures. The constructor stores them before a test
// body runs: one that belongs to record 1, one to record 4, and one under number 2 whose start
// time fits no event; record 3 has none. A picture under the right number but with another start
// is not taken for the record's own.
class LogToolPictures : public LogToolTest {
  protected:
    LogToolPictures() {
        const std::vector<EventRecord> events = FixtureEvents(now);
        PictureFile file(dir.File("protocol.pictures"));
        EventPicture spectrum;
        // Record numbers count from 1, so events[0] goes with number 1.
        spectrum.key = PictureKeyOf(events[0], 1);
        spectrum.display = PictureDisplay::Spectrum;
        spectrum.spectrum.span = 128;
        spectrum.spectrum.mainShown = true;
        // The tests read 190 back as 50.0 dB and the 19 below as 5.0 dB, 3.8 units to the decibel.
        spectrum.spectrum.levels[256] = 190;
        spectrum.spectrum.mainTemplate[256] = 19;
        EXPECT_TRUE(file.Append(spectrum));
        EventPicture meters;
        meters.key = PictureKeyOf(events[3], 4);
        meters.meters.levelDc = 100;
        meters.meters.thresholdDc = 80;
        EXPECT_TRUE(file.Append(meters));
        EventPicture stale;  // record 2's number, another event's start: a log deleted since
        stale.key = PictureKeyOf(events[1], 2);
        stale.key.startTime -= 86'400;
        EXPECT_TRUE(file.Append(stale));
    }
    // Run empties out before each call, so these are the lines of the last run alone.
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        std::istringstream in(out.str());
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
};

TEST_F(LogToolPictures, TheJsonLinesCarryTheRecordAndItsPicturesSummary) {
    Options o;
    o.output = Output::Json;
    ASSERT_EQ(Run(o), logtool::Done) << err.str();
    const std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_NE(lines[0].find("\"record\":1,"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(
                  "\"picture\":{\"display\":\"spectrum\",\"lost\":false,\"fromMHz\":70.0,\"toMHz\":1200.0"),
              std::string::npos)
        << lines[0];
    // Point 256 of 512 lies halfway: 70 + 256 * 1130 / 512 = 635.0 MHz.
    EXPECT_NE(lines[0].find("\"peakMHz\":635.0,\"peakDb\":50.0}"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1].find("picture"), std::string::npos);  // the stale one is not its picture
    EXPECT_EQ(lines[2].find("picture"), std::string::npos);
    EXPECT_NE(lines[3].find(
                  "\"picture\":{\"display\":\"meters\",\"lost\":false,\"levelDc\":25.0,\"thresholdDc\":20.0"),
              std::string::npos)
        << lines[3];
}

TEST_F(LogToolPictures, PictureNListsThePointsOrSaysWhyThereIsNone) {
    Options o;
    o.picture = 1;
    ASSERT_EQ(Run(o), logtool::Done) << err.str();
    const std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 3u + 511u);  // window, peak, header, the points right of the margin
    EXPECT_EQ(lines[0], "spectrum 70.0-1200.0 MHz, 2.21 MHz per point, gain x1");
    EXPECT_EQ(lines[1], "peak 50.0 dB at 635.0 MHz");
    EXPECT_EQ(lines[2], "MHz        level(dB)  main(dB)");
    // lines[2] is the header and point 1 follows it, so point 256 stands at 2 + 256.
    EXPECT_EQ(lines[2 + 256], "635.000        50.00      5.00");

    o.output = Output::Json;
    ASSERT_EQ(Run(o), logtool::Done);
    EXPECT_NE(out.str().find("\"levelDb\":[0.0,"), std::string::npos);
    // The picture marks only its main template as shown, so the dynamic one comes as null rather
    // than as zeros.
    EXPECT_NE(out.str().find("\"dynamicTemplateDb\":null"), std::string::npos);

    o = {};
    o.picture = 2;
    // The number matches but the start is a day off, so the picture is refused with its own
    // message, unlike record 3, which has no entry at all.
    EXPECT_EQ(Run(o), logtool::FileError);
    EXPECT_EQ(err.str(),
              "kestal-log: record 2 has no picture (the one under its number was taken of another event)\n");
    o.picture = 3;
    EXPECT_EQ(Run(o), logtool::FileError);
    EXPECT_EQ(err.str(), "kestal-log: record 3 has no picture\n");
    o.picture = 9;
    EXPECT_EQ(Run(o), logtool::FileError);
    EXPECT_EQ(err.str(), "kestal-log: " + LogPath() + " holds no record 9\n");
}

TEST_F(LogToolPictures, TheReportShowsThemAndIsNeverWrittenOverThePictures) {
    Options o;
    o.output = Output::Html;
    o.htmlPath = "-";
    ASSERT_EQ(Run(o), logtool::Done) << err.str();
    EXPECT_NE(out.str().find("<svg"), std::string::npos);
    EXPECT_NE(out.str().find("<TD>DC level</TD><TD>25.00 dB</TD>"), std::string::npos);

    const auto before = std::filesystem::file_size(dir.File("protocol.pictures"));
    o.htmlPath = dir.File("protocol.pictures");
    EXPECT_EQ(Run(o), logtool::UsageError);
    // The refusal must come before the output is opened, since opening it for writing would
    // already empty the file.
    EXPECT_EQ(std::filesystem::file_size(dir.File("protocol.pictures")), before);
}

}  // namespace
}  // namespace kestal::testing

// The events' pictures beside the log: written and read back, kept within their bound, read as
// far as a damaged file is sound, found only under their whole key, and shown by the report.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "log/EventPictureFile.h"
#include "log/LogFixture.h"
#include "log/LogReport.h"
#include "log/LogText.h"
#include "log/PictureForms.h"
#include "log/PictureWriter.h"

namespace kestal::testing {
namespace {

// The key comes from MakeRecord(3, start) and the record number, so a test that builds the same
// record finds this picture again. The meters are raw units: the report prints the first, 100, as
// 25.00 dB and the third, 40, as 10.00 dB, four units to the dB. Changing either breaks the text
// expected from the report.
EventPicture Meters(std::int64_t record, std::int64_t start) {
    EventPicture p;
    p.key = PictureKeyOf(MakeRecord(3, start), record);
    p.meters = {100, 60, 40, 44, 120, 30, 5, 2, 7, 16};
    return p;
}

// Extends Meters, so key and meters stay those of the plain picture. With start 1024 and span 8,
// point x lies at code 1024 + 8 * x. Without templates both shown flags are off and both arrays
// zero, which is the case that encodes shorter.
EventPicture Spectrum(std::int64_t record, std::int64_t start, bool templates = true) {
    EventPicture p = Meters(record, start);
    p.display = PictureDisplay::Spectrum;
    SpectrumPicture& s = p.spectrum;
    s.start = 1024;
    s.span = 8;
    s.mainShown = s.dynamicShown = templates;
    for (int x = 0; x < PicturePoints; ++x) {
        // The remainder is at most 96, so the 180 set at point 300 afterwards is the single
        // maximum; the pattern alone would put 9 there.
        s.levels[x] = static_cast<std::uint8_t>(x % 97);
        s.mainTemplate[x] = templates ? static_cast<std::uint8_t>(x / 4) : 0;
        s.dynamicTemplate[x] = templates ? static_cast<std::uint8_t>(200 - x / 4) : 0;
    }
    s.levels[300] = 180;  // the peak
    return p;
}

// The encoded bytes stand in for comparing meters, levels and templates one by one. A field that
// EncodePicture leaves out would go unnoticed here unless it is among the three compared first.
void ExpectSame(const EventPicture& a, const EventPicture& b) {
    EXPECT_EQ(a.key, b.key);
    EXPECT_EQ(a.display, b.display);
    EXPECT_EQ(a.lost, b.lost);
    EXPECT_EQ(EncodePicture(a), EncodePicture(b));
}

std::int64_t SizeOf(const std::string& path) {
    return static_cast<std::int64_t>(std::filesystem::file_size(path));
}

// Keeps the order of the read, so comparing the result with a list checks the order as well as
// which records survived.
std::vector<std::int64_t> RecordsIn(const PictureRead& read) {
    std::vector<std::int64_t> records;
    for (const EventPicture& p : read.pictures) records.push_back(p.key.record);
    return records;
}

// The path is only a name at first: no file exists there until a test writes one. dir has to be
// declared before path, because members are initialised in that order and path is built from dir.
class PictureFileTest : public ::testing::Test {
  protected:
    TempDir dir;
    std::string path = dir.File("protocol.pictures");
};

// The ending is replaced only where a dot stands inside the last component and is not its first
// character. The dot of "/da.ta/log" belongs to a directory and that of "/data/.log" begins the
// name, so both names are kept whole and get the ending appended.
TEST(PicturePath, BesideTheLogUnderItsName) {
    EXPECT_EQ(PicturesPathFor("/data/protocol.dat"), "/data/protocol.pictures");
    EXPECT_EQ(PicturesPathFor("/data/log"), "/data/log.pictures");
    EXPECT_EQ(PicturesPathFor("/da.ta/log"), "/da.ta/log.pictures");
    EXPECT_EQ(PicturesPathFor("/data/.log"), "/data/.log.pictures");
    EXPECT_EQ(PicturesPathFor("protocol.dat"), "protocol.pictures");
}

TEST_F(PictureFileTest, WhatIsWrittenIsReadBackInOrder) {
    PictureFile file(path);
    const EventPicture written[] = {Meters(1, 100), Spectrum(2, 101), Spectrum(3, 102, false)};
    for (const EventPicture& p : written) ASSERT_TRUE(file.Append(p));
    const PictureRead read = ReadPictureFile(path);
    EXPECT_FALSE(read.damaged);
    ASSERT_EQ(read.pictures.size(), 3u);
    for (int i = 0; i < 3; ++i) ExpectSame(read.pictures[i], written[i]);
    // Masked to its permission bits the mode is 0600: a newly made file can be read and written by
    // its owner alone.
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // A spectrum without templates is a third of one with them: only what was shown is kept.
    EXPECT_EQ(SizeOf(path), 16 + 3 * 12 + 52 + 1594 + 570);
}

TEST_F(PictureFileTest, NoFileReadsAsNone) {
    const PictureRead read = ReadPictureFile(path);
    EXPECT_TRUE(read.missing);
    EXPECT_TRUE(read.pictures.empty());
}

TEST_F(PictureFileTest, TheBoundDropsTheOldestFirst) {
    const std::int64_t bound = 8000;  // five spectra with templates
    PictureFile file(path, bound);
    // One entry takes 12 + 1594 = 1606 bytes, so behind the 16-byte head four entries make 6440
    // and another would make 8046, over the bound. Forty appends therefore force dropping many
    // times, and the checks run after each append, not just at the end.
    for (int n = 1; n <= 40; ++n) {
        ASSERT_TRUE(file.Append(Spectrum(n, 1000 + n)));
        if (n == 1) std::filesystem::permissions(path, std::filesystem::perms(0640));  // the operator's
        ASSERT_LE(SizeOf(path), bound) << "after picture " << n;
        const std::vector<std::int64_t> records = RecordsIn(ReadPictureFile(path));
        ASSERT_FALSE(records.empty());
        EXPECT_EQ(records.back(), n);  // the newest is always there, behind the older ones
        // Steps of exactly one show that dropping takes a run from the front and leaves no gap
        // among the pictures kept.
        for (std::size_t i = 1; i < records.size(); ++i) EXPECT_EQ(records[i], records[i - 1] + 1);
    }
    const std::vector<std::int64_t> records = RecordsIn(ReadPictureFile(path));
    EXPECT_GE(records.size(), 3u);
    EXPECT_GT(records.front(), 30);
    // The copies kept the mode it was given.
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
              std::filesystem::perms(0640));
    // No copy is left behind beside it.
    int files = 0;
    // The temporary directory holds nothing but the picture file, so a count of one also rules out
    // leftovers under names the test doesn't know.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.Path())) ++files;
    EXPECT_EQ(files, 1);
}

// A second writer (the next run of the console) appends behind what the first left.
TEST_F(PictureFileTest, ANewWriterAppendsBehindTheFile) {
    // Each temporary writer is gone at the end of its statement, so the second one can learn where
    // to append only from the file itself.
    ASSERT_TRUE(PictureFile(path).Append(Meters(1, 100)));
    ASSERT_TRUE(PictureFile(path).Append(Meters(2, 101)));
    EXPECT_EQ(RecordsIn(ReadPictureFile(path)), (std::vector<std::int64_t>{1, 2}));
}

// One way to spoil a file of three entries. apply is a plain function pointer, so the lambdas
// can't capture and get the offsets as arguments: secondEntry is 16 + 12 + 52 = 80 and size is 80
// + 2 * 1606 = 3292.
struct Damage {
    const char* name;
    void (*apply)(const std::string& path, std::int64_t secondEntry, std::int64_t size);
    std::vector<std::int64_t> sound;  // the records still read
};

void Truncate(const std::string& path, std::int64_t size) {
    std::filesystem::resize_file(path, static_cast<std::uintmax_t>(size));
}
// XOR with 0x40 changes the byte whatever its value was. Opening with in and out keeps the rest of
// the file, and the second seek is needed because get() has moved the position on and a stream
// must be repositioned between reading and writing.
void FlipByte(const std::string& path, std::int64_t at) {
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekg(at);
    const char c = static_cast<char>(f.get() ^ 0x40);
    f.seekp(at);
    f.put(c);
}

TEST_F(PictureFileTest, ADamagedFileIsReadAsFarAsItIsSoundAndTheNextWriteRepairsIt) {
    // The third entry begins at 1686, so cutting 700 bytes ends the file at 2592, inside it. The
    // flips at 120 and 85 hit the second entry's body and its 12 leading bytes. Record 3 is still
    // intact on disk then, but reading stops at the first unsound entry, so only record 1 is
    // expected.
    const Damage damages[] = {
        {"torn last entry",
         [](const std::string& p, std::int64_t, std::int64_t size) { Truncate(p, size - 700); },
         {1, 2}},
        {"a byte of the second entry's body",
         [](const std::string& p, std::int64_t second, std::int64_t) { FlipByte(p, second + 40); },
         {1}},
        {"the second entry's length",
         [](const std::string& p, std::int64_t second, std::int64_t) { FlipByte(p, second + 5); },
         {1}},
        {"the header", [](const std::string& p, std::int64_t, std::int64_t) { FlipByte(p, 2); }, {}},
        {"garbage behind the last entry",
         [](const std::string& p, std::int64_t, std::int64_t) {
             // All three entries stay whole here, yet the read must still report damage, since
             // bytes follow that form no entry.
             std::ofstream(p, std::ios::binary | std::ios::app) << std::string(100, '\x5a');
         },
         {1, 2, 3}},
        {"only a few bytes of the header",
         [](const std::string& p, std::int64_t, std::int64_t) { Truncate(p, 5); },
         {}},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        // Without this the previous round's file would stay, and its entries would shift the
        // offset taken for the second one. In the first round nothing is there, which remove
        // accepts without an error.
        std::filesystem::remove(path);
        {
            PictureFile file(path);
            ASSERT_TRUE(file.Append(Meters(1, 100)));
            // The size after the first append is the offset at which the second entry begins.
            const std::int64_t second = SizeOf(path);
            ASSERT_TRUE(file.Append(Spectrum(2, 101)));
            ASSERT_TRUE(file.Append(Spectrum(3, 102)));
            d.apply(path, second, SizeOf(path));
        }
        const PictureRead read = ReadPictureFile(path);
        EXPECT_TRUE(read.damaged);
        EXPECT_EQ(RecordsIn(read), d.sound);
        // The next run's first picture is read behind the sound part, the damage gone.
        ASSERT_TRUE(PictureFile(path).Append(Meters(9, 200)));
        const PictureRead repaired = ReadPictureFile(path);
        std::vector<std::int64_t> expected = d.sound;
        expected.push_back(9);
        EXPECT_FALSE(repaired.damaged);
        EXPECT_EQ(RecordsIn(repaired), expected);
    }
}

TEST(PictureDecoding, BytesNoPictureWasMadeOfAreRefused) {
    const std::vector<std::uint8_t> good = EncodePicture(Spectrum(2, 101));
    EventPicture p;
    ASSERT_TRUE(DecodePicture(good.data(), good.size(), p));
    EXPECT_FALSE(DecodePicture(good.data(), good.size() - 1, p));  // short
    std::vector<std::uint8_t> longer = good;
    longer.push_back(0);
    EXPECT_FALSE(DecodePicture(longer.data(), longer.size(), p));
    // Each round spoils one field of an otherwise good encoding, so a refusal can be due to that
    // field alone.
    const struct {
        std::size_t offset;
        std::uint8_t value;
    } fields[] = {{16, 32} /* module */, {17, 7} /* display */, {20, 0x80} /* flags */,
                  {54, 3} /* span */,    {55, 2} /* gain */,    {0, 0} /* record 0 */};
    for (const auto& f : fields) {
        std::vector<std::uint8_t> bad = good;
        // The record number fills eight bytes, so all of them are cleared and the result is 0 in
        // either byte order. Offset 0 marks this case; its value is not used.
        if (f.offset == 0)
            std::fill(bad.begin(), bad.begin() + 8, 0);
        else
            bad[f.offset] = f.value;
        EXPECT_FALSE(DecodePicture(bad.data(), bad.size(), p)) << "offset " << f.offset;
    }
}

// A picture is the event's only under its whole key: after the log was deleted or rotated, the
// record under the same number is another event.
TEST(PictureKeys, APictureIsFoundOnlyUnderItsWholeKey) {
    // Same arguments as in Meters(1, 100), so the keys agree. Each copy below changes one part of
    // the key, the start time, the module or an alarm kind, and must miss on that part alone.
    EventRecord record = MakeRecord(3, 100);
    PictureIndex index({Meters(1, 100)});
    ASSERT_NE(index.Find(PictureKeyOf(record, 1)), nullptr);
    EXPECT_EQ(index.Find(PictureKeyOf(record, 2)), nullptr);
    EventRecord other = record;
    other.startTime = 101;
    EXPECT_EQ(index.Find(PictureKeyOf(other, 1)), nullptr);
    other = record;
    other.module = 4;
    EXPECT_EQ(index.Find(PictureKeyOf(other, 1)), nullptr);
    other = record;
    other.alarmKinds[Scanner] = 1;
    EXPECT_EQ(index.Find(PictureKeyOf(other, 1)), nullptr);
    // FindRecord goes by the number only, so a hit here doesn't prove that the picture belongs to
    // the event.
    EXPECT_NE(index.FindRecord(1), nullptr);
}

TEST_F(PictureFileTest, TheWriterWritesOnItsThreadAndAClearRemovesWhatCameBefore) {
    {
        // The scope makes the destructor run before the file is read again. Drain is what allows
        // reading earlier: it returns once the five pictures are in the file.
        PictureWriter writer(path);
        for (int n = 1; n <= 5; ++n) EXPECT_TRUE(writer.Keep(Spectrum(n, 100 + n)));
        writer.Drain();
        EXPECT_EQ(RecordsIn(ReadPictureFile(path)).size(), 5u);
        // Whether the thread has already written record 6 when Clear comes is left open; either
        // way it must be missing at the end.
        writer.Keep(Meters(6, 106));
        writer.Clear();
        writer.Keep(Meters(1, 500));  // the new log's first event
        writer.Keep(Meters(2, 501));  // written by the destructor at the latest
        EXPECT_EQ(writer.Health().failed, 0u);
    }
    EXPECT_EQ(RecordsIn(ReadPictureFile(path)), (std::vector<std::int64_t>{1, 2}));
    // The number 1 was used before the clear too, with start time 101; 500 proves that the new
    // picture is the one found.
    EXPECT_EQ(ReadPictureFile(path).pictures[0].key.startTime, 500);
}

TEST_F(PictureFileTest, AWriteThatFailsIsCountedUntilOneSucceedsAndNothingIsLeftBeside) {
    // Opening a directory for writing fails with EISDIR, which gives each write the same known
    // error.
    std::filesystem::create_directory(path);  // not a file the pictures can go into
    PictureWriter writer(path);
    writer.Keep(Meters(1, 100));
    writer.Keep(Meters(2, 101));
    writer.Drain();
    EXPECT_EQ(writer.Health().failed, 2u);
    EXPECT_EQ(writer.Health().written, 0u);
    EXPECT_EQ(writer.Health().error, EISDIR);
    EXPECT_TRUE(writer.Health().failing);
    EXPECT_TRUE(std::filesystem::is_empty(path));

    // remove deletes a directory only when it is empty, which the check before has made sure of.
    // Afterwards failing turns false, while failed keeps its total of 2.
    std::filesystem::remove(path);  // the operator mends it: the next picture goes in
    writer.Keep(Meters(3, 102));
    writer.Drain();
    EXPECT_FALSE(writer.Health().failing);
    EXPECT_EQ(writer.Health().failed, 2u);
    EXPECT_EQ(RecordsIn(ReadPictureFile(path)), std::vector<std::int64_t>{3});
}

// ---- the report ----

class PictureReport : public ::testing::Test {
  protected:
    // Slot 3 is the module MakeRecord(3, ...) names, so the markup reaches the report through the
    // event rows. s is declared further down but is zeroed before this body runs, so the copy
    // lands in a clean block.
    PictureReport() {
        std::strcpy(s.moduleName[3], "<img src=x onerror=alert(1)>");
        s.moduleCount = 8;
    }
    std::string Report(std::span<const EventRecord> records, std::span<const std::int64_t> numbers,
                       const PictureIndex& pictures) {
        return LogReportText({s, "_", "_", "10", records, numbers, &pictures});
    }
    SettingsBlock s{};
};

// The search resumes one character after each hit, so overlapping occurrences count as well.
std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST_F(PictureReport, EachPictureFollowsItsEventsRowAndTheTextsStayEscaped) {
    const EventRecord records[] = {MakeRecord(3, 100), MakeRecord(3, 160), MakeRecord(3, 220)};
    const std::int64_t numbers[] = {1, 2, 3};
    const PictureIndex pictures({Spectrum(1, 100), Meters(3, 220)});
    const std::string text = Report(records, numbers, pictures);
    EXPECT_EQ(Count(text, "<svg"), 1u);
    EXPECT_EQ(Count(text, "</svg>"), 1u);
    // Record 2 has no picture and must get no row for one: three events, two picture rows.
    EXPECT_EQ(Count(text, "<TR><TD colspan=\"12\">"), 2u);
    // The spectrum below record 1's row (N 1: sorted by the file order), the meters below record 3's.
    const std::size_t row1 = text.find("<TR><TD align=middle>1</TD>");
    const std::size_t row2 = text.find("<TR><TD align=middle>2</TD>");
    const std::size_t row3 = text.find("<TR><TD align=middle>3</TD>");
    const std::size_t svg = text.find("<svg");
    // The spectrum of record 1 carries the same meters, so a first hit behind row 3 also shows
    // that they are not printed with the spectrum.
    const std::size_t meters = text.find("<TD>DC level</TD><TD>25.00 dB</TD><TD>threshold 10.00 dB</TD>");
    ASSERT_NE(meters, std::string::npos);
    EXPECT_TRUE(row1 < svg && svg < row2) << text;
    EXPECT_GT(meters, row3);
    // The peak of the spectrum in its readout: point 300 at span 8 from code 1024.
    EXPECT_NE(text.find(Format("Peak level=%.1fdB at %.1fMHz", 180 * 50.0 / 190,
                               (1024 + 8 * 300) * 1130.0 / 65536 + 70)),
              std::string::npos);
    EXPECT_EQ(text.find("<img"), std::string::npos);
    EXPECT_NE(text.find("&lt;img src=x onerror=alert(1)&gt;"), std::string::npos);
}

TEST_F(PictureReport, APictureOfAnotherEventUnderTheSameNumberIsNotShown) {
    // The log was deleted: record 1 is a new event, the picture under 1 is the old one's.
    const EventRecord records[] = {MakeRecord(3, 900)};
    const std::int64_t numbers[] = {1};
    const PictureIndex pictures({Spectrum(1, 100)});
    EXPECT_EQ(Report(records, numbers, pictures).find("<svg"), std::string::npos);
    // And without the records' numbers nothing is guessed.
    EXPECT_EQ(LogReportText({s, "_", "_", "10", records, {}, &pictures}).find("<svg"), std::string::npos);
}

TEST(PictureSvg, TheBarsAndTemplatesFollowThePanelsPlot) {
    EventPicture p = Spectrum(1, 100);
    SpectrumPicture& s = p.spectrum;
    std::fill(std::begin(s.levels), std::end(s.levels), 0);
    // Both values use one scale of 4 pixels to 3 units: 60 rises 80 to y 197, and 30 rises 40 to y
    // 237.
    s.levels[10] = 60;                                                    // 80 pixels up from 277
    std::fill(std::begin(s.mainTemplate), std::end(s.mainTemplate), 30);  // 40 pixels up
    s.dynamicShown = false;
    const std::string svg = PictureHtml(p);
    // Equal neighbours are merged into one horizontal stroke, so the single bar of point 10 is the
    // only break in the base line between 1 and 512.
    EXPECT_NE(svg.find("<path d=\"M1 277H10V197H11V277H512V277Z\" fill=\"#000000\"/>"), std::string::npos)
        << svg;
    EXPECT_NE(svg.find("<path d=\"M1 237H512\" fill=\"none\" stroke=\"#ff0000\"/>"), std::string::npos)
        << svg;
    // The dynamic template's values are still in the picture; the cleared flag alone has to keep
    // its colour out of the drawing.
    EXPECT_EQ(svg.find("#008000"), std::string::npos);
    p.lost = true;
    EXPECT_NE(PictureHtml(p).find("the module had stopped answering"), std::string::npos);
}

}  // namespace
}  // namespace kestal::testing

// additions.cfg: the console's own display additions in a text file beside current.cfg.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "settings/Additions.h"

namespace kestal {
namespace {

namespace fs = std::filesystem;

// The parse starts from default additions, so whatever the text leaves out shows as its default in
// the result. With problems null the caller gets no list of complaints.
ConsoleAdditions Parsed(std::string_view text, std::vector<std::string>* problems = nullptr) {
    ConsoleAdditions a;
    ParseAdditions(text, a, problems);
    return a;
}

// Panels 0 and 31 are the two ends of the array. The text counts them from 1, so they must appear
// as sections 1 and 32.
TEST(AdditionsText, WhatIsWrittenReadsBackTheSame) {
    ConsoleAdditions a;
    a.bandMarks = 1;
    a.panel[0].maxHold = 1;
    a.panel[0].averageSweeps = 16;
    a.panel[31].waterfall = 1;
    a.panel[31].waterfallHistory = 128;
    const std::string text = FormatAdditions(a);
    std::vector<std::string> problems;
    EXPECT_EQ(Parsed(text, &problems), a);
    EXPECT_TRUE(problems.empty());
    // Only the panels that differ from the defaults get a section.
    EXPECT_NE(text.find("[panel 1]\n"), std::string::npos);
    EXPECT_NE(text.find("[panel 32]\n"), std::string::npos);
    // panel[1] was left at its defaults, so section 2 must be absent.
    EXPECT_EQ(text.find("[panel 2]"), std::string::npos);
    EXPECT_NE(text.find("band_marks = on\n"), std::string::npos);
    EXPECT_NE(text.find("version = 1\n"), std::string::npos);
}

// Hand-written forms the reader has to accept: CR LF line ends, keys and section names in any
// case, spaces inside the brackets and around the equals sign, a leading zero, a plus sign, and
// both comment marks. "[ Panel 03 ]" therefore lands in panel[2].
TEST(AdditionsText, ReadsAsPeopleWriteIt) {
    const ConsoleAdditions a = Parsed(
        "  # by hand\r\n"
        "BAND_MARKS=Yes\r\n"
        "[ Panel 03 ]\n"
        "max_hold   =   true\n"
        "average_sweeps = +8\n"
        "; another comment\n");
    EXPECT_EQ(a.bandMarks, 1);
    EXPECT_EQ(a.panel[2].maxHold, 1);
    EXPECT_EQ(a.panel[2].averageSweeps, 8);
    // Nothing here may be taken for an unknown line, which would be carried along in kept.
    EXPECT_TRUE(a.kept.empty());
}

// Each bad line stands second, below the section header, hence the ":2:" in the messages. The
// texts in said are searched for within the message, so some cases give only the part that
// matters.
TEST(AdditionsText, ABadValueTakesItsDefaultWithALineSayingSo) {
    struct Case {
        const char* line;
        const char* said;
    } cases[] = {
        {"max_hold = maybe", "additions.cfg:2: max_hold = maybe is not on or off; off is used"},
        {"average_sweeps = 65",
         "additions.cfg:2: average_sweeps = 65 is not a whole number from 0 to 64; 0 is used"},
        {"average_sweeps = 4x", "is not a whole number from 0 to 64; 0 is used"},
        {"average_sweeps = 99999999999999", "is not a whole number from 0 to 64"},
        {"waterfall_history = -1", "waterfall_history = -1 is not a whole number from 16 to 256; 64 is used"},
        {"waterfall_history =", "waterfall_history =  is not a whole number"},
        {"just words", "additions.cfg:2: \"just words\" is no key = value line; ignored"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> problems;
        const ConsoleAdditions a = Parsed(std::string("[panel 1]\n") + c.line + "\n", &problems);
        // The bad value must leave the whole panel at its defaults, not cut to the nearest limit:
        // 65 gives 0, not 64.
        EXPECT_EQ(a.panel[0], PanelAdditions{}) << c.line;
        // This must stop the test when it fails, because problems[0] is read next.
        ASSERT_EQ(problems.size(), 1u) << c.line;
        EXPECT_NE(problems[0].find(c.said), std::string::npos) << problems[0];
    }
}

// Unknown keys, unknown sections and a panel number beyond the array are no problems to report;
// they are carried through a read and a write. The place matters: if max_hold of panel 40 lost its
// header, the next read would give it to whichever section came before.
TEST(AdditionsText, LinesOfANewerConsoleAreKeptInTheirPlaces) {
    const std::string newer =
        "version = 3\n"
        "sky_colour = blue\n"
        "[panel 2]\n"
        "max_hold = on\n"
        "hold_decay = 5\n"
        "[panel 40]\n"
        "max_hold = on\n"
        "[office]\n"
        "url = http://example.invalid/\n";
    std::vector<std::string> problems;
    const ConsoleAdditions a = Parsed(newer, &problems);
    EXPECT_TRUE(problems.empty());
    EXPECT_EQ(a.panel[1].maxHold, 1);
    const std::string again = FormatAdditions(a);
    // Searching for a header together with the line below it shows that the line still belongs to
    // its section.
    for (const char* line : {"sky_colour = blue\n", "[panel 2]\nmax_hold = on\n", "hold_decay = 5\n",
                             "[panel 40]\nmax_hold = on\n", "[office]\nurl = http://example.invalid/\n"})
        EXPECT_NE(again.find(line), std::string::npos) << line << "\n---\n" << again;
    EXPECT_EQ(Parsed(again), a);
}

// Whatever the bytes, the parse never fails, and what is written of it reads back the same.
TEST(AdditionsText, AnyBytesReadAndWriteBackStably) {
    // The fixed seed gives the same texts on every run, so a failure can be repeated.
    std::mt19937 random(28);
    using namespace std::string_literals;
    // Built from the characters of real headers and keys, so that random picks often come near
    // valid syntax. The zero byte is added as a char, since a plain string literal would end at
    // it.
    const std::string alphabet = "[]=#; \t\r\npanel 1230max_hold=on\x01\xff"s + '\0' + "average_sweeps";
    for (int round = 0; round < 300; ++round) {
        std::string text;
        const int length = static_cast<int>(random() % 400);
        for (int i = 0; i < length; ++i) text += alphabet[random() % alphabet.size()];
        const ConsoleAdditions once = Parsed(text);
        for (const PanelAdditions& p : once.panel) {
            EXPECT_TRUE(p.maxHold == 0 || p.maxHold == 1);
            EXPECT_TRUE(p.averageSweeps >= 0 && p.averageSweeps <= 64);
        }
        // The text itself need not come back, only its meaning: one parse, written out and parsed
        // again, must equal the first parse.
        EXPECT_EQ(Parsed(FormatAdditions(once)), once) << text;
    }
}

// The process id and the test name make the folder's name, so tests running side by side do not
// share one.
struct AdditionsFile : ::testing::Test {
    fs::path dir;
    void SetUp() override {
        dir = fs::temp_directory_path() / ("kestal-additions-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an interrupted run under the same name may have left behind; the directory
        // counts below rely on an empty start.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string Path() const { return (dir / AdditionsFileName).string(); }
};

TEST_F(AdditionsFile, ANewFileIsTheOwnersAloneAndNoTemporaryStays) {
    ConsoleAdditions a;
    a.panel[4].waterfall = 1;
    std::string error;
    ASSERT_TRUE(WriteAdditions(Path(), a, &error)) << error;
    struct stat st {};
    ASSERT_EQ(::stat(Path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The one entry is the additions file itself; a leftover temporary would make it two.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);

    ConsoleAdditions back;
    std::vector<std::string> problems;
    EXPECT_EQ(ReadAdditions(Path(), back, &problems), AdditionsRead::Loaded);
    EXPECT_EQ(back, a);

    // A rewrite keeps the mode the operator gave the file.
    fs::permissions(Path(), fs::perms(0640));
    // The group read bit set above must survive the write, so a fixed 0600 on every save would
    // fail here.
    ASSERT_TRUE(WriteAdditions(Path(), ConsoleAdditions{}, &error)) << error;
    ASSERT_EQ(::stat(Path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// A missing file is an ordinary case and reports nothing, while something other than a regular
// file at the path is reported by the read and refused by the write.
TEST_F(AdditionsFile, WhatIsNoFileOfOursIsNeitherReadNorReplaced) {
    ConsoleAdditions a;
    std::vector<std::string> problems;
    EXPECT_EQ(ReadAdditions(Path(), a, &problems), AdditionsRead::Missing);
    EXPECT_TRUE(problems.empty());

    ASSERT_EQ(::mkfifo(Path().c_str(), 0600), 0);  // a reader that never comes must not hang us
    // Opening a FIFO for reading normally waits for a writer, so a plain open would stall the test
    // here.
    EXPECT_EQ(ReadAdditions(Path(), a, &problems), AdditionsRead::Unreadable);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("not a regular file"), std::string::npos);
    std::string error;
    EXPECT_FALSE(WriteAdditions(Path(), a, &error));
    EXPECT_NE(error.find("not a regular file"), std::string::npos);
    // A write that renamed a new file over the path would have removed the FIFO.
    EXPECT_TRUE(fs::is_fifo(Path()));
}

TEST_F(AdditionsFile, AFileTooLongToBeOursIsReadInPartAndKept) {
    {
        // The inner scope closes the stream, so all the text is in the file before it is read.
        std::ofstream out(Path());
        out << "[panel 1]\nmax_hold = on\n";
        // The lines come to 668,890 bytes, far more than a real file needs.
        for (int i = 0; i < 40000; ++i) out << "filler_" << i << " = x\n";
    }
    ConsoleAdditions a;
    std::vector<std::string> problems;
    EXPECT_EQ(ReadAdditions(Path(), a, &problems), AdditionsRead::Partial);
    // The setting stands at the very start, inside the part that is read, so it still takes
    // effect.
    EXPECT_EQ(a.panel[0].maxHold, 1);
    ASSERT_FALSE(problems.empty());
    // The refusal to write over the file is looked for in the last message; others may come before
    // it.
    EXPECT_NE(problems.back().find("not written over"), std::string::npos);
}

}  // namespace
}  // namespace kestal

// The list as CSV fields and ISO times, and a log followed as it grows.
#include <gtest/gtest.h>

#include <filesystem>
#include <limits>

#include "log/LogExport.h"
#include "log/LogFixture.h"
#include "log/LogFollow.h"
#include "log/LogQuery.h"
#include "log/TimeZone.h"

namespace kestal::testing {
namespace {

// Commas, quotes, line breaks and blanks at either end cause quoting, and inner quotes are
// doubled. Blanks or colons inside a text, as in the time, don't, and an empty text stays an empty
// field without quotes.
TEST(LogExport, CsvFieldsAreQuotedWhereRfc4180NeedsItOrBlanksWouldBeLost) {
    const struct {
        std::string text, field;
    } cases[] = {
        {"", ""},
        {"14-11 22:03:20", "14-11 22:03:20"},
        {"1 Gate, east", "\"1 Gate, east\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\r\nlines", "\"two\r\nlines\""},
        {" GSM900 base", "\" GSM900 base\""},
        {">20.0dB  ", "\">20.0dB  \""},
    };
    for (const auto& c : cases) EXPECT_EQ(CsvField(c.text), c.field) << c.text;
    EXPECT_EQ(LogCsvHeader(),
              "N,Module,Time,Duration,Duration(s),Frequency SA(MHz),Width(MHz),Level SA(dB),Level zero(dB),"
              "Level DC(dB),Level AC(dB),Type of signal,Comment\r\n");
}

// A text that begins with =, +, -, @ or a tab gets an apostrophe in front and is then quoted, even
// where it holds no comma. A text that is a number as a whole is exempt: "-12.5" passes, "-2+3"
// doesn't. In "3 =name" the sign isn't first, so nothing happens.
TEST(LogExport, CsvCellsASpreadsheetWouldRunAsFormulasAreGuarded) {
    const struct {
        std::string text, cell;
    } cases[] = {
        {"=HYPERLINK(\"http://x\")", "\"'=HYPERLINK(\"\"http://x\"\")\""},
        {"+1+1", "\"'+1+1\""},
        {"-2+3", "\"'-2+3\""},
        {"@SUM(A1)", "\"'@SUM(A1)\""},
        {"\tcmd", "\"'\tcmd\""},
        {"-12.5", "-12.5"},  // a number stays one
        {"3 =name", "3 =name"},
        {"1 Gate, east", "\"1 Gate, east\""},
    };
    for (const auto& c : cases) EXPECT_EQ(CsvTextCell(c.text), c.cell) << c.text;
}

TEST(LogExport, IsoTimesCarryTheLocalOffsetAndADamagedTimeGivesNone) {
    {
        // POSIX zone strings count westward, so CET-1 lies one hour ahead of UTC: 22:13:20 UTC
        // becomes 23:13:20+01:00. The inner block ends this zone before the next one is set.
        TimeZone zone("CET-1");
        EXPECT_EQ(IsoLocalTime(1'700'000'000), "2023-11-14T23:13:20+01:00");
    }
    TimeZone zone("UTC");
    EXPECT_EQ(IsoLocalTime(0), "1970-01-01T00:00:00+00:00");
    // A year that far off doesn't fit the int in which the C library's broken-down time keeps it,
    // so no local time can be formed.
    EXPECT_EQ(IsoLocalTime(std::numeric_limits<std::int64_t>::max()), "");
    EXPECT_EQ(IsoLocalTime(std::numeric_limits<std::int64_t>::min()), "");
}

// These tests rewrite the log between polls and compare what a follower reports. A record with
// duration 0 counts as open, as MakeRecord leaves it; Closed gives it 30 seconds.
class LogFollowTest : public LogFixture {
  protected:
    // Module 1 only, and no event that began before now - 1000.
    LogFollower Follower() {
        // moduleSelected counts from 0, so records made with module 0 pass and those with 1 are
        // filtered out. toOn stays off, so the 0 passed as the end sets no limit.
        filter.useConditions = filter.fromOn = filter.selectedModulesOn = 1;
        filter.moduleSelected[0] = 1;
        return LogFollower(LogPath(), filter, now - 1000, 0);
    }
    EventRecord Closed(int module, std::int64_t start) {
        EventRecord r = MakeRecord(module, start);
        r.duration = 30;
        return r;
    }
    LogFilter filter{};
};

TEST_F(LogFollowTest, NewRecordsAndClosesOfWatchedOnesArriveOnceEach) {
    const EventRecord open = MakeRecord(0, now - 10), tooOld = MakeRecord(0, now - 5000);
    WriteAll(LogPath(), {tooOld, Closed(0, now - 20), open, MakeRecord(1, now - 5)});
    LogFollower follower = Follower();
    StartTimeIndex index;
    // Start counts and indexes all four records whether or not the filter takes them, because
    // positions are places in the file. What was there at the start is not reported, so the first
    // Poll is empty.
    EXPECT_EQ(follower.Start(&index), 4);
    EXPECT_EQ(index.Count(), 4);
    EXPECT_EQ(follower.Watched(), 1u);  // the open one of module 1 in the period
    EXPECT_TRUE(follower.Poll().empty());

    EventRecord closed = open;
    closed.duration = 44;
    EventRecord later = MakeRecord(0, now + 5);
    // Position 2 now has a duration and 4 and 5 are new. Module 1 at position 4 is filtered out,
    // leaving one close and one new record, closes first.
    WriteAll(LogPath(),
             {tooOld, Closed(0, now - 20), closed, MakeRecord(1, now - 5), MakeRecord(1, now + 1), later});
    const auto changes = follower.Poll();
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_TRUE(changes[0].closed);
    EXPECT_EQ(changes[0].position, 2);
    EXPECT_EQ(changes[0].record.duration, 44);
    EXPECT_FALSE(changes[1].closed);
    EXPECT_EQ(changes[1].position, 5);
    EXPECT_EQ(follower.Watched(), 1u);  // the new open one
    EXPECT_TRUE(follower.Poll().empty());
}

TEST_F(LogFollowTest, ATornRecordWaitsUntilWholeAndADeletedLogIsFollowedAnew) {
    const EventRecord first = Closed(0, now - 10), second = Closed(0, now - 5);
    WriteAll(LogPath(), {first});
    LogFollower follower = Follower();
    follower.Start();
    // 40 bytes are less than a whole record. The follower must not step over them, or the complete
    // record would be missed on the next poll.
    std::string half(reinterpret_cast<const char*>(&second), 40);
    WriteAll(LogPath(), {first}, half);
    EXPECT_TRUE(follower.Poll().empty());
    WriteAll(LogPath(), {first, second});
    ASSERT_EQ(follower.Poll().size(), 1u);

    // One record where two had been read: the log has shrunk, so reading starts over at position
    // 0.
    WriteAll(LogPath(), {Closed(0, now - 1)});  // deleted, and a new event written
    const auto changes = follower.Poll();
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].position, 0);
    EXPECT_EQ(changes[0].record.startTime, now - 1);

    // Replaced by a longer log (moved over it): another file at the name, followed from its start.
    WriteAll(dir.File("copy.dat"), {first, second, Closed(0, now - 2)});
    // The new file is longer than the one followed, so by its length it could pass for an append.
    // Then positions 1 and 2 alone would come; 0, 1, 2 prove that the change of file was noticed.
    std::filesystem::rename(dir.File("copy.dat"), LogPath());
    std::vector<std::int64_t> positions;
    for (const LogChange& change : follower.Poll()) positions.push_back(change.position);
    EXPECT_EQ(positions, (std::vector<std::int64_t>{0, 1, 2}));

    std::filesystem::remove(LogPath());
    EXPECT_TRUE(follower.Poll().empty());  // a missing log is waited for
    WriteAll(LogPath(), {Closed(0, now - 3)});
    EXPECT_EQ(follower.Poll().size(), 1u);
}

// kestal-log --follow and a log window's list take the same records at the period's bounds:
// From exclusive, To inclusive.
TEST_F(LogFollowTest, FollowingAndTheListAgreeAtThePeriodsBounds) {
    constexpr std::int64_t from = 1000, to = 2000;
    // The list takes its filter from the settings, under the index 0 passed last to ReadEventLog;
    // copying it gives the follower the same conditions.
    LogFilter& listed = settings.logFilter[0];
    listed.useConditions = listed.fromOn = listed.toOn = 1;
    filter = listed;
    const struct {
        std::int64_t start;
        bool taken;
    } cases[] = {{from - 1, false}, {from, false}, {from + 1, true}, {to, true}, {to + 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        WriteAll(LogPath(), {});
        // Started on an empty log, so the record written next arrives as new and is judged by the
        // period alone.
        LogFollower follower(LogPath(), filter, from, to);
        follower.Start();
        WriteAll(LogPath(), {Closed(0, c.start)});
        EXPECT_EQ(follower.Poll().size(), c.taken ? 1u : 0u) << "followed";

        EventLog listing(settings, [this] { return now; });  // a window opened on this file
        listing.SetPath(LogPath());
        // The span below has a fixed extent, so the vector must hold exactly MaxListedRecords
        // elements.
        std::vector<EventRecord> out(EventLog::MaxListedRecords);
        const LogQueryResult result = listing.ReadEventLog(
            std::span<EventRecord, EventLog::MaxListedRecords>(out.data(), out.size()), from, to, 0);
        EXPECT_EQ(result.copied, c.taken ? 1 : 0) << "listed";
    }
}

// A period is a stretch of the file, not of start times: a follower started before records were
// appended and a re-run of the query afterwards take the same of them, clock set-backs included.
TEST_F(LogFollowTest, FollowingTakesWhatARerunOfTheQueryLists) {
    constexpr std::int64_t from = 1000, to = 2000;
    const struct {
        const char* what;
        bool toOn;
        std::vector<std::int64_t> before, appended;  // start times, in file order
        // With From 1000, the first case begins its period at 1500, position 1, so 800 behind it
        // is taken although it is earlier than From. With To 2000, 2100 in the fourth case closes
        // the period and 1900 behind it is left out, though its time would fit.
        std::vector<std::int64_t> taken;             // positions of the appended ones taken
    } cases[] = {
        {"a set-back after the period began", false, {900, 1500}, {800, 1600}, {2, 3}},
        {"the period begins among the appended", false, {900}, {950, 1100, 700}, {2, 3}},
        {"nothing later than From yet", false, {900}, {1000, 999}, {}},
        {"a record later than To ends the period", true, {1500}, {1800, 2100, 1900}, {1}},
        {"the period ended before following began", true, {1500, 2500}, {1600}, {}},
        {"a set-back within To", true, {900, 1500}, {500, 2000}, {2, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        filter = {};
        filter.useConditions = filter.fromOn = 1;
        filter.toOn = c.toOn;
        std::vector<EventRecord> records;
        for (std::int64_t start : c.before) records.push_back(Closed(0, start));
        WriteAll(LogPath(), records);
        LogFollower follower(LogPath(), filter, from, to);
        follower.Start();
        for (std::int64_t start : c.appended) records.push_back(Closed(0, start));
        // The query returns records without their positions, so each one carries its own in
        // levelDc. The few records of a case fit easily into a byte.
        for (std::size_t p = 0; p < records.size(); ++p) records[p].levelDc = static_cast<std::uint8_t>(p);
        WriteAll(LogPath(), records);

        std::vector<std::int64_t> followed;
        for (const LogChange& change : follower.Poll()) followed.push_back(change.position);
        EXPECT_EQ(followed, c.taken) << "followed";

        StartTimeIndex index;
        // The query runs once without an index and once with an empty one handed in, and both must
        // list the same. The cast gives both entries one type, which the braced list needs.
        for (StartTimeIndex* seek : {static_cast<StartTimeIndex*>(nullptr), &index}) {
            LogQuery rerun(LogPath(), filter, from, to, INT64_MAX, seek);
            rerun.Run();
            std::vector<std::int64_t> listed;
            // The rerun also lists records that were there before following began; dropping
            // positions below before.size() leaves the appended ones to compare.
            for (const EventRecord& r : rerun.Records())
                if (r.levelDc >= c.before.size()) listed.push_back(r.levelDc);
            EXPECT_EQ(listed, c.taken) << (seek ? "listed through the index" : "listed");
        }
    }
}

TEST_F(LogFollowTest, AResumedFollowerReportsTheClosesOfWhatWasOpenAndNewRecordsInPortions) {
    std::vector<EventRecord> records;
    for (int i = 0; i < 10; ++i) records.push_back(Closed(0, now + i));
    records[2].duration = 0;  // open when the place was kept
    records[4].duration = 0;
    WriteAll(LogPath(), records);
    // An empty filter takes every record, so only the place given to Resume decides what is
    // reported.
    LogFollower follower(LogPath(), LogFilter{}, 0, 0);
    records[2].duration = 12;  // closed since
    WriteAll(LogPath(), records);
    // Resume replaces Start: reading goes on at position 6, and 2 and 4 are watched as open.
    // Record 2 was closed in the meantime, which the first poll must catch up on.
    follower.Resume(6, {2, 4});
    auto changes = follower.Poll(3);
    // The limit of 3 counts new records only: the close of 2 comes on top of 6, 7 and 8. Position
    // 9 waits for the next poll.
    ASSERT_EQ(changes.size(), 4u);
    EXPECT_TRUE(changes[0].closed);
    EXPECT_EQ(changes[0].position, 2);
    EXPECT_EQ(changes[1].position, 6);
    EXPECT_EQ(changes[3].position, 8);
    EXPECT_EQ(follower.Watched(), 1u);  // 4 is still open
    changes = follower.Poll(3);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].position, 9);
    EXPECT_EQ(follower.Restarts(), 0u);
    // One record in place of ten makes the follower begin again, which Restarts counts; reading on
    // in portions did not.
    WriteAll(LogPath(), {Closed(0, now + 50)});
    EXPECT_EQ(follower.Poll().size(), 1u);
    EXPECT_EQ(follower.Restarts(), 1u);
}

}  // namespace
}  // namespace kestal::testing

// The query's lower bound through the start-time index against the plain linear scan, on random
// logs with clocks set back and damaged tails, with the index built by the start-up count, by
// flushes, and rebuilt by the queries themselves.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "log/LogFilterMatch.h"
#include "log/LogFixture.h"
#include "log/LogQuery.h"
#include "log/StartTimeIndex.h"

namespace kestal::testing {
namespace {

// The query as a scan from the start of the file, record by record.
std::vector<EventRecord> LinearQuery(const std::vector<EventRecord>& file, const LogFilter& f,
                                     std::int64_t from, std::int64_t to) {
    std::vector<EventRecord> out;
    // The lower bound only finds a starting point. With from 200 and times 100, 300, 150 the
    // result is 300 and 150: a record after the start stays in even if a clock set back makes it
    // older than the bound.
    std::size_t i = 0;
    if (f.useConditions && f.fromOn) {
        while (i < file.size() && file[i].startTime <= from) ++i;
    }
    for (; i < file.size(); ++i) {
        const EventRecord& r = file[i];
        if (f.useConditions) {
            // The first record past the upper bound ends the scan, so later records are left out
            // even where their times lie inside the period.
            if (f.toOn && r.startTime > to) break;
            if (!PassesRecordConditions(r, f)) continue;
        }
        out.push_back(r);
        if (out.size() == LogQuery::MaxListedRecords) break;
    }
    return out;
}

// Start times that mostly rise, with the clock now and then set back (or forward) by hours.
std::vector<EventRecord> RandomLog(std::mt19937& rng, int n) {
    std::vector<EventRecord> records;
    std::int64_t t = 1'700'000'000;
    std::uniform_int_distribution<int> step(0, 30), jump(0, 200), module(0, 40), duration(0, 40);
    for (int i = 0; i < n; ++i) {
        const int j = jump(rng);
        // Of the 201 values of the draw, 0 sets the clock back an hour and 1 sets it ahead two
        // hours. The rest add 0 to 30 seconds, so equal neighbouring times occur too.
        t += j == 0 ? -3'600 : j == 1 ? 7'200 : step(rng);
        // Modules go up to 40, past the last valid index 31, and durations start at 0, so the
        // conditions also meet invalid modules and open events.
        EventRecord r = MakeRecord(module(rng), t);
        r.duration = duration(rng);
        records.push_back(r);
    }
    return records;
}

// Step returns true once the query is finished. The query is a by-value copy, so its records are
// copied out before it goes away at the return.
std::vector<EventRecord> RunSliced(LogQuery query, std::int64_t slice) {
    while (!query.Step(slice)) {
    }
    const auto found = query.Records();
    return {found.begin(), found.end()};
}

// Compares the three fields RandomLog varies, which is enough to tell a wrong, missing or shifted
// record.
bool Same(const std::vector<EventRecord>& a, const std::vector<EventRecord>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].startTime != b[i].startTime || a[i].module != b[i].module || a[i].duration != b[i].duration)
            return false;
    return true;
}

class LogIndexTest : public LogFixture {};

TEST(StartTimeIndex, FindsTheBlockOfTheFirstLaterRecordThroughTheRunningMaximum) {
    StartTimeIndex index;
    std::vector<EventRecord> records;
    for (int i = 0; i < 3 * StartTimeIndex::BlockRecords; ++i) records.push_back(MakeRecord(0, 1000 + i));
    records[10].startTime = 5000;  // a late clock in block 0, then set back
    // Appending in two pieces checks that the second call carries on from the count and the
    // running maximum the first one left.
    index.Append(records.data(), 100);
    index.Append(records.data() + 100, static_cast<std::int64_t>(records.size()) - 100);
    EXPECT_EQ(index.Count(), 3 * StartTimeIndex::BlockRecords);
    EXPECT_EQ(index.BlockOfFirstLater(999), 0);
    EXPECT_EQ(index.BlockOfFirstLater(4999), 0);  // record 10 is later
    EXPECT_EQ(index.BlockOfFirstLater(5000), -1);
    records[10].startTime = 1010;
    index.Reset();
    index.Append(records.data(), static_cast<std::int64_t>(records.size()));
    // Record BlockRecords has exactly this time and so is not later; the next one is. The answer
    // is the number of the first record in its block, not the block's ordinal. After the last
    // start time there is nothing, hence -1.
    EXPECT_EQ(index.BlockOfFirstLater(1000 + StartTimeIndex::BlockRecords), StartTimeIndex::BlockRecords);
    EXPECT_EQ(index.BlockOfFirstLater(1000 + 3 * StartTimeIndex::BlockRecords - 1), -1);
}

TEST_F(LogIndexTest, AgreesWithTheLinearScanOnRandomLogs) {
    // The fixed seed makes a failing round and query come up again in the next run.
    std::mt19937 rng(417);
    for (int round = 0; round < 40; ++round) {
        const int n = std::uniform_int_distribution<int>(0, 6000)(rng);
        std::vector<EventRecord> file = RandomLog(rng, n);
        // In every third round the file ends in 9 stray bytes, less than one record, so the count
        // must still be n.
        const bool torn = round % 3 == 0;
        WriteAll(LogPath(), file, torn ? "torn tail" : "");
        EventLog counted(settings, [this] { return now; });
        counted.SetPath(LogPath());
        ASSERT_EQ(counted.CountEventLog(), static_cast<std::uint32_t>(n));
        // The expectation has to come from the file as it is now, since the durations in memory
        // are out of date after the count.
        file = ReadAll(LogPath());  // the count marked the open ones
        file.resize(n);
        ASSERT_EQ(counted.Index().Count(), n);

        for (int q = 0; q < 25; ++q) {
            LogFilter f{};
            f.useConditions = rng() % 8 != 0;
            f.fromOn = rng() % 4 != 0;
            f.toOn = rng() % 3 == 0;
            f.minDurationOn = rng() % 2;
            f.minDurationSec = 20;
            f.selectedModulesOn = rng() % 4 == 0;
            for (int m = 0; m < MaxModules; m += 2) f.moduleSelected[m] = 1;
            // The bound lies one second before, at, or one second after an existing start time,
            // which is where an excluded lower bound can go wrong. An empty log has no record to
            // pick and takes 0.
            const std::int64_t from =
                n == 0 ? 0
                       : file[std::uniform_int_distribution<int>(0, n - 1)(rng)].startTime + rng() % 3 - 1;
            // The upper bound may fall up to 100 seconds below the lower one, so reversed periods
            // are covered as well.
            const std::int64_t to = from + std::uniform_int_distribution<int>(-100, 40'000)(rng);
            const auto expected = LinearQuery(file, f, from, to);
            SCOPED_TRACE(::testing::Message() << "round " << round << " query " << q << " n " << n);
            EXPECT_TRUE(Same(RunSliced(counted.StartQuery(f, from, to), LogQuery::SliceRecords), expected));
            StartTimeIndex fresh;  // rebuilt by the query as it reads, in small slices
            EXPECT_TRUE(Same(RunSliced(LogQuery(LogPath(), f, from, to, INT64_MAX, &fresh), 700), expected));
            // The second run starts from the index the first one left, which may cover part of the
            // file if that run stopped at the upper bound or at the list limit.
            EXPECT_TRUE(Same(RunSliced(LogQuery(LogPath(), f, from, to, INT64_MAX, &fresh), 700), expected));
        }
    }
}

TEST_F(LogIndexTest, FlushesKeepTheIndexAndALateBoundReadsOnlyTheEnd) {
    std::mt19937 rng(7);
    std::vector<EventRecord> all = RandomLog(rng, 30'000);
    ASSERT_EQ(log->CountEventLog(), 0u);
    for (std::size_t i = 0; i < all.size(); ++i) {
        log->QueueEventRecord(all[i]);
        // Flushes come at records 0, 4999, 9998 and so on, so the first writes a single record and
        // the later ones end at uneven positions.
        if (i % 4999 == 0) {
            ASSERT_TRUE(log->FlushEventLog());
        }
        // Moving the clock by a whole period makes the securing due between flushes. The final
        // count of 30,000 shows that no record is indexed twice or lost on the way.
        if (i % 777 == 0) {
            now += EventLog::SecurePeriodSec;
            log->SecurePendingIfDue();
        }
    }
    ASSERT_TRUE(log->FlushEventLog());
    EXPECT_EQ(log->Index().Count(), 30'000);

    LogFilter f{};
    f.useConditions = f.fromOn = 1;
    // The last record need not be the latest, because the clock may have been set back, so the
    // maximum is searched for.
    std::int64_t latest = 0;
    for (const auto& r : all) latest = std::max(latest, r.startTime);
    // The bounds cover a start near the end, one just under the maximum, one with nothing later,
    // and one below the first record, which starts at the beginning.
    for (const std::int64_t from : {all[29'000].startTime, latest - 100, latest, all[0].startTime - 1}) {
        LogQuery query = log->StartQuery(f, from, 0);
        query.Run();
        EXPECT_TRUE(Same({query.Records().begin(), query.Records().end()}, LinearQuery(all, f, from, 0)));
        // Read: from the block of the first later record (which a set-back clock may put
        // early in the file) to the end, nothing before it.
        std::int64_t firstLater = 0;
        while (firstLater < 30'000 && all[firstLater].startTime <= from) ++firstLater;
        // Integer division rounds down to the first record of the block, as the index gives no
        // finer position.
        const std::int64_t blockStart =
            firstLater / StartTimeIndex::BlockRecords * StartTimeIndex::BlockRecords;
        const std::int64_t toTheEnd = firstLater == 30'000 ? 0 : 30'000 - blockStart;
        // A query that fills its list stops before the end of the file, so its exact count depends
        // on where that happens and just the upper limit is checked.
        if (query.Truncated())
            EXPECT_LT(query.RecordsRead(), toTheEnd);
        else
            EXPECT_EQ(query.RecordsRead(), toTheEnd);
    }
}

TEST_F(LogIndexTest, DeletionAndAReplacedFileStartTheIndexAgain) {
    for (int i = 0; i < 3000; ++i) log->QueueEventRecord(MakeRecord(0, 1000 + i));
    ASSERT_TRUE(log->FlushEventLog());
    const std::uint32_t generation = log->Generation();
    ASSERT_TRUE(log->DeleteEventLog());
    EXPECT_EQ(log->Index().Count(), 0);
    EXPECT_NE(log->Generation(), generation);
    for (int i = 0; i < 10; ++i) log->QueueEventRecord(MakeRecord(1, 500 + i));
    ASSERT_TRUE(log->FlushEventLog());
    EXPECT_EQ(log->Index().Count(), 10);

    // Cut behind our back to fewer records than indexed: the query notices and rebuilds.
    std::vector<EventRecord> replaced;
    for (int i = 0; i < 5; ++i) replaced.push_back(MakeRecord(2, 100 + 10 * i));
    // The file now holds 5 records while the index still counts 10 from the flush.
    WriteAll(LogPath(), replaced);
    LogFilter f{};
    f.useConditions = f.fromOn = 1;
    // The times are 100, 110, 120, 130 and 140, so a bound of 115 must give the last three.
    LogQuery query = log->StartQuery(f, 115, 0);
    query.Run();
    EXPECT_TRUE(Same({query.Records().begin(), query.Records().end()}, LinearQuery(replaced, f, 115, 0)));
    EXPECT_EQ(log->Index().Count(), 5);
}

}  // namespace
}  // namespace kestal::testing

// The filtered query of a log window over protocol.dat.
#include <gtest/gtest.h>

#include <random>

#include "log/LogFixture.h"

namespace kestal::testing {
namespace {

// Checks which records ReadEventLog returns for a given filter. A test writes a log file, sets the
// filter in the shared settings and calls Query, which fills the shared buffer, keeps the
// truncation flag and returns the number copied. Modules turns that part of the buffer into module
// numbers, by which the tests recognise their records. Two parameter tables run the same path for
// single-record conditions and for the list limit.
class LogQueryTest : public LogFixture {
  protected:
    // The conditions are switched on here because the other filter fields have no effect without
    // them.
    LogQueryTest() : out(EventLog::MaxListedRecords) { Filter().useConditions = 1; }

    LogFilter& Filter() { return settings.logFilter[0]; }
    // The zero bounds do no harm by default, since a bound counts only when fromOn or toOn is set.
    int Query(std::int64_t from = 0, std::int64_t to = 0, int window = 0) {
        // The span has a fixed extent, so the buffer must keep exactly MaxListedRecords elements;
        // resizing it would make this construction undefined.
        const LogQueryResult result = log->ReadEventLog(
            std::span<EventRecord, EventLog::MaxListedRecords>(out.data(), out.size()), from, to, window);
        truncated = result.truncated;
        return result.copied;
    }
    // Modules of the records the last query returned.
    std::vector<int> Modules(int n) const {
        // Pass the count of the latest query: each query writes into the same buffer, and entries
        // beyond its count may be left from an earlier one.
        std::vector<int> m;
        for (int i = 0; i < n; ++i) m.push_back(out[i].module);
        return m;
    }

    std::vector<EventRecord> out;
    bool truncated = false;  // of the last query
};

TEST_F(LogQueryTest, PeriodBoundsExcludeFromAndIncludeTo) {
    WriteAll(LogPath(), {MakeRecord(0, 100), MakeRecord(1, 200), MakeRecord(2, 300), MakeRecord(3, 400)});
    Filter().fromOn = Filter().toOn = 1;
    // The record at 200 equals the lower bound and drops out, the one at 300 equals the upper
    // bound and stays. Moving the lower bound to 199 below brings module 1 back.
    const int n = Query(200, 300);
    EXPECT_EQ(Modules(n), (std::vector<int>{2}));
    EXPECT_EQ(Modules(Query(199, 400)), (std::vector<int>{1, 2, 3}));
}

TEST_F(LogQueryTest, EveryRecordOlderThanTheLowerBoundGivesNothing) {
    WriteAll(LogPath(), {MakeRecord(0, 100), MakeRecord(1, 200)});
    Filter().fromOn = 1;
    // The last record equals the bound, so the search for a later one runs to the end of the file.
    EXPECT_EQ(Query(200, 0), 0);
}

TEST_F(LogQueryTest, ARecordLaterThanTheUpperBoundEndsTheQuery) {
    // The clock was set back after the third record.
    WriteAll(LogPath(), {MakeRecord(0, 100), MakeRecord(1, 200), MakeRecord(2, 900), MakeRecord(3, 150)});
    Filter().toOn = 1;
    // The record at 900 stops the query, so module 3 is not returned although its time of 150 lies
    // in the period.
    EXPECT_EQ(Modules(Query(0, 500)), (std::vector<int>{0, 1}));
}

TEST_F(LogQueryTest, WithoutConditionsTheFirstRecordsOfTheFileAreReturned) {
    WriteAll(LogPath(), {MakeRecord(0, 100), MakeRecord(40, 50), MakeRecord(2, 10)});
    // Resets the whole filter, including the useConditions flag set by the constructor.
    Filter() = LogFilter{};
    Filter().fromOn = Filter().toOn = Filter().typeOn = 1;  // not in force without useConditions
    // A lower bound of 1000 would exclude all three records if it applied. Module 40 comes through
    // too, as its range matters only to the module condition.
    EXPECT_EQ(Modules(Query(1000, 0)), (std::vector<int>{0, 40, 2}));
}

// One row of the table: a change to the filter, a change to one record, and whether that record
// must then be listed. Plain function pointers are enough because the lambdas capture nothing.
struct RecordCase {
    const char* what;
    void (*filter)(LogFilter&);
    void (*record)(EventRecord&);
    bool passes;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the description in place
// of the raw bytes of the struct.
void PrintTo(const RecordCase& c, std::ostream* os) {
    *os << c.what;
}

class RecordConditions : public LogQueryTest, public ::testing::WithParamInterface<RecordCase> {};

TEST_P(RecordConditions, DecideAboutEachRecord) {
    const RecordCase& c = GetParam();
    // Starts as module 3, which the Module3 filter selects, so a row needs to change only the
    // field it is about.
    EventRecord r = MakeRecord(3, 100);
    c.record(r);
    WriteAll(LogPath(), {r});
    c.filter(Filter());
    EXPECT_EQ(Query(), c.passes ? 1 : 0) << c.what;
}

void MinTen(LogFilter& f) {
    f.minDurationOn = 1;
    f.minDurationSec = 10;
}
void MinOne(LogFilter& f) {
    f.minDurationOn = 1;
    f.minDurationSec = 1;
}
// Frequencies are compared in whole MHz with the fraction cut off: 1199.9 counts as 1199 and is
// inside, 69.99 counts as 69 and is outside.
void Band(LogFilter& f) {
    f.frequencyOn = 1;
    f.frequencyFromMHz = 70;
    f.frequencyToMHz = 1199;
}
// A record without a frequency holds 0.0, so it passes only when the range itself starts at 0.
void BandFromZero(LogFilter& f) {
    Band(f);
    f.frequencyFromMHz = 0;
}
void GsmOnly(LogFilter& f) {
    f.typeOn = 1;
    f.typeGsm = 1;
}
void AllTypes(LogFilter& f) {
    f.typeOn = f.typeGsm = f.typeDect = f.typeBluetooth = f.typeWlan = 1;
}
// With the type condition on and no type ticked nothing passes; an empty choice does not mean
// every type.
void NoTypeTicked(LogFilter& f) {
    f.typeOn = 1;
}
void Module3(LogFilter& f) {
    f.selectedModulesOn = 1;
    f.moduleSelected[3] = 1;
}

// An open event, with duration 0, passes any minimum length. NaN must be refused by the frequency
// range, and module 200 must be refused before it can index moduleSelected.
INSTANTIATE_TEST_SUITE_P(
    Table, RecordConditions,
    ::testing::Values(
        RecordCase{"open event", MinTen, [](EventRecord& r) { r.duration = 0; }, true},
        RecordCase{"9 s", MinTen, [](EventRecord& r) { r.duration = 9; }, false},
        RecordCase{"10 s", MinTen, [](EventRecord& r) { r.duration = 10; }, true},
        RecordCase{"unmeasured counts as 1 s", MinOne, [](EventRecord& r) { r.duration = 1; }, true},
        RecordCase{"unmeasured under 10 s", MinTen, [](EventRecord& r) { r.duration = 1; }, false},
        RecordCase{"no frequency outside", Band, [](EventRecord& r) { r.frequencyMHz = 0.0; }, false},
        RecordCase{"no frequency, range from 0", BandFromZero, [](EventRecord& r) { r.frequencyMHz = 0.0; },
                   true},
        RecordCase{"1199.9 counts as 1199", Band, [](EventRecord& r) { r.frequencyMHz = 1199.9; }, true},
        RecordCase{"1200.0 outside", Band, [](EventRecord& r) { r.frequencyMHz = 1200.0; }, false},
        RecordCase{"69.99 outside", Band, [](EventRecord& r) { r.frequencyMHz = 69.99; }, false},
        RecordCase{"NaN from a damaged file", Band,
                   [](EventRecord& r) { r.frequencyMHz = std::numeric_limits<double>::quiet_NaN(); }, false},
        RecordCase{"GSM", GsmOnly, [](EventRecord& r) { r.signalType = 2; }, true},
        RecordCase{"DECT not ticked", GsmOnly, [](EventRecord& r) { r.signalType = 1; }, false},
        RecordCase{"no type never passes", AllTypes, [](EventRecord& r) { r.signalType = 0; }, false},
        RecordCase{"type 5 never passes", AllTypes, [](EventRecord& r) { r.signalType = 5; }, false},
        RecordCase{"WLAN", AllTypes, [](EventRecord& r) { r.signalType = 4; }, true},
        RecordCase{"nothing ticked", NoTypeTicked, [](EventRecord& r) { r.signalType = 2; }, false},
        RecordCase{"selected module", Module3, [](EventRecord&) {}, true},
        RecordCase{"other module", Module3, [](EventRecord& r) { r.module = 4; }, false},
        RecordCase{"module index out of range", Module3, [](EventRecord& r) { r.module = 200; }, false}));

TEST_F(LogQueryTest, TheSecondWindowUsesItsOwnFilter) {
    WriteAll(LogPath(), {MakeRecord(0, 100), MakeRecord(1, 200)});
    settings.logFilter[1].useConditions = 1;
    settings.logFilter[1].selectedModulesOn = 1;
    settings.logFilter[1].moduleSelected[1] = 1;
    EXPECT_EQ(Modules(Query(0, 0, 1)), (std::vector<int>{1}));
    // Window 0 has its conditions switched on but none chosen, so both records pass. Window 2 does
    // not exist and gives no records.
    EXPECT_EQ(Query(0, 0, 0), 2);
    EXPECT_EQ(Query(0, 0, 2), 0);
}

struct LimitCase {
    int matching;
    int returned;
    bool warned;
};

void PrintTo(const LimitCase& c, std::ostream* os) {
    *os << c.matching << " matching";
}

class ListLimit : public LogQueryTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(ListLimit, StopsAtFourThousandAndSaysSo) {
    const LimitCase c = GetParam();
    std::vector<EventRecord> records;
    // The modulo keeps the module numbers valid, and the rising times let the check below tell
    // which records were kept.
    for (int i = 0; i < c.matching; ++i) records.push_back(MakeRecord(i % 32, 1000 + i));
    WriteAll(LogPath(), records);
    EXPECT_EQ(Query(), c.returned);
    // The list holds the first matches of the file, not the latest: of 9000 records the last one
    // returned is number 3999, with time 4999.
    EXPECT_EQ(out[c.returned - 1].startTime, 1000 + c.returned - 1);
    EXPECT_EQ(truncated, c.warned);
}

// Exactly 4000 matches already set the flag although none is left out, so it means that the list
// is full.
INSTANTIATE_TEST_SUITE_P(Table, ListLimit,
                         ::testing::Values(LimitCase{3999, 3999, false}, LimitCase{4000, 4000, true},
                                           LimitCase{9000, 4000, true}));

TEST_F(LogQueryTest, ADamagedFileReadsWithoutHarm) {
    std::mt19937 random(7);
    // Fifty whole records of random bytes and a torn one of 33 bytes.
    std::string bytes(80 * 50 + 33, '\0');
    for (char& b : bytes) b = static_cast<char>(random());
    WriteAll(LogPath(), {}, bytes);
    // The values go by position, so they depend on the order in which LogFilter declares its
    // fields.
    Filter() = LogFilter{1, 0, 1, 1, 5, 1, 0, 2000, 1, 1, 1, 1, 1, 1, {}};
    for (int& m : Filter().moduleSelected) m = 1;
    const int n = Query(0, INT64_MAX);
    EXPECT_LE(n, 50);
    // Selecting every module still must not let through a record whose module byte is 32 or more.
    for (int i = 0; i < n; ++i) EXPECT_LT(out[i].module, 32);
    EXPECT_EQ(log->CountEventLog(), 50u);
    // The count may mark records in place but must keep the file's length, torn bytes included.
    EXPECT_EQ(FileSize(LogPath()), bytes.size());
}

}  // namespace
}  // namespace kestal::testing

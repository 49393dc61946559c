// The pending buffer, protocol.dat and the record indexes that the panels hold.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "log/LogFile.h"
#include "log/LogFixture.h"
#include "support/FsyncFault.h"

namespace kestal::testing {
namespace {

using EventLogTest = LogFixture;

// Drives the event log through queue, flush, secure, close, count and delete, and compares its
// answers with the bytes in the file. A record is queued into a buffer and gets an index that
// follows on from the records already counted; a flush moves the buffer into the file, while
// securing writes a copy and leaves the buffer in place. Closing finds the record by its index in
// either place and stores its length in seconds, where 0 means still open. The tests set the time
// through now, and several change the file outside the log to check that indexes do not reach
// foreign records.
TEST_F(EventLogTest, WithoutAFileNothingIsCountedOrReadAndTheFirstFlushCreatesIt) {
    EXPECT_EQ(log->CountEventLog(), 0u);
    std::vector<EventRecord> out(EventLog::MaxListedRecords);
    EXPECT_EQ(log->ReadEventLog(std::span<EventRecord, 4000>(out.data(), 4000), 0, 0, 0).copied, 0);
    EXPECT_EQ(log->QueueEventRecord(MakeRecord(3, now)), 0);
    EXPECT_EQ(log->QueueEventRecord(MakeRecord(4, now)), 1);
    EXPECT_FALSE(std::filesystem::exists(LogPath()));
    ASSERT_TRUE(log->FlushEventLog());
    const auto file = ReadAll(LogPath());
    ASSERT_EQ(file.size(), 2u);
    EXPECT_EQ(file[0].module, 3);
    EXPECT_EQ(file[1].module, 4);
    EXPECT_EQ(log->RecordCount(), 2u);
    EXPECT_EQ(log->PendingCount(), 0u);
    // With the buffer empty, the next index equals the number of records in the file.
    EXPECT_EQ(log->NextRecordIndex(), 2);
}

// One record is in the file and one in the buffer, so index 0 is looked up in the file and index 1
// is the buffer's first entry. Index 2 is the first that belongs to nothing, and closing it must
// report false.
TEST_F(EventLogTest, IndexesStayValidAcrossFlushesAndClosesReachBufferAndFile) {
    const RecordIndex first = log->QueueEventRecord(MakeRecord(0, now));
    ASSERT_TRUE(log->FlushEventLog());
    const RecordIndex second = log->QueueEventRecord(MakeRecord(1, now));
    EXPECT_EQ(second, 1);
    now += 40;
    EXPECT_TRUE(log->CloseEventRecord(first));   // in the file
    EXPECT_TRUE(log->CloseEventRecord(second));  // in the buffer
    EXPECT_EQ(log->PendingRecords()[0].duration, 40);
    EXPECT_EQ(ReadAll(LogPath())[0].duration, 40);
    EXPECT_FALSE(log->CloseEventRecord(2));  // beyond the buffer: nothing
    EXPECT_FALSE(log->CloseEventRecord(NoRecord));
}

struct ClosingCase {
    std::int64_t closedAfter;  // seconds since the event opened
    // In milliseconds, unlike the other two fields, which are in seconds.
    std::int64_t heldMs;       // kept open for this long after its cause had gone
    std::int64_t stored;
};

void PrintTo(const ClosingCase& c, std::ostream* os) {
    *os << "closed after " << c.closedAfter << " s, held " << c.heldMs << " ms";
}

class ClosingDelay : public LogFixture, public ::testing::WithParamInterface<ClosingCase> {};

// Whatever logOffDelay says: the delay counts passes, and only the hold measured tells seconds.
TEST_P(ClosingDelay, SubtractsTheTimeTheEventWasReallyKeptOpen) {
    const ClosingCase c = GetParam();
    // Larger than several of the results, so using it would show: closed after 35 s with 3000 ms
    // held must store 32, while subtracting the setting would give 5.
    settings.logOffDelay = 30;
    const RecordIndex index = log->QueueEventRecord(MakeRecord(0, now));
    now += c.closedAfter;
    ASSERT_TRUE(log->CloseEventRecord(index, c.heldMs));
    EXPECT_EQ(log->PendingRecords()[0].duration, c.stored);
}

// The hold is rounded to seconds before it is subtracted: 15499 ms counts as 15 and leaves 5 of
// 20, 15500 ms counts as 16 and leaves 4. A negative hold counts as none. A result below 1, from a
// long hold or a clock set back by 100 s, is stored as 1.
INSTANTIATE_TEST_SUITE_P(Table, ClosingDelay,
                         ::testing::Values(ClosingCase{20, 15000, 5}, ClosingCase{35, 3000, 32},
                                           ClosingCase{20, 0, 20}, ClosingCase{20, 15499, 5},
                                           ClosingCase{20, 15500, 4},  // to the nearest second
                                           ClosingCase{16, 15000, 1}, ClosingCase{20, -5, 20},
                                           // never 0, which would read as an event still open
                                           ClosingCase{15, 15000, 1}, ClosingCase{0, 0, 1},
                                           ClosingCase{-100, 0, 1}, ClosingCase{10, 15000, 1}));

// The length is measured from the start time at each close and not added up: the second close
// comes 200 s after the start and replaces the 100 in the file.
TEST_F(EventLogTest, ClosingAgainOverwritesTheDuration) {
    const RecordIndex index = log->QueueEventRecord(MakeRecord(0, now));
    ASSERT_TRUE(log->FlushEventLog());
    now += 100;
    log->CloseEventRecord(index);
    now += 100;
    log->CloseEventRecord(index);
    EXPECT_EQ(ReadAll(LogPath())[0].duration, 200);
}

TEST_F(EventLogTest, TheTwentyThousandthRecordFlushesAtOnce) {
    // Stops one record short of the capacity, so that the missing file below shows that nothing
    // was flushed early.
    for (std::uint32_t i = 0; i + 1 < EventLog::PendingCapacity; ++i)
        log->QueueEventRecord(MakeRecord(i % 32, now));
    EXPECT_FALSE(std::filesystem::exists(LogPath()));
    log->QueueEventRecord(MakeRecord(5, now));
    EXPECT_EQ(log->PendingCount(), 0u);
    EXPECT_EQ(log->RecordCount(), EventLog::PendingCapacity);
    EXPECT_EQ(FileSize(LogPath()), 80u * EventLog::PendingCapacity);
    // The indexes run on after the automatic flush, although the record itself is the first in the
    // emptied buffer.
    EXPECT_EQ(log->QueueEventRecord(MakeRecord(6, now)), static_cast<RecordIndex>(EventLog::PendingCapacity));
    EXPECT_EQ(log->PendingRecords()[0].module, 6);
}

TEST_F(EventLogTest, AFullBufferThatCannotBeFlushedDropsNewRecordsAndKeepsTheOldOnes) {
    log->SetPath(dir.File("missing/protocol.dat"));  // the directory is not there yet
    // The start times differ by one second per record, which tells all of them apart; the module
    // numbers repeat after 32. The last pass fills the buffer and its flush fails, yet that record
    // is kept and gets its index.
    for (std::uint32_t i = 0; i < EventLog::PendingCapacity; ++i)
        ASSERT_EQ(log->QueueEventRecord(MakeRecord(i % 32, now + i)), static_cast<RecordIndex>(i));
    EXPECT_EQ(log->PendingCount(), EventLog::PendingCapacity);
    EXPECT_EQ(log->QueueEventRecord(MakeRecord(9, now)), NoRecord);
    EXPECT_EQ(log->QueueEventRecord(MakeRecord(9, now)), NoRecord);
    EXPECT_EQ(log->DroppedCount(), 2u);
    EXPECT_EQ(log->PendingRecords()[0].startTime, now);
    EXPECT_EQ(log->PendingRecords()[EventLog::PendingCapacity - 1].startTime,
              now + EventLog::PendingCapacity - 1);

    std::filesystem::create_directories(dir.Path() / "missing");
    // Queueing into a full buffer tries the flush again first. Now that the directory exists the
    // old records leave the buffer, and the new one takes the next index; the two dropped records
    // used up none.
    EXPECT_EQ(log->QueueEventRecord(MakeRecord(9, now)), static_cast<RecordIndex>(EventLog::PendingCapacity));
    // Holds exactly one full buffer: the record queued last is still waiting in memory.
    const auto file = ReadAll(dir.File("missing/protocol.dat"));
    ASSERT_EQ(file.size(), EventLog::PendingCapacity);
    for (std::uint32_t i = 0; i < file.size(); i += 997) EXPECT_EQ(file[i].startTime, now + i);
}

// Counting also changes the file: a length of 0 becomes 1, so an event left open by an earlier run
// no longer reads as open. The measured 42 must survive.
TEST_F(EventLogTest, CountingMarksOpenEventsClosedWithoutAMeasuredLength) {
    auto a = MakeRecord(0, 100), b = MakeRecord(1, 200), c = MakeRecord(2, 300);
    b.duration = 42;
    WriteAll(LogPath(), {a, b, c});
    EXPECT_EQ(log->CountEventLog(), 3u);
    const auto file = ReadAll(LogPath());
    EXPECT_EQ(file[0].duration, 1);
    EXPECT_EQ(file[1].duration, 42);
    EXPECT_EQ(file[2].duration, 1);
    EXPECT_EQ(log->QueueEventRecord(MakeRecord(3, now)), 3);
}

TEST_F(EventLogTest, CountingOverManyChunksChangesOnlyTheLengthsOfOpenRecords) {
    // Records of arbitrary bytes over more than two chunks; open ones at the chunk edges, a
    // middle stretch without any, and a torn record behind them whose length bytes read 0.
    constexpr int Records = 2600;
    constexpr std::size_t Duration = offsetof(EventRecord, duration);
    // A fixed seed gives the same bytes in every run, so a failure can be repeated.
    std::mt19937 random(7);
    std::vector<std::uint8_t> bytes(Records * 80 + 60);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
    std::fill_n(bytes.begin() + Records * 80 + Duration, 8, 0);
    std::vector<int> open = {0, 5, 1023, 2100, 2599};
    // Scattered over records 2048 to 2547; a number drawn twice does no harm, since the record is
    // just opened again.
    for (int i = 0; i < 40; ++i) open.push_back(2048 + static_cast<int>(random() % 500));
    // Random bytes could happen to form a length of 0. Setting one bit rules that out, and it has
    // to come before the open records are zeroed, or they would be closed again.
    for (int r = 0; r < Records; ++r) bytes[r * 80 + Duration] |= 0x80;  // closed, some length
    for (int r : open) std::fill_n(bytes.begin() + r * 80 + Duration, 8, 0);
    {
        // The stream lives in its own block so that it is closed, and its bytes are in the file,
        // before the log counts them.
        std::ofstream out(LogPath(), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    EXPECT_EQ(log->CountEventLog(), static_cast<std::uint32_t>(Records));
    std::vector<std::uint8_t> want = bytes;
    // The other seven length bytes are already 0. The torn record is left out on purpose: its zero
    // length must stay as it is.
    for (int r : open) want[r * 80 + Duration] = 1;  // 1 as a little-endian 64-bit number
    std::ifstream in(LogPath(), std::ios::binary);
    const std::vector<std::uint8_t> got{std::istreambuf_iterator<char>(in), {}};
    ASSERT_EQ(got.size(), want.size());
    EXPECT_TRUE(got == want);
}

// Two records and seven stray bytes make 167. Index 2 would point at the stray bytes, so the close
// is refused and the size stays. The flush then puts the new record at byte 160, over the tail,
// which gives 240 or three whole records.
TEST_F(EventLogTest, ATornTailIsNeverReadNorClosedAndTheNextFlushStaysOnRecordBoundaries) {
    WriteAll(LogPath(), {MakeRecord(0, 100), MakeRecord(1, 200)}, "1234567");
    EXPECT_EQ(log->CountEventLog(), 2u);
    EXPECT_FALSE(log->CloseEventRecord(2));
    EXPECT_EQ(FileSize(LogPath()), 167u);
    const RecordIndex index = log->QueueEventRecord(MakeRecord(7, now));
    ASSERT_TRUE(log->FlushEventLog());
    EXPECT_EQ(FileSize(LogPath()), 240u);
    now += 50;
    EXPECT_TRUE(log->CloseEventRecord(index));
    const auto file = ReadAll(LogPath());
    ASSERT_EQ(file.size(), 3u);
    EXPECT_EQ(file[2].module, 7);
    EXPECT_EQ(file[2].duration, 50);
    EXPECT_EQ(file[1].startTime, 200);
}

// The two old indexes stand for places 0 and 1, which the new log fills again with other events.
// Because the numbering goes on after the delete, a late close with an old index can be told from
// a close of a new record.
TEST_F(EventLogTest, DeletingTheLogLeavesOpenEventsUnableToWriteIntoTheNewLog) {
    const RecordIndex inFile = log->QueueEventRecord(MakeRecord(0, now));
    ASSERT_TRUE(log->FlushEventLog());
    const RecordIndex inBuffer = log->QueueEventRecord(MakeRecord(1, now));
    ASSERT_TRUE(log->DeleteEventLog());
    EXPECT_FALSE(std::filesystem::exists(LogPath()));
    EXPECT_EQ(log->RecordCount(), 0u);
    EXPECT_EQ(log->PendingCount(), 0u);

    const RecordIndex fresh = log->QueueEventRecord(MakeRecord(2, now));
    const RecordIndex fresh2 = log->QueueEventRecord(MakeRecord(3, now));
    EXPECT_NE(fresh, inFile);
    EXPECT_NE(fresh, inBuffer);
    now += 100;
    EXPECT_FALSE(log->CloseEventRecord(inFile));
    EXPECT_FALSE(log->CloseEventRecord(inBuffer));
    EXPECT_EQ(log->PendingRecords()[0].duration, 0);
    EXPECT_EQ(log->PendingRecords()[1].duration, 0);
    ASSERT_TRUE(log->FlushEventLog());
    // Asked again after the flush, because now the new file really has a record at the old place.
    EXPECT_FALSE(log->CloseEventRecord(inFile));
    EXPECT_TRUE(log->CloseEventRecord(fresh2));
    const auto file = ReadAll(LogPath());
    ASSERT_EQ(file.size(), 2u);
    EXPECT_EQ(file[0].duration, 0);
    EXPECT_EQ(file[1].duration, 100);
}

// The indexes were given out as 0 and 1, but the flush finds three records and writes behind them,
// so both must now lead to places 3 and 4. Without that shift the closes would put their 60 s into
// the first two old records.
TEST_F(EventLogTest, RecordsTheCountMissedAreKeptAndOurRecordsGoBehindThem) {
    // Counted as empty (the file was out of reach), but it holds records when the flush comes.
    EXPECT_EQ(log->CountEventLog(), 0u);
    const RecordIndex a = log->QueueEventRecord(MakeRecord(5, now));
    const RecordIndex b = log->QueueEventRecord(MakeRecord(6, now));
    auto old0 = MakeRecord(0, 10), old1 = MakeRecord(1, 20), old2 = MakeRecord(2, 30);
    WriteAll(LogPath(), {old0, old1, old2});
    ASSERT_TRUE(log->FlushEventLog());
    EXPECT_EQ(log->RecordCount(), 5u);
    now += 60;
    EXPECT_TRUE(log->CloseEventRecord(a));
    EXPECT_TRUE(log->CloseEventRecord(b));
    const auto file = ReadAll(LogPath());
    ASSERT_EQ(file.size(), 5u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(file[i].duration, 0) << i;
    EXPECT_EQ(file[3].module, 5);
    EXPECT_EQ(file[3].duration, 60);
    EXPECT_EQ(file[4].duration, 60);
}

// Here the first record was already flushed when the file grew from one record to three. The next
// flush sees the difference, puts its own record at place 3 and gives up the older index, since
// its place can no longer be relied on. The record queued later can still be closed.
TEST_F(EventLogTest, ARecordFlushedBeforeAnotherWriterAppendedNeverClosesIntoTheirs) {
    const RecordIndex ours = log->QueueEventRecord(MakeRecord(5, now));
    ASSERT_TRUE(log->FlushEventLog());
    auto file = ReadAll(LogPath());
    file.push_back(MakeRecord(0, 10));
    file.push_back(MakeRecord(1, 20));
    WriteAll(LogPath(), file);  // behind our back
    const RecordIndex later = log->QueueEventRecord(MakeRecord(6, now));
    ASSERT_TRUE(log->FlushEventLog());

    now += 60;
    EXPECT_FALSE(log->CloseEventRecord(ours));  // the file is no longer what we counted
    EXPECT_TRUE(log->CloseEventRecord(later));
    file = ReadAll(LogPath());
    ASSERT_EQ(file.size(), 4u);
    EXPECT_EQ(file[1].duration, 0);
    EXPECT_EQ(file[2].duration, 0);
    EXPECT_EQ(file[3].module, 6);
    EXPECT_EQ(file[3].duration, 60);
}

TEST_F(EventLogTest, AFileThatExistsButCannotBeOpenedIsCountedByItsLength) {
    WriteAll(LogPath(), {MakeRecord(0, 10), MakeRecord(1, 20)});
    EXPECT_EQ(RecordCountBySize(LogPath()), 2);
    EXPECT_EQ(RecordCountBySize(dir.Path().string()), -1);  // not a regular file
    // The permission bits do not stop root, so the rest would not test the fallback. The two size
    // checks above run for every user.
    if (::geteuid() == 0) GTEST_SKIP() << "root opens a file without permissions";
    std::filesystem::permissions(LogPath(), std::filesystem::perms::none);
    // The count comes from the length alone, 160 / 80 = 2, so new indexes start behind the records
    // that could not be read.
    EXPECT_EQ(log->CountEventLog(), 2u);
    EXPECT_EQ(log->QueueEventRecord(MakeRecord(2, now)), 2);
    std::filesystem::permissions(LogPath(),
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    ASSERT_TRUE(log->FlushEventLog());
    EXPECT_EQ(ReadAll(LogPath())[2].module, 2);
}

// The disk fills up in the middle of the third new record.
bool FlushOntoAFullDisk(EventLog& log) {
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    // Just the soft limit is lowered. The hard limit keeps its value, so a process without
    // privileges may raise the soft one again afterwards.
    rlimit small = saved;
    // 350 bytes: the two records already there, two new ones up to byte 320, and 30 bytes of the
    // third. With SIGXFSZ ignored, the write beyond that returns an error instead of ending the
    // process.
    small.rlim_cur = 80 * 4 + 30;
    EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool flushed = log.FlushEventLog();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    return flushed;
}

// Every byte was written, but the disk cannot say that they are on it.
bool FlushWithAFailingSync(EventLog& log) {
    test::FailNextFsyncs(1);
    const bool flushed = log.FlushEventLog();
    // Proves that the prepared failure was used up; a flush that skipped the sync would otherwise
    // fail or pass for another reason.
    EXPECT_EQ(test::FsyncFailuresLeft(), 0) << "the flush never synced";
    // Clears a failure that was not used, so that it cannot hit a later test.
    test::FailNextFsyncs(0);
    return flushed;
}

struct FailedFlushCase {
    const char* name;
    // Runs one flush under the fault and ends the fault before it returns, so that the flush after
    // it can succeed.
    bool (*flush)(EventLog&);
};

void PrintTo(const FailedFlushCase& c, std::ostream* os) {
    *os << c.name;
}

class FailedFlush : public LogFixture, public ::testing::WithParamInterface<FailedFlushCase> {};

// After the failure the file must be back at 2 x 80 = 160 bytes: a partly written batch left there
// would be doubled by the next try. The retry writes the five kept records and the one added
// since, in their order, and counts all six as written late.
TEST_P(FailedFlush, IsUndoneAndTheBufferKept) {
    WriteAll(LogPath(), {MakeRecord(0, 10), MakeRecord(1, 20)});
    ASSERT_EQ(log->CountEventLog(), 2u);
    for (int i = 0; i < 5; ++i) log->QueueEventRecord(MakeRecord(10 + i, now + i));

    EXPECT_FALSE(GetParam().flush(*log));
    EXPECT_EQ(FileSize(LogPath()), 160u);
    EXPECT_EQ(log->RecordCount(), 2u);
    EXPECT_EQ(log->PendingCount(), 5u);
    const LogWriteHealth failed = log->WriteHealth();
    EXPECT_TRUE(failed.failing);
    EXPECT_NE(failed.error, 0);
    EXPECT_EQ(failed.waiting, 5u);
    log->QueueEventRecord(MakeRecord(15, now + 5));
    ASSERT_TRUE(log->FlushEventLog());
    const auto file = ReadAll(LogPath());
    ASSERT_EQ(file.size(), 8u);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(file[2 + i].module, 10 + i);
    const LogWriteHealth over = log->WriteHealth();
    EXPECT_FALSE(over.failing);
    EXPECT_EQ(over.waiting, 0u);
    EXPECT_EQ(over.writtenLate, 6u);
}

INSTANTIATE_TEST_SUITE_P(Table, FailedFlush,
                         ::testing::Values(FailedFlushCase{"full disk", FlushOntoAFullDisk},
                                           FailedFlushCase{"failing sync", FlushWithAFailingSync}));

// A file made read-only while events are open: their lengths wait and reach the file once it
// can be written again.
TEST_F(EventLogTest, ALengthTheFileRefusedIsWrittenOnceTheFileTakesItAgain) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only files";
    const RecordIndex index = log->QueueEventRecord(MakeRecord(0, now));
    ASSERT_TRUE(log->FlushEventLog());
    namespace fs = std::filesystem;
    fs::permissions(LogPath(), fs::perms::owner_read);
    now += 40;
    EXPECT_FALSE(log->CloseEventRecord(index));
    EXPECT_TRUE(log->WriteHealth().failing);
    EXPECT_EQ(log->WriteHealth().waiting, 1u);
    // The clock has not moved since the refused close, so the retry of a length does not wait for
    // the secure period. The buffer is empty here; what is waiting is the length alone.
    log->SecurePendingIfDue();
    EXPECT_TRUE(log->WriteHealth().failing);
    EXPECT_EQ(ReadAll(LogPath())[0].duration, 0);

    fs::permissions(LogPath(), fs::perms::owner_read | fs::perms::owner_write);
    log->SecurePendingIfDue();
    EXPECT_EQ(ReadAll(LogPath())[0].duration, 40);
    const LogWriteHealth h = log->WriteHealth();
    EXPECT_FALSE(h.failing);
    EXPECT_EQ(h.writtenLate, 1u);
}

TEST_F(EventLogTest, TheBufferReachesTheFileWithinTheSecurePeriodAndStaysTheBuffer) {
    EXPECT_FALSE(log->SecurePendingIfDue());  // nothing buffered
    const RecordIndex first = log->QueueEventRecord(MakeRecord(0, now));
    // The period runs from the oldest unsecured record: one second before its end nothing is
    // written, and at its end the second record goes along although it is only one second old.
    now += EventLog::SecurePeriodSec - 1;
    log->QueueEventRecord(MakeRecord(1, now));
    EXPECT_FALSE(log->SecurePendingIfDue());
    EXPECT_FALSE(std::filesystem::exists(LogPath()));
    now += 1;
    EXPECT_TRUE(log->SecurePendingIfDue());
    EXPECT_EQ(ReadAll(LogPath()).size(), 2u);
    // Not a flush: the live log still shows both, the log windows' queries do not see them yet.
    EXPECT_EQ(log->PendingCount(), 2u);
    EXPECT_EQ(log->RecordCount(), 0u);
    EXPECT_FALSE(log->SecurePendingIfDue());  // nothing new
    std::vector<EventRecord> out(EventLog::MaxListedRecords);
    const std::span<EventRecord, EventLog::MaxListedRecords> dest(out.data(), out.size());
    EXPECT_EQ(log->ReadEventLog(dest, 0, 0, 0).copied, 0);

    // A close reaches the secured copy at once.
    now += 40;
    ASSERT_TRUE(log->CloseEventRecord(first));
    // The record was opened one secure period and 40 s before the close, so 50 also ties the
    // period to 10 s.
    EXPECT_EQ(ReadAll(LogPath())[0].duration, 50);

    log->QueueEventRecord(MakeRecord(2, now));
    // An elapsed time below zero counts as due. Waiting for the clock to catch up would leave the
    // third record in memory alone for an hour.
    now -= 3600;  // the clock was set back: write rather than wait an hour
    EXPECT_TRUE(log->SecurePendingIfDue());
    EXPECT_EQ(ReadAll(LogPath()).size(), 3u);
    EXPECT_EQ(log->PendingCount(), 3u);

    // A crash now loses nothing: the next start counts the three.
    EventLog restarted(settings, [this] { return now; });
    restarted.SetPath(LogPath());
    EXPECT_EQ(restarted.CountEventLog(), 3u);

    // The flush moves the buffer behind the counted records without writing them twice.
    ASSERT_TRUE(log->FlushEventLog());
    // Still three and not six: the flush recognises the secured copies as its own records.
    EXPECT_EQ(ReadAll(LogPath()).size(), 3u);
    EXPECT_EQ(log->RecordCount(), 3u);
    EXPECT_EQ(log->PendingCount(), 0u);
    EXPECT_EQ(log->ReadEventLog(dest, 0, 0, 0).copied, 3);
    static_assert(EventLog::SecurePeriodSec <= 30);
}

TEST_F(EventLogTest, ALengthThatMissedTheSecuredCopyReachesItWithTheNextWrite) {
    const RecordIndex first = log->QueueEventRecord(MakeRecord(0, now));
    log->QueueEventRecord(MakeRecord(1, now));
    // Writes at once, without waiting for the period as SecurePendingIfDue does.
    ASSERT_TRUE(log->SecurePending());
    // The close finds no file to write its length into (moved away for a moment).
    const std::string away = LogPath() + ".away";
    std::filesystem::rename(LogPath(), away);
    now += 50;
    // Succeeds although the file is gone, because the buffer still holds the record and takes the
    // length. The copy in the file is now behind, as the 0 below shows.
    ASSERT_TRUE(log->CloseEventRecord(first));
    std::filesystem::rename(away, LogPath());
    EXPECT_EQ(ReadAll(LogPath())[0].duration, 0);

    log->QueueEventRecord(MakeRecord(2, now));
    // Has to do two things: append the third record and bring the stale length of the first one up
    // to date.
    ASSERT_TRUE(log->SecurePending());
    const auto file = ReadAll(LogPath());
    ASSERT_EQ(file.size(), 3u);
    EXPECT_EQ(file[0].duration, 50);
    EXPECT_EQ(file[2].module, 2);
}

// The secured copy was lost when the file was replaced. A flush that took the record as already
// written would drop it, and one that wrote to the old place would overwrite module 5. It must go
// behind the three strangers as the fourth record.
TEST_F(EventLogTest, ASecuredBufferBehindAFileChangedBehindOurBackGoesBehindItsRecords) {
    log->QueueEventRecord(MakeRecord(0, now));
    now += EventLog::SecurePeriodSec;
    ASSERT_TRUE(log->SecurePendingIfDue());
    WriteAll(LogPath(), {MakeRecord(5, 1), MakeRecord(6, 2), MakeRecord(7, 3)});  // replaced
    ASSERT_TRUE(log->FlushEventLog());
    const auto file = ReadAll(LogPath());
    ASSERT_EQ(file.size(), 4u);
    EXPECT_EQ(file[2].module, 7);
    EXPECT_EQ(file[3].module, 0);
}

TEST_F(EventLogTest, TellsItsListenerAboutEveryQueuedAndClosedEvent) {
    std::vector<EventLogChange> changes;
    // The lambda keeps a reference to changes, so the vector has to outlive the calls made through
    // the log below.
    log->SetListener([&](const EventLogChange& c) { changes.push_back(c); });
    const RecordIndex index = log->QueueEventRecord(MakeRecord(4, now));
    now += 20;
    log->CloseEventRecord(index);
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_TRUE(changes[0].opened);
    EXPECT_FALSE(changes[1].opened);
    EXPECT_EQ(changes[1].index, index);
    // The listener gets the record with its length already filled in.
    EXPECT_EQ(changes[1].record.duration, 20);
}

TEST_F(EventLogTest, AnEventsNumberIsItsPlaceInTheFileFromOneAlsoAfterTheLogWasDeleted) {
    std::vector<EventLogChange> changes;
    log->SetListener([&](const EventLogChange& c) { changes.push_back(c); });
    log->QueueEventRecord(MakeRecord(0, now));
    log->QueueEventRecord(MakeRecord(1, now));
    ASSERT_TRUE(log->FlushEventLog());
    ASSERT_TRUE(log->DeleteEventLog());
    const RecordIndex index = log->QueueEventRecord(MakeRecord(2, now));
    log->CloseEventRecord(index);
    // Three queued events and one close: the flush and the delete send the listener nothing.
    ASSERT_EQ(changes.size(), 4u);
    EXPECT_EQ(changes[1].number, 2);
    EXPECT_GT(changes[2].index, changes[1].index);  // indexes number on
    EXPECT_EQ(changes[2].number, 1);                // the new file's first record
    EXPECT_EQ(changes[3].number, 1);
    // A publishing console writes the buffer at once, and says whether there was anything to write.
    EXPECT_TRUE(log->SecurePending());
    EXPECT_EQ(ReadAll(LogPath()).size(), 1u);
    // Everything is in the file already, so a second call right away has nothing to write and says
    // so.
    EXPECT_FALSE(log->SecurePending());
}

}  // namespace
}  // namespace kestal::testing

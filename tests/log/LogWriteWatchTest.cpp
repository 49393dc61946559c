// What the operator is told of the writes to the log and to its pictures, minute by minute.
#include "log/LogWriteWatch.h"
#include "log/PictureWriteWatch.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace kestal {
namespace {

// Feeds hand-made writer states to the two watches and checks which calls yield a message and its
// wording. Each watch keeps state between calls, so the steps of a test build on one another and
// their order matters. The time is an argument in milliseconds, so no test waits for a real clock;
// the times used here lie just before, at or after a repeat interval. The picture tests measure
// with the log watch's interval too, so they hold only while both watches repeat at the same pace.
constexpr std::int64_t Minute = LogWriteWatch::RepeatMs;
const std::string Path = "/var/lib/kestal/protocol.dat";

// Values go in by position: failing, the errno, records waiting, records written late, records
// lost. The late count stays 0 here because the tests give it only in the state that ends a
// failure.
LogWriteHealth Failing(std::uint32_t waiting, std::uint32_t dropped = 0) {
    return {true, ENOSPC, waiting, 0, dropped};
}

TEST(LogWriteWatch, AFailureIsToldAtOnceThenOnceAMinuteAndItsEndWithWhatWasLate) {
    LogWriteWatch watch;
    EXPECT_FALSE(watch.Check({}, Path, 0)) << "nothing to tell while writing works";

    const auto first = watch.Check(Failing(3), Path, 1000);
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->resolved);
    EXPECT_EQ(first->text,
              Path + ": events cannot be written (No space left on device); 3 records wait in memory");

    // One millisecond short of the interval stays silent although 37 more records wait: a growing
    // backlog alone does not bring a message forward.
    EXPECT_FALSE(watch.Check(Failing(40), Path, 1000 + Minute - 1));
    const auto again = watch.Check(Failing(41), Path, 1000 + Minute);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->text, Path +
                               ": events still cannot be written (No space left on device) after 1 min; "
                               "41 records wait in memory");
    // The interval counts from the last message told, not from the start of the failure, so ten
    // milliseconds after the repeat is silent again.
    EXPECT_FALSE(watch.Check(Failing(42), Path, 1000 + Minute + 10));

    // The end is told without waiting for the interval, only 20 ms after the last message.
    const auto over = watch.Check({false, 0, 0, 42, 0}, Path, 1000 + Minute + 20);
    ASSERT_TRUE(over);
    EXPECT_TRUE(over->resolved);
    EXPECT_EQ(over->text, Path + ": events are written again; 42 written late");
    // The late count is still 42 here, yet nothing is told: the end of a failure is reported once,
    // not for as long as its numbers stand.
    EXPECT_FALSE(watch.Check({false, 0, 0, 42, 0}, Path, 1000 + 5 * Minute));
}

TEST(LogWriteWatch, RecordsLostToAFullBufferAreToldAtOnceAndCountedToTheEnd) {
    LogWriteWatch watch;
    ASSERT_TRUE(watch.Check(Failing(20000, 7), Path, 0));  // lost before this failure: not its
    // The loss counter is a running total: 7 stood when the failure was first told, so 9 now means
    // 2 new records lost.
    const auto lost = watch.Check(Failing(20000, 9), Path, 5000);
    ASSERT_TRUE(lost) << "the first loss does not wait for the minute";
    EXPECT_NE(lost->text.find("; 2 new records lost, the buffer of 20000 records being full"),
              std::string::npos)
        << lost->text;
    EXPECT_FALSE(watch.Check(Failing(20000, 30), Path, 6000)) << "later losses wait for the minute";
    // The closing count covers the whole failure, including the losses already told: 30 - 7 = 23,
    // not 30 - 9 = 21.
    const auto over = watch.Check({false, 0, 0, 20000, 30}, Path, 7000);
    ASSERT_TRUE(over);
    EXPECT_NE(over->text.find("20000 written late; 23 new records lost"), std::string::npos) << over->text;
}

const std::string PicturesPath = "/var/lib/kestal/protocol.pictures";

// Any failed picture marks the writer as failing with EISDIR; a state in which writing works again
// after failures needs failing reset by hand.
PictureWriterHealth Pictures(std::uint64_t written, std::uint64_t failed, std::uint64_t dropped = 0) {
    PictureWriterHealth h;
    h.written = written;
    h.failed = failed;
    h.dropped = dropped;
    h.failing = failed > 0;
    h.error = failed > 0 ? EISDIR : 0;
    return h;
}

TEST(PictureWriteWatch, AFailureIsToldAtOnceRepeatedOnlyForNewLossesAndItsEndCounted) {
    PictureWriteWatch watch;
    EXPECT_FALSE(watch.Check(Pictures(3, 0), PicturesPath, 0));

    const auto first = watch.Check(Pictures(3, 1), PicturesPath, 1000);
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->resolved);
    EXPECT_EQ(first->text, PicturesPath + ": the pictures of new events are not being kept (Is a directory)");
    EXPECT_EQ(first->text.find("events cannot"), std::string::npos) << "the events are not the ones lost";

    EXPECT_FALSE(watch.Check(Pictures(3, 2), PicturesPath, 1000 + Minute - 1)) << "within the minute";
    // The count is the total since the failure began, so it includes the loss kept silent a moment
    // before: 4 failed, against 0 before the first message.
    const auto again = watch.Check(Pictures(3, 4), PicturesPath, 1000 + 2 * Minute);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->text, PicturesPath +
                               ": the pictures of new events are still not being kept (Is a directory) after "
                               "2 min; 4 pictures not kept");
    EXPECT_FALSE(watch.Check(Pictures(3, 4), PicturesPath, 1000 + 5 * Minute)) << "nothing new lost";

    PictureWriterHealth writing = Pictures(4, 4);
    writing.failing = false;  // the next picture went in
    const auto over = watch.Check(writing, PicturesPath, 1000 + 5 * Minute + 1);
    ASSERT_TRUE(over);
    EXPECT_TRUE(over->resolved);
    EXPECT_EQ(over->text,
              PicturesPath + ": the pictures of new events are kept again; 4 pictures not kept meanwhile");
    EXPECT_FALSE(watch.Check(writing, PicturesPath, 1000 + 9 * Minute));
}

TEST(PictureWriteWatch, PicturesDroppedByAFullQueueAreToldAtOnceThenOnceAMinute) {
    PictureWriteWatch watch;
    const auto first = watch.Check(Pictures(40, 0, 1), PicturesPath, 0);
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->resolved);
    EXPECT_EQ(first->text, PicturesPath + ": 1 picture of new events not kept, the writer's queue of " +
                               std::to_string(PictureWriter::RingCapacity) + " being full");
    // Four more drops within the interval stay untold but are not forgotten: the next message
    // gives 5 - 1 = 4.
    EXPECT_FALSE(watch.Check(Pictures(40, 0, 5), PicturesPath, Minute - 1));
    const auto later = watch.Check(Pictures(40, 0, 5), PicturesPath, Minute);
    ASSERT_TRUE(later);
    EXPECT_TRUE(later->text.starts_with(PicturesPath + ": 4 pictures of new events not kept")) << later->text;

    // Drops not yet told when writing starts to fail are counted with the failure's.
    EXPECT_FALSE(watch.Check(Pictures(40, 0, 7), PicturesPath, Minute + 1));
    // A failure is told at once even though the last message about drops is only 2 ms old.
    ASSERT_TRUE(watch.Check(Pictures(40, 1, 7), PicturesPath, Minute + 2));
    PictureWriterHealth writing = Pictures(41, 1, 7);
    writing.failing = false;
    const auto over = watch.Check(writing, PicturesPath, Minute + 3);
    ASSERT_TRUE(over);
    // Of 7 drops 5 were told before the failure, which leaves 2; with the 1 failed write that
    // makes 3.
    EXPECT_NE(over->text.find("; 3 pictures not kept meanwhile"), std::string::npos) << over->text;
}

}  // namespace
}  // namespace kestal

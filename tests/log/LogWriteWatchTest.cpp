// What the operator is told of the log's writes, minute by minute.
#include "log/LogWriteWatch.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace kestal {
namespace {

constexpr std::int64_t Minute = LogWriteWatch::RepeatMs;
const std::string Path = "/var/lib/kestal/protocol.dat";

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

    EXPECT_FALSE(watch.Check(Failing(40), Path, 1000 + Minute - 1));
    const auto again = watch.Check(Failing(41), Path, 1000 + Minute);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->text, Path +
                               ": events still cannot be written (No space left on device) after 1 min; "
                               "41 records wait in memory");
    EXPECT_FALSE(watch.Check(Failing(42), Path, 1000 + Minute + 10));

    const auto over = watch.Check({false, 0, 0, 42, 0}, Path, 1000 + Minute + 20);
    ASSERT_TRUE(over);
    EXPECT_TRUE(over->resolved);
    EXPECT_EQ(over->text, Path + ": events are written again; 42 written late");
    EXPECT_FALSE(watch.Check({false, 0, 0, 42, 0}, Path, 1000 + 5 * Minute));
}

TEST(LogWriteWatch, RecordsLostToAFullBufferAreToldAtOnceAndCountedToTheEnd) {
    LogWriteWatch watch;
    ASSERT_TRUE(watch.Check(Failing(20000, 7), Path, 0));  // lost before this failure: not its
    const auto lost = watch.Check(Failing(20000, 9), Path, 5000);
    ASSERT_TRUE(lost) << "the first loss does not wait for the minute";
    EXPECT_NE(lost->text.find("; 2 new records lost, the buffer of 20000 records being full"),
              std::string::npos)
        << lost->text;
    EXPECT_FALSE(watch.Check(Failing(20000, 30), Path, 6000)) << "later losses wait for the minute";
    const auto over = watch.Check({false, 0, 0, 20000, 30}, Path, 7000);
    ASSERT_TRUE(over);
    EXPECT_NE(over->text.find("20000 written late; 23 new records lost"), std::string::npos) << over->text;
}

}  // namespace
}  // namespace kestal

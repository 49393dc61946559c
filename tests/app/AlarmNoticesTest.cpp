// Which alarms the desktop is told of, and how often.
#include <gtest/gtest.h>

#include <cstring>

#include "app/AlarmNotices.h"

namespace kestal::testing {
namespace {

// The module is counted from 0 here but from 1 in the notice text: 2 reads as "Module 3".
EventRecord Alarm(int module, int kind) {
    EventRecord r{};
    r.module = static_cast<std::uint8_t>(module);
    r.alarmKinds[kind] = 1;
    return r;
}

class AlarmNoticesTest : public ::testing::Test {
  protected:
    // The name holds markup characters, so the expected bodies show that it is escaped. The other
    // names stay empty, and their lines give the module number alone.
    AlarmNoticesTest() { std::strcpy(s.moduleName[2], "Hall <b>&"); }
    SettingsBlock s{};
    AlarmNotices notices{NotificationChoice{true, std::chrono::milliseconds(10'000)}};
};

TEST_F(AlarmNoticesTest, OffUnlessChosen) {
    // A default choice leaves notices off: neither an alarm nor a much later tick yields one.
    AlarmNotices off{NotificationChoice{}};
    EXPECT_FALSE(off.EventOpened(Alarm(2, DetectorDc), s, 0));
    EXPECT_FALSE(off.Tick(60'000));
}

// Times are milliseconds passed in by the test, so no real waiting is involved. The notice at 1000
// starts an interval of 10,000, which holds back the alarms at 2000 and 3000 until the tick at
// 11,000.
TEST_F(AlarmNoticesTest, TheFirstAlarmAtOnceThenOneNoticePerIntervalGatheringTheRest) {
    const auto first = notices.EventOpened(Alarm(2, DetectorDc), s, 1000);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->summary, "Kestal: new alarm");
    EXPECT_EQ(first->body, "Module 3 Hall &lt;b&gt;&amp;: detector level");
    EXPECT_EQ(first->modules, (std::vector<int>{2}));

    EventRecord scanner = Alarm(5, Scanner);
    scanner.frequencyMHz = 433.92;
    EXPECT_FALSE(notices.EventOpened(scanner, s, 2000));
    EXPECT_FALSE(notices.EventOpened(Alarm(2, Gsm), s, 3000));
    EXPECT_FALSE(notices.Tick(10'999));  // the interval since the first is not over
    const auto gathered = notices.Tick(11'000);
    ASSERT_TRUE(gathered);
    EXPECT_EQ(gathered->summary, "Kestal: 2 new alarms");
    EXPECT_EQ(gathered->body,
              "Module 6: scanning receiver at 433.9 MHz\nModule 3 Hall &lt;b&gt;&amp;: GSM signal");
    // Modules are listed in the order of their alarms, not by number.
    EXPECT_EQ(gathered->modules, (std::vector<int>{5, 2}));
    EXPECT_FALSE(notices.Tick(60'000));                                // nothing new: nothing sent
    EXPECT_TRUE(notices.EventOpened(Alarm(0, NoConnect), s, 60'000));  // a quiet interval later: at once
}

TEST_F(AlarmNoticesTest, ABurstIsOneNoticeWithItsFirstLinesAndACount) {
    ASSERT_TRUE(notices.EventOpened(Alarm(0, DetectorAc), s, 0));
    // The modules run 0, 1, 2, 0, 1, 2, 0, 1, so eight alarms wait while only three different
    // modules are named. The alarm at 0 has had its own notice and is not counted again.
    for (int i = 0; i < 8; ++i) EXPECT_FALSE(notices.EventOpened(Alarm(i % 3, DetectorDc), s, 100 + i));
    const auto notice = notices.Tick(10'000);
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->summary, "Kestal: 8 new alarms");
    // Five alarm lines and the closing line make six, parted by five line breaks; 8 - 5 leaves the
    // 3 in "and 3 more".
    EXPECT_EQ(std::count(notice->body.begin(), notice->body.end(), '\n'), 5);  // five lines, then the rest
    EXPECT_TRUE(notice->body.ends_with("\nand 3 more"));
    EXPECT_EQ(notice->modules, (std::vector<int>{0, 1, 2}));
}

}  // namespace
}  // namespace kestal::testing

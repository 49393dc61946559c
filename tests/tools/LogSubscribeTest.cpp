// What kestal-log --subscribe makes of the messages: each once, and the same row the post's own
// kestal-log shows for the record, with the post in front.
#include <gtest/gtest.h>

#include <cstring>

#include "LogSubscribe.h"
#include "log/LogExport.h"
#include "log/LogFixture.h"
#include "log/TimeZone.h"
#include "settings/FactorySettings.h"

namespace kestal::testing {
namespace {

struct Subscribed : ::testing::Test {
    Subscribed() {
        FactorySettings(settings, 768, [] {});
        std::strcpy(settings.moduleName[2], "Gate");
    }
    ReceivedEvent Received(const EventRecord& r, std::int64_t record, const char* post = "east") {
        return *ReadEventMessage(EventMessage(post, record, r, settings).dump());
    }
    TimeZone zone{"UTC"};
    SettingsBlock settings{};
};

TEST_F(Subscribed, TheOfficesRowIsThePostsOwnWithThePostInFront) {
    EventRecord r = MakeRecord(2, 1'700'000'000);
    r.alarmKinds[Scanner] = 1;
    r.frequencyMHz = 948.2;
    r.levelScanner = 40;
    r.duration = 42;
    const LogRow own = BuildLogRow(r, 6, settings);  // record 7
    const ReceivedEvent e = Received(r, 7);
    // The office has the factory names: the post's name of the module comes with the message.
    SettingsBlock office{};
    FactorySettings(office, 768, [] {});
    EXPECT_EQ(SubscribedLine(e, logtool::Output::Csv, office), "east," + LogCsvLine(r, own));
    EXPECT_EQ(SubscribedLine(e, logtool::Output::Table, office), "closed  east  " + LogTextLine(own));
    const Json line = Json::parse(SubscribedLine(e, logtool::Output::Json, office));
    EXPECT_EQ(line["post"], "east");
    EXPECT_EQ(line["record"], 7);
    EXPECT_EQ(logtool::SubscribedCsvHeader().rfind("Post,N,Module,", 0), 0u);

    const EventRecord back = logtool::RecordOf(e);
    EXPECT_EQ(back.module, 2);
    EXPECT_EQ(back.startTime, r.startTime);
    EXPECT_EQ(back.duration, 42);
    EXPECT_EQ(back.alarmKinds[Scanner], 1u);
    EXPECT_EQ(back.alarmKinds[DetectorDc], 1u);
    EXPECT_EQ(back.alarmKinds[Gsm], 0u);
    EXPECT_DOUBLE_EQ(back.frequencyMHz, 948.0);  // as the list shows it, which is what the message carries
}

TEST_F(Subscribed, EachMessageOnceAndTheOpeningAndTheCloseAreTwo) {
    logtool::RepeatFilter filter;
    EventRecord r = MakeRecord(0, 1'700'000'000);
    EXPECT_TRUE(filter.FirstTime(Received(r, 1)));
    EXPECT_FALSE(filter.FirstTime(Received(r, 1)));
    EXPECT_TRUE(filter.FirstTime(Received(r, 1, "west")));  // another post's record 1
    r.duration = 5;
    EXPECT_TRUE(filter.FirstTime(Received(r, 1)));  // its close
    EXPECT_FALSE(filter.FirstTime(Received(r, 1)));
    r.startTime += 100;  // a new log's record 1
    EXPECT_TRUE(filter.FirstTime(Received(r, 1)));
}

TEST_F(Subscribed, HealthLinesSayThePostItsStatusAndItsLink) {
    const Json link = {{"line", "Link: 2.0 cycles/s, 2/2 modules"}};
    const std::string online = OnlineHealth("east", link, 3, 0).dump();
    EXPECT_EQ(logtool::SubscribedHealthLine(online, logtool::Output::Table),
              "health  east  online  Link: 2.0 cycles/s, 2/2 modules, 3 behind\n");
    EXPECT_EQ(logtool::SubscribedHealthLine(OfflineHealth("east").dump(), logtool::Output::Table),
              "health  east  offline\n");
    EXPECT_EQ(logtool::SubscribedHealthLine("offline", logtool::Output::Table), "");
    // A post's name from outside reaches the terminal escaped, in the health and the event lines.
    const std::string planted = "east\x1b]0;owned\x07";
    EXPECT_EQ(
        logtool::SubscribedHealthLine(OfflineHealth(planted).dump(), logtool::Output::Table).find('\x1b'),
        std::string::npos);
    EXPECT_EQ(SubscribedLine(Received(MakeRecord(0, 1'700'000'000), 1, planted.c_str()),
                             logtool::Output::Table, settings)
                  .find('\x1b'),
              std::string::npos);
}

}  // namespace
}  // namespace kestal::testing

// What a post publishes, without a broker: the broker's address and the post's name as given,
// the event messages against their schema and back, and the cursor kept in the data folder.
#include <gtest/gtest.h>

#include "log/LogFixture.h"
#include "publish/PublishCursor.h"
#include "publish/PublishTarget.h"
#include "publish/PublishedJson.h"
#include "publish/SchemaCheck.h"
#include "publish/Topics.h"
#include "settings/FactorySettings.h"

namespace kestal::testing {
namespace {

// Checks the forms that publishing relies on, without a broker: the address, post name and
// password as given by the user, the JSON messages, and the cursor file that says how far a log
// has been published. Messages are built from a record, compared with the schema and parsed again
// from their text, as a subscriber would get them. The cursor tests write a cursor, read it back
// and match it against the log on disk, and whatever fails to match or parse falls back to the
// start of the log.
TEST(BrokerUrl, HostPortAndTlsAreReadAndEverythingElseIsRefusedWithAReason) {
    const struct {
        const char* url;
        const char* host;
        int port;
        bool tls;
        const char* error;  // a part of the reason; nullptr: accepted
    } cases[] = {
        {"mqtt://office.example", "office.example", 1883, false, nullptr},
        {"mqtt://10.0.0.5:1884/", "10.0.0.5", 1884, false, nullptr},
        {"mqtts://office.example", "office.example", 8883, true, nullptr},
        {"mqtts://[::1]:8884", "::1", 8884, true, nullptr},
        {"http://office.example", "", 0, false, "mqtt://HOST[:PORT]"},
        {"mqtt://", "", 0, false, "names no host"},
        {"mqtt://:1883", "", 0, false, "names no host"},
        {"mqtt://user@office", "", 0, false, "names no host"},
        {"mqtt://office:0", "", 0, false, "from 1 to 65535"},
        {"mqtt://office:65536", "", 0, false, "from 1 to 65535"},
        {"mqtt://office:12x", "", 0, false, "from 1 to 65535"},
        {"mqtt://office:", "", 0, false, "from 1 to 65535"},
        {"mqtt://[::1", "", 0, false, "no closing"},
    };
    for (const auto& c : cases) {
        const ParsedEndpoint parsed = ParseBrokerUrl(c.url);
        if (c.error) {
            EXPECT_NE(parsed.error.find(c.error), std::string::npos) << c.url << ": " << parsed.error;
            // A refused address is judged by its reason alone.
            continue;
        }
        EXPECT_EQ(parsed.error, "") << c.url;
        EXPECT_EQ(parsed.endpoint.host, c.host) << c.url;
        EXPECT_EQ(parsed.endpoint.port, c.port) << c.url;
        EXPECT_EQ(parsed.endpoint.tls, c.tls) << c.url;
    }
}

TEST(PostName, OneLevelOfATopicAndNoWildcards) {
    EXPECT_FALSE(PostNameProblem("gate-east"));
    EXPECT_FALSE(PostNameProblem("Пост 3"));
    // The name becomes one level of a topic: a slash would split it in two, and + and # are
    // wildcards that MQTT does not allow in a topic published to. Empty names and control
    // characters are refused as well.
    for (const char* bad : {"", "a/b", "a+", "#", "tab\there"}) EXPECT_TRUE(PostNameProblem(bad)) << bad;
    EXPECT_TRUE(PostNameProblem(std::string(65, 'x')));
    // The default has to pass the same check as a name given by the user.
    EXPECT_FALSE(PostNameProblem(DefaultPostName()));
    // The record's number is the last level, so the open and the closed message of one event share
    // a topic.
    EXPECT_EQ(EventTopic("gate", 3), "kestal/v1/gate/events/3");
    EXPECT_EQ(HealthTopic("gate"), "kestal/v1/gate/health");
}

TEST(PasswordFile, ItsFirstLineWithoutTheLineEnd) {
    TempDir dir;
    // The stream is a temporary, closed at the end of the statement, so the text is on disk before
    // it is read. The carriage return has to go along with the line feed, or it would become part
    // of the password.
    std::ofstream(dir.File("pw")) << "s3cret\r\nsecond line\n";
    EXPECT_EQ(ReadPasswordFile(dir.File("pw")).password, "s3cret");
    std::ofstream(dir.File("empty")) << "\n";
    // An empty first line is an error of its own and not an empty password.
    EXPECT_NE(ReadPasswordFile(dir.File("empty")).error.find("holds no password"), std::string::npos);
    EXPECT_NE(ReadPasswordFile(dir.File("none")).error.find("cannot read"), std::string::npos);
}

struct EventMessages : ::testing::Test {
    EventMessages() {
        // EventMessage takes the settings beside the record, so the tests start from a complete
        // factory block; the callback has nothing to do here.
        FactorySettings(settings, 768, [] {});
    }
    SettingsBlock settings{};
};

TEST_F(EventMessages, OpenAndClosedEventsFollowTheSchemaAndReadBack) {
    const Json schema = ReadSchema("event.schema.json");
    ASSERT_TRUE(schema.is_object());
    EventRecord r = MakeRecord(2, 1'700'000'000);
    r.alarmKinds[Gsm] = 1;
    r.frequencyMHz = 948.2;
    r.levelDc = 60;
    // A duration of 0 means the event is still open; 1 is the shortest closed one.
    for (const std::int64_t duration : {0, 1, 42}) {
        r.duration = duration;
        const Json o = EventMessage("gate", 7, r, settings);
        EXPECT_EQ(SchemaDifference(o, schema), "") << o.dump();
        EXPECT_EQ(o["state"], duration == 0 ? "open" : "closed");
        // Modules count from 0 in the record and from 1 in the message, so 2 becomes 3.
        EXPECT_EQ(o["module"], 3);
        const auto back = ReadEventMessage(o.dump());
        ASSERT_TRUE(back);
        EXPECT_EQ(back->post, "gate");
        EXPECT_EQ(back->record, 7);
        EXPECT_EQ(back->startTime, 1'700'000'000);
        EXPECT_EQ(back->closed, duration != 0);
    }
    // A damaged record still gives a message of the schema.
    EventRecord damaged{};
    // The module is out of range, the time is the lowest a 64-bit integer holds, and NaN has no
    // form in JSON, so none of the three can be passed on unchecked.
    damaged.module = 200;
    damaged.startTime = INT64_MIN;
    damaged.frequencyMHz = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(SchemaDifference(EventMessage("gate", 1, damaged, settings), schema), "");
}

TEST_F(EventMessages, ASubscriberRefusesWhatIsNoEventOfThisForm) {
    // In turn: no text, text that is not JSON, an array, missing fields, a record number given as
    // a string, a post given as a number, and JSON cut short. All have to come back as an empty
    // result.
    for (const char* payload :
         {"", "offline", "[]", "{\"post\":\"gate\"}",
          "{\"post\":\"gate\",\"record\":\"1\",\"startTime\":1,\"state\":\"open\"}",
          "{\"post\":1,\"record\":1,\"startTime\":1,\"state\":\"open\"}", "{\"post\":\"g\""})
        EXPECT_FALSE(ReadEventMessage(payload)) << payload;
    const Json schema = ReadSchema("health.schema.json");
    EXPECT_EQ(SchemaDifference(OfflineHealth("gate"), schema), "");
    // Also shows that the schema check notices missing fields, without which the empty differences
    // above would prove little.
    EXPECT_NE(SchemaDifference(OnlineHealth("gate", Json::object(), 0, 0), schema), "");  // no link fields
}

class Cursor : public LogFixture {
  protected:
    std::string CursorPath() const { return dir.File(CursorFileName); }
};

TEST_F(Cursor, KeptWholeAndTrustedOnlyForTheLogItWasWrittenFor) {
    WriteAll(LogPath(), {MakeRecord(0, now), MakeRecord(1, now + 5), MakeRecord(0, now + 9)});
    // Two records are done, record 0 is still open, and the time is the start of record 1, the
    // last one before next. That time is what ties the cursor to its log.
    const PublishCursor c{2, now + 5, {0}};
    ASSERT_TRUE(WritePublishCursor(CursorPath(), c));
    // The text goes to a temporary name first, which must be gone after a successful write.
    EXPECT_FALSE(std::filesystem::exists(CursorPath() + ".new"));
    // A link planted at the temporary's name is not written through.
    std::filesystem::create_symlink(dir.File("elsewhere"), CursorPath() + ".new");
    EXPECT_FALSE(WritePublishCursor(CursorPath(), c));
    EXPECT_FALSE(std::filesystem::exists(dir.File("elsewhere")));
    std::filesystem::remove(CursorPath() + ".new");
    // The refused write has left the earlier cursor as it was.
    EXPECT_EQ(ReadPublishCursor(CursorPath()), c);
    EXPECT_EQ(CursorForLog(c, LogPath()), c);

    // The log deleted and a shorter one begun, or another log of the same length: from the start.
    WriteAll(LogPath(), {MakeRecord(0, now + 100)});
    // One record is fewer than the two the cursor counts as done.
    EXPECT_EQ(CursorForLog(c, LogPath()), PublishCursor{});
    WriteAll(LogPath(), {MakeRecord(0, now), MakeRecord(1, now + 6), MakeRecord(0, now + 9)});
    // The length fits here, but record 1 starts at now + 6 where the cursor says now + 5.
    EXPECT_EQ(CursorForLog(c, LogPath()), PublishCursor{});
}

TEST_F(Cursor, AMissingOrDamagedFileIsTheStartOfTheLog) {
    EXPECT_EQ(ReadPublishCursor(CursorPath()), PublishCursor{});
    // An empty file, a header without a next line, an unknown version, a negative number and a
    // word in place of a number: none may yield a partly filled cursor.
    for (const char* text : {"", "kestal publish cursor 1\n", "kestal publish cursor 9\nnext 5\n",
                             "kestal publish cursor 1\nnext -4\n", "kestal publish cursor 1\nnext x\n"}) {
        std::ofstream(CursorPath(), std::ios::trunc) << text;
        EXPECT_EQ(ReadPublishCursor(CursorPath()), PublishCursor{}) << text;
    }
    // Open places at or beyond next cannot have been published: they are dropped.
    std::ofstream(CursorPath(), std::ios::trunc)
        << "kestal publish cursor 1\nnext 5\nstart 7\nopen 1 4 5 9\n";
    // With next at 5, places 1 and 4 stay while 5 and 9 go; the rest of the cursor is still used.
    EXPECT_EQ(ReadPublishCursor(CursorPath()), (PublishCursor{5, 7, {1, 4}}));
}

}  // namespace
}  // namespace kestal::testing

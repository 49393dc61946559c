// The retained list of a post's recent events: a close replaces its open message, a late open
// repeat does not undo a close, old closed events leave, open ones stay, and the bound keeps
// the newest with the open ones first.
#include <gtest/gtest.h>

#include "log/LogFixture.h"
#include "publish/PublishedJson.h"
#include "publish/RecentEvents.h"
#include "publish/SchemaCheck.h"
#include "settings/FactorySettings.h"

namespace kestal::testing {
namespace {

constexpr std::int64_t T0 = 1'700'000'000;

struct Recent : ::testing::Test {
    Recent() {
        FactorySettings(settings, 768, [] {});
    }
    void Add(std::int64_t record, std::int64_t start, std::int64_t duration) {
        EventRecord r = MakeRecord(0, start);
        r.duration = duration;
        const Json message = EventMessage("gate", record, r, settings);
        recent.Add(message, message.dump());
    }
    // The retained message as a subscriber reads it.
    Json Message(std::int64_t now) { return Json::parse(recent.Message("gate", now), nullptr, false); }
    // The (record, state) of the list, in its order.
    static std::vector<std::pair<std::int64_t, std::string>> Listed(const Json& message) {
        std::vector<std::pair<std::int64_t, std::string>> out;
        for (const Json& e : message["events"]) out.emplace_back(e["record"], e["state"]);
        return out;
    }
    SettingsBlock settings{};
    RecentEvents recent;
};

using List = std::vector<std::pair<std::int64_t, std::string>>;

TEST_F(Recent, ACloseReplacesItsOpenMessageAndALateOpenRepeatDoesNotReopen) {
    Add(1, T0, 0);
    Add(2, T0 + 5, 0);
    EXPECT_TRUE(recent.Changed());
    const Json first = Message(T0 + 10);
    EXPECT_FALSE(recent.Changed());
    EXPECT_EQ(Listed(first), (List{{2, "open"}, {1, "open"}}));

    Add(1, T0, 0);  // a repeat changes nothing
    EXPECT_FALSE(recent.Changed());
    Add(1, T0, 7);
    Add(1, T0, 0);  // a repeat of the open message, after a reconnect
    EXPECT_EQ(Listed(Message(T0 + 10)), (List{{2, "open"}, {1, "closed"}}));

    // A record number used again by a new log is another event.
    Add(1, T0 + 20, 0);
    EXPECT_EQ(Listed(Message(T0 + 30)), (List{{1, "open"}, {2, "open"}, {1, "closed"}}));
    recent.Clear();
    EXPECT_TRUE(recent.Changed());
    EXPECT_TRUE(Message(T0).at("events").empty());
}

TEST_F(Recent, ClosedEventsLeaveAfterTheirEndOpenOnesStay) {
    Add(1, T0, 0);
    Add(2, T0 + 1, 100);  // ended at T0 + 101
    Add(3, T0 + 2, 1);
    const std::int64_t keep = RecentEvents::KeepSeconds;
    EXPECT_EQ(Listed(Message(T0 + 101 + keep)), (List{{2, "closed"}, {1, "open"}}));
    EXPECT_EQ(Listed(Message(T0 + 102 + keep)), (List{{1, "open"}}));
}

TEST_F(Recent, TheBoundKeepsTheNewestAndTheOpenOnesFirst) {
    const auto max = static_cast<std::int64_t>(RecentEvents::MaxEvents);
    Add(1, T0, 0);  // the oldest, but open
    for (std::int64_t n = 2; n <= max + 50; ++n) Add(n, T0 + n, 3);
    const Json message = Message(T0 + max + 60);
    const List listed = Listed(message);
    ASSERT_EQ(listed.size(), RecentEvents::MaxEvents);
    EXPECT_EQ(listed.front(), (std::pair<std::int64_t, std::string>{max + 50, "closed"}));
    EXPECT_EQ(listed.back(), (std::pair<std::int64_t, std::string>{1, "open"}));
    EXPECT_EQ(listed[listed.size() - 2].first, 52);  // the closed ones before it went

    EXPECT_EQ(SchemaDifference(message, ReadSchema("recent.schema.json")), "");
    const Json eventSchema = ReadSchema("event.schema.json");
    for (const Json& e : message["events"]) ASSERT_EQ(SchemaDifference(e, eventSchema), "");
}

}  // namespace
}  // namespace kestal::testing

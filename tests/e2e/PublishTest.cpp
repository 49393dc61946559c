// The headless console publishing to a real mosquitto of the test's own: the events and the
// health arrive, an outage and a SIGKILL cost repeats but never an event, TLS with the test's
// own CA, and a refused password that leaves the recording alone.
#include <set>

#include "Broker.h"
#include "HeadlessFixture.h"
#include "publish/PublishedJson.h"
#include "publish/Topics.h"
#include "settings/FactorySettings.h"

namespace kestal::e2e {
namespace {

// Each test builds its own broker in the fixture's folder and passes the matchers made here to
// WaitFor, so it waits for a message with given content, not for a given number of messages.
struct Publishing : Headless {
    void SetUp() override {
        // GTEST_SKIP returns from SetUp, so the base set-up does not run and gtest leaves out the
        // test body, though it still calls TearDown.
        if (!BrokerInstalled()) GTEST_SKIP() << "mosquitto is not installed";
        Headless::SetUp();
    }

    static MqttEndpoint Endpoint(const Broker& broker, bool tls = false) {
        MqttEndpoint e;
        // With TLS the host must be a name that the server certificate carries, here localhost.
        e.host = tls ? "localhost" : "127.0.0.1";
        e.port = broker.Port();
        e.tls = tls;
        return e;
    }

    // A matcher for the event message of record n in the given state.
    static std::function<bool(const Received&)> EventOf(std::int64_t n, bool closed) {
        return [=](const Received& m) {
            // A payload that cannot be read as an event counts as no match. An event's opening and
            // closing messages carry the same record number, so the closed flag is needed to tell
            // them apart.
            const auto e = ReadEventMessage(m.payload);
            return e && e->record == n && e->closed == closed;
        };
    }

    static std::function<bool(const Received&)> HealthSaying(const std::string& status,
                                                             bool retained = false) {
        return [=](const Received& m) {
            // With retained false either kind of message will do. With true it must carry the
            // retain flag, which a broker sets when it hands a stored message to a new
            // subscription.
            if (m.topic != HealthTopic("gate") || (retained && !m.retained)) return false;
            // The false argument turns off exceptions: a malformed payload gives a discarded
            // value, which is not an object and so does not match.
            const Json o = Json::parse(m.payload, nullptr, false);
            return o.is_object() && o.value("status", "") == status;
        };
    }

    std::vector<std::string> PublishTo(const std::string& url) {
        return {"--publish", url, "--post", "gate"};
    }

    bool Run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }
};

TEST_F(Publishing, EventsArriveWithTheRecordsFieldsAndTheHealthIsRetained) {
    Broker broker(dir);
    ASSERT_TRUE(broker.Start());
    // Subscribed before the console starts, so that the opening message cannot go by unheard.
    Subscriber office(Endpoint(broker), {AllEventsFilter(), AllHealthFilter()});
    WriteConfig();
    // The scenario counts modules from 0 and the messages from 1, so "dc 0" must arrive as module
    // 1. The step at 14 takes the level back and lets the event close.
    auto console = Start("sim:" + Scenario("at 10 dc 0 +60\nat 14 dc 0 +0\n"), PublishTo(broker.Url()));
    const auto opened = office.WaitFor(EventOf(1, false), StartTimeout + EventTimeout);
    ASSERT_TRUE(opened) << console->ErrorOutput();
    const auto closed = office.WaitFor(EventOf(1, true), EventTimeout);
    ASSERT_TRUE(closed);
    EXPECT_EQ(closed->topic, "kestal/v1/gate/events/1");
    EXPECT_NE(console->WaitForLine("broker reached", 5s), "");
    // The online status must have passed through the broker before the late subscriber below can
    // expect a kept copy.
    ASSERT_TRUE(office.WaitFor(HealthSaying("online"), 5s));
    {
        // A subscriber that comes later finds the health kept by the broker.
        Subscriber late(Endpoint(broker), {AllHealthFilter()});
        const auto health = late.WaitFor(HealthSaying("online", true), 5s);
        ASSERT_TRUE(health);
        const Json o = Json::parse(health->payload);
        EXPECT_EQ(o["post"], "gate");
        EXPECT_TRUE(o["link"]["up"].get<bool>());
        EXPECT_EQ(o["link"]["inService"], 2);
    }
    Stop(*console);
    EXPECT_TRUE(office.WaitFor(HealthSaying("offline"), 5s));

    // Read only after the stop. Both messages must carry the start time of the one stored record,
    // and the closing one its duration too.
    const auto log = ReadLog();
    ASSERT_EQ(log.size(), 1u);
    const Json open = Json::parse(opened->payload), done = Json::parse(closed->payload);
    EXPECT_EQ(open["state"], "open");
    EXPECT_EQ(open["post"], "gate");
    EXPECT_EQ(open["module"], 1);
    EXPECT_EQ(open["kinds"], Json::array({"DetectorDc"}));
    EXPECT_EQ(open["startTime"], log[0].startTime);
    EXPECT_EQ(done["startTime"], log[0].startTime);
    EXPECT_EQ(done["state"], "closed");
    EXPECT_EQ(done["duration"], log[0].duration);
    EXPECT_TRUE(done["levelDcDb"].is_number());
    EXPECT_TRUE(done["start"].is_string());
}

TEST_F(Publishing, AnEventThatOpensWhileTheBrokerIsAwayArrivesWhenItIsBack) {
    Broker broker(dir);
    ASSERT_TRUE(broker.Start());
    WriteConfig();
    auto console = Start("sim:" + Scenario("at 12 dc 0 +60\n"), PublishTo(broker.Url()));
    // The broker is stopped only once the console has reached it, so the test covers a lost
    // connection and not a failed first one.
    ASSERT_NE(console->WaitForLine("broker reached", StartTimeout), "") << console->ErrorOutput();
    broker.Stop();
    ASSERT_NE(console->WaitForLine("event opened: record 1", StartTimeout + EventTimeout), "");
    EXPECT_NE(console->WaitForLine("broker not reached", 5s), "");
    ASSERT_TRUE(broker.Start());
    Subscriber office(Endpoint(broker), {AllEventsFilter()});
    // The scenario never takes the level back, so the opening message is the one to wait for.
    EXPECT_TRUE(office.WaitFor(EventOf(1, false), 70s)) << console->ErrorOutput();
    Stop(*console);
}

TEST_F(Publishing, ASigkillMidPublishingThenARestartLosesNoEvent) {
    constexpr int Backlog = 20000;
    std::vector<EventRecord> records(Backlog);
    for (int i = 0; i < Backlog; ++i) {
        // Modules alternate 0, 1, 0, 1, and start times step by one second, so no two records are
        // the same.
        records[i].module = static_cast<std::uint8_t>(i % 2);
        records[i].alarmKinds[DetectorDc] = 1;
        records[i].startTime = 1'700'000'000 + i;
        // The duration marks these events as finished; the waits below therefore ask for closed
        // messages.
        records[i].duration = 5;
    }
    // The recording is the plain array of records, so record n starts at byte (n - 1) *
    // sizeof(EventRecord). The temporary stream closes at the end of the statement, before a
    // console opens the file.
    std::ofstream(dir / "protocol.dat", std::ios::binary)
        .write(reinterpret_cast<const char*>(records.data()), Backlog * sizeof(EventRecord));
    Broker broker(dir);
    ASSERT_TRUE(broker.Start());
    Subscriber office(Endpoint(broker), {AllEventsFilter()});
    WriteConfig();
    // An empty scenario adds no events of its own, so what arrives comes from the backlog.
    const std::string link = "sim:" + Scenario("");
    auto console = Start(link, PublishTo(broker.Url()));
    // Record 500 of 20000 shows that publishing is under way with most of the backlog still to go.
    ASSERT_TRUE(office.WaitFor(EventOf(500, true), StartTimeout)) << console->ErrorOutput();
    // SIGKILL cannot be caught, so the console has no chance to save its progress or say goodbye
    // to the broker. The wait then makes sure it is gone before another starts in the same folder.
    console->Signal(SIGKILL);
    console->Wait(10s);
    const std::size_t beforeKill = office.Messages().size();
    // If as many messages as records had already come, the kill would have interrupted nothing and
    // the test would prove nothing.
    ASSERT_LT(beforeKill, static_cast<std::size_t>(Backlog)) << "the backlog went out before the kill";

    auto again = Start(link, PublishTo(broker.Url()));
    ASSERT_TRUE(office.WaitFor(EventOf(Backlog, true), StartTimeout + 60s)) << again->ErrorOutput();
    // A set, because records sent again after the restart are allowed and must count once.
    std::set<std::int64_t> seen;
    for (const Received& m : office.Messages())
        if (const auto e = ReadEventMessage(m.payload)) seen.insert(e->record);
    // Counting down leaves the smallest gap: with 700 and 650 missing it is set to 700, then 650.
    // Records start at 1, so 0 means none is missing.
    std::int64_t firstMissing = 0;
    for (std::int64_t n = Backlog; n >= 1; --n)
        if (!seen.count(n)) firstMissing = n;
    EXPECT_EQ(firstMissing, 0) << seen.size() << " of " << Backlog << " arrived";
    Stop(*again);
}

TEST_F(Publishing, TlsWithTheTestsOwnCertificateAuthority) {
    const std::string d = dir.string();
    // -nodes leaves the key without a passphrase, so openssl does not stop to ask for one.
    ASSERT_TRUE(Run("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=kestal-test-ca -keyout " +
                    d + "/ca.key -out " + d + "/ca.pem"));
    ASSERT_TRUE(Run("openssl req -newkey rsa:2048 -nodes -subj /CN=localhost -keyout " + d +
                    "/server.key -out " + d + "/server.csr"));
    // Clients check the host against the subjectAltName, so the name used in the URL has to stand
    // here as well as in the subject.
    std::ofstream(dir / "san.ext") << "subjectAltName=DNS:localhost,IP:127.0.0.1\n";
    ASSERT_TRUE(Run("openssl x509 -req -in " + d + "/server.csr -CA " + d + "/ca.pem -CAkey " + d +
                    "/ca.key -CAcreateserial -days 2 -extfile " + d + "/san.ext -out " + d + "/server.pem"));
    // Anonymous clients are let in, so the certificate is the only thing this test adds to the
    // connection.
    Broker broker(dir, "allow_anonymous true\ncafile " + d + "/ca.pem\ncertfile " + d +
                           "/server.pem\nkeyfile " + d + "/server.key\n");
    ASSERT_TRUE(broker.Start());
    MqttEndpoint endpoint = Endpoint(broker, true);
    // The new authority is in no system store, so the subscriber and the console must each be
    // given its file.
    endpoint.caFile = d + "/ca.pem";
    Subscriber office(endpoint, {AllEventsFilter()});
    WriteConfig();
    std::vector<std::string> args = PublishTo(broker.Url("mqtts", "localhost"));
    args.insert(args.end(), {"--publish-ca", d + "/ca.pem"});
    auto console = Start("sim:" + Scenario("at 10 dc 0 +60\n"), args);
    EXPECT_TRUE(office.WaitFor(EventOf(1, false), StartTimeout + EventTimeout)) << console->ErrorOutput();
    Stop(*console);
}

TEST_F(Publishing, AWrongPasswordIsRefusedWithAClearMessageAndTheConsoleRecords) {
    const std::string d = dir.string();
    // The user gate exists with another password, so it is the password alone that fails. -b takes
    // it from the command line instead of asking.
    ASSERT_TRUE(Run("mosquitto_passwd -b -c " + d + "/passwords gate right-one"));
    std::ofstream(dir / "password.txt") << "wrong-one\n";
    Broker broker(dir, "allow_anonymous false\npassword_file " + d + "/passwords\n");
    ASSERT_TRUE(broker.Start());
    WriteConfig();
    std::vector<std::string> args = PublishTo(broker.Url());
    args.insert(args.end(), {"--publish-user", "gate", "--publish-password-file", d + "/password.txt"});
    auto console = Start("sim:" + Scenario("at 10 dc 0 +60\n"), args);
    EXPECT_NE(console->WaitForLine("publishing: the broker refused the user name or password", StartTimeout),
              "")
        << console->ErrorOutput();
    // The refusal must not hold up recording: the event still opens, and the log holds it after
    // the stop.
    ASSERT_NE(console->WaitForLine("event opened: record 1 module 1", StartTimeout + EventTimeout), "");
    EXPECT_NE(console->WaitForLine("broker not reached", 5s), "");
    Stop(*console);
    EXPECT_EQ(ReadLog().size(), 1u);
}

TEST_F(Publishing, TheOfficeReadsEveryPostsEventsOnceWithAPostColumnAndTheFilters) {
    Broker broker(dir);
    ASSERT_TRUE(broker.Start());
    // --follow keeps the reader running until the SIGINT below, and TZ=UTC fixes the +00:00 in the
    // expected lines.
    ConsoleProcess office(KESTAL_LOG_BIN,
                          {"--subscribe", broker.Url(), "--csv", "--follow", "--modules", "1"}, dir.string(),
                          {"TZ=UTC"});
    // Two posts, each message twice (a reconnect's repeat), one event of module 2 the filter drops.
    std::vector<std::pair<std::string, std::string>> messages;
    SettingsBlock settings{};
    FactorySettings(settings, 768, [] {});
    for (const char* post : {"east", "west"})
        for (int module : {0, 1}) {
            // The record is sent first with duration 0 as the opening, then with 9 as the close.
            // Two posts, two modules and two states make 8 messages.
            EventRecord r{};
            r.module = static_cast<std::uint8_t>(module);
            r.alarmKinds[DetectorDc] = 1;
            r.startTime = 1'700'000'000 + module;
            messages.push_back(
                {EventTopic(post, module + 1), EventMessage(post, module + 1, r, settings).dump()});
            r.duration = 9;
            messages.push_back(
                {EventTopic(post, module + 1), EventMessage(post, module + 1, r, settings).dump()});
        }
    MqttSession::Handlers handlers;
    MqttSession post(Endpoint(broker), handlers);
    ASSERT_EQ(post.Connect(), "");
    // Connect only begins the connection; it is complete when Loop has handled the broker's
    // answer.
    const auto deadline = Clock::now() + 10s;
    while (!post.Connected() && Clock::now() < deadline) post.Loop(20);
    ASSERT_TRUE(post.Connected());
    std::this_thread::sleep_for(500ms);  // the office's subscription is in place
    // The whole list goes out twice, so each opening is repeated after its own close has been
    // seen.
    for (int pass = 0; pass < 2; ++pass)
        for (const auto& [topic, payload] : messages) post.Publish(topic, payload, false);
    for (int i = 0; i < 50; ++i) post.Loop(20);

    ASSERT_NE(office.WaitForLine("west,1,1 module,2023-11-14T22:13:20+00:00,00:00:09,9,", 10s), "")
        << office.ErrorOutput();
    // Time for lines wrongly printed from the second pass to show up before they are counted.
    std::this_thread::sleep_for(500ms);
    office.Signal(SIGINT);
    EXPECT_EQ(office.Wait(10s), 0);
    const auto lines = office.Lines();
    // Of 16 messages sent, the filter and the dropping of repeats leave 2 posts * 2 states = 4
    // lines, plus the header.
    ASSERT_EQ(lines.size(), 5u) << office.ErrorOutput();  // the header and two posts' opening and close
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(lines[0].rfind("Post,N,Module,", 0), 0u);
    EXPECT_EQ(lines[1].rfind("east,1,1 module,2023-11-14T22:13:20+00:00,", 0), 0u) << lines[1];
    EXPECT_EQ(office.CountLines(",2 module,"), 0);
}

}  // namespace
}  // namespace kestal::e2e

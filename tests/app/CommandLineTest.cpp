// The console's arguments: --modules N for the headless console, refused outside 1..32; the
// broker to publish to, from the options or the environment; the health it publishes.
#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <fstream>
#include <map>

#include "app/CommandLine.h"
#include "app/Publishing.h"
#include "log/TempDir.h"
#include "publish/PublishedJson.h"
#include "publish/SchemaCheck.h"

namespace kestal {
namespace {

// The strings are put in order first and their pointers taken afterwards, because the insert at
// the front may move every string. Taking args by value gives the parser writable characters that
// last for the whole call.
CommandLine Parse(std::vector<std::string> args) {
    args.insert(args.begin(), "kestal");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    return ParseCommandLine(static_cast<int>(argv.size()), argv.data());
}

TEST(CommandLine, ModulesFromOneToThirtyTwoWithTheHeadlessConsole) {
    struct Case {
        std::vector<std::string> args;
        int modules;
    };
    // The last row shows that a console without '--modules' gets 0, a value the option itself
    // cannot give. The third row covers the '=' form and the options in the other order.
    const Case cases[] = {
        {{"--headless", "--modules", "1"}, 1},
        {{"--headless", "--modules", "32"}, 32},
        {{"--modules=5", "--headless"}, 5},
        {{"--headless"}, 0},
    };
    for (const Case& c : cases) {
        const CommandLine cl = Parse(c.args);
        EXPECT_EQ(cl.error, "") << c.args.back();
        EXPECT_EQ(cl.modules, c.modules) << c.args.back();
    }
}

TEST(CommandLine, ModulesOutsideTheRangeOrWithoutTheHeadlessConsoleAreRefused) {
    const std::string range = "option '--modules' takes a number of modules from 1 to 32";
    // "5x" and "1-40" begin with a number in range, so they are refused only if the whole argument
    // has to be a number. A '--modules' with nothing after it gets this same range message, not
    // the "needs an argument" text that '--publish' gets.
    const std::vector<std::string> bad[] = {
        {"--headless", "--modules", "0"},  {"--headless", "--modules", "33"},
        {"--headless", "--modules", "-4"}, {"--headless", "--modules", "5x"},
        {"--headless", "--modules", ""},   {"--headless", "--modules"},
        {"--headless", "--modules=99"},    {"--headless", "--modules", "1-40"},
    };
    for (const auto& args : bad) EXPECT_EQ(Parse(args).error, range) << args.back();
    // '--modules' needs '--headless', and '--notify' is refused with it but accepted alone. Only a
    // part of each message is compared.
    EXPECT_NE(Parse({"--modules", "4"}).error.find("--headless"), std::string::npos);
    EXPECT_NE(Parse({"--headless", "--notify"}).error.find("is for the window"), std::string::npos);
    EXPECT_EQ(Parse({"--notify"}).error, "");
    EXPECT_NE(UsageText("kestal").find("--modules N"), std::string::npos);
}

// A wrong command line gets the reason and where to read more, under the program's name
// rather than the path it was started by; --help and --version need no path either.
TEST(CommandLine, AWrongCommandLineIsToldInOneLineUnderTheProgramsName) {
    std::ostringstream err, out;
    // From here both streams write into local buffers. The old ones must be back before err and
    // out are destroyed, or std::cerr and std::cout would be left pointing at dead buffers.
    auto* const oldErr = std::cerr.rdbuf(err.rdbuf());
    auto* const oldOut = std::cout.rdbuf(out.rdbuf());
    const auto wrong = AnswerCommandLine(Parse({"--frobnicate"}), "/usr/bin/kestal");
    const auto help = AnswerCommandLine(Parse({"--help"}), "./build/bin/kestal");
    std::cerr.rdbuf(oldErr);
    std::cout.rdbuf(oldOut);
    // A wrong command line answers 2 and writes to the error stream; help answers 0 and writes to
    // standard output.
    EXPECT_EQ(wrong, 2);
    EXPECT_EQ(err.str(),
              "kestal: unknown argument '--frobnicate'\nTry 'kestal --help' for more information.\n");
    EXPECT_EQ(help, 0);
    EXPECT_EQ(out.str(), UsageText("kestal"));
}

// Runs arguments through the parser and then through ChoosePublishing, with a map in place of the
// process environment, so variables set on the machine running the tests cannot change a result.
struct PublishingOptions : ::testing::Test {
    testing::TempDir dir;
    std::map<std::string, std::string> env;
    PublishingChoice Choose(const std::vector<std::string>& args) {
        const CommandLine cl = Parse(args);
        // The parser has to accept the arguments, so that a refusal seen by a caller comes from
        // ChoosePublishing.
        EXPECT_EQ(cl.error, "");
        // A name not in the map gives nullptr, as getenv does for an unset variable. The pointer
        // returned for a found name belongs to the map entry and lasts only until env is changed.
        return ChoosePublishing(cl, [this](const char* name) -> const char* {
            const auto found = env.find(name);
            return found == env.end() ? nullptr : found->second.c_str();
        });
    }
};

TEST_F(PublishingOptions, OffUnlessABrokerIsNamedAndTheOptionsBeatTheEnvironment) {
    EXPECT_FALSE(Choose({}).endpoint);
    // The temporary stream closes at the end of the statement, so the file is complete before it
    // is read. Its line end is not part of the password expected below.
    std::ofstream(dir.File("pw")) << "s3cret\n";
    env = {{"KESTAL_PUBLISH", "mqtt://env-broker"}, {"KESTAL_POST", "env-post"}};
    PublishingChoice c = Choose({});
    ASSERT_TRUE(c.endpoint);
    EXPECT_EQ(c.endpoint->host, "env-broker");
    EXPECT_EQ(c.post, "env-post");
    // The environment still names env-broker and env-post here, so "office" and "gate" can only
    // come from the options.
    c = Choose({"--publish=mqtts://office:8884", "--post", "gate", "--publish-ca", "/ca.pem",
                "--publish-user", "u", "--publish-password-file", dir.File("pw")});
    // The lines below dereference the endpoint, so the test has to stop here if there is none.
    ASSERT_TRUE(c.endpoint) << c.error;
    EXPECT_EQ(c.endpoint->host, "office");
    EXPECT_TRUE(c.endpoint->tls);
    EXPECT_EQ(c.endpoint->caFile, "/ca.pem");
    EXPECT_EQ(c.endpoint->password, "s3cret");
    EXPECT_EQ(c.post, "gate");
    // With KESTAL_POST gone and no '--post', the post's name has to come from the broker's
    // address.
    env.clear();
    EXPECT_FALSE(Choose({"--publish", "mqtt://office"}).post.empty());  // the host name
}

TEST_F(PublishingOptions, ChoicesThatCannotWorkAreRefusedWithTheirReason) {
    // Each row breaks one rule. The last one names a user as well, so it passes the "needs a user"
    // rule and fails on reading the file.
    const struct {
        std::vector<std::string> args;
        const char* reason;
    } cases[] = {
        {{"--post", "gate"}, "need '--publish'"},
        {{"--publish", "office"}, "mqtt://HOST[:PORT]"},
        {{"--publish", "mqtt://office", "--post", "a/b"}, "may not hold"},
        {{"--publish", "mqtt://office", "--publish-ca", "/ca.pem"}, "for mqtts://"},
        {{"--publish", "mqtt://office", "--publish-password-file", "/pw"}, "needs a user"},
        {{"--publish", "mqtt://office", "--publish-user", "u", "--publish-password-file", "/nonexistent/pw"},
         "cannot read the password file"},
    };
    for (const auto& c : cases)
        EXPECT_NE(Choose(c.args).error.find(c.reason), std::string::npos)
            << c.args.back() << ": " << Choose(c.args).error;
    // The parser refuses this one, so it goes through Parse; Choose would fail its own check for
    // an empty error.
    EXPECT_EQ(Parse({"--publish"}).error, "option '--publish' needs an argument");
}

TEST(PublishedHealth, TheLinksFieldsFollowTheSchemaAndTheLineSaysWhetherTheBrokerIsReached) {
    LinkHealthReport r;
    r.opened = r.up = true;
    r.cyclesPerSecond = 2.0;
    r.answering = r.inService = 2;
    const Json health = OnlineHealth("gate", LinkHealthJson(r), 3, 1'700'000'000);
    // An empty string means the health agrees with the schema; otherwise the dump shows what was
    // checked.
    EXPECT_EQ(testing::SchemaDifference(health, testing::ReadSchema("health.schema.json")), "")
        << health.dump();
    EXPECT_EQ(health["link"]["line"], "Link: 2.0 cycles/s, 2/2 modules");
    // Without a publish status the line ends after the modules. With one, the broker part is added
    // even when nothing is behind, and the status text "x" does not appear in it.
    EXPECT_EQ(HealthLine({r, std::nullopt}), "Link: 2.0 cycles/s, 2/2 modules");
    EXPECT_EQ(HealthLine({r, PublishStatus{true, 3, ""}}),
              "Link: 2.0 cycles/s, 2/2 modules, broker reached, 3 behind");
    EXPECT_EQ(HealthLine({r, PublishStatus{false, 0, "x"}}),
              "Link: 2.0 cycles/s, 2/2 modules, broker not reached, 0 behind");
}

}  // namespace
}  // namespace kestal

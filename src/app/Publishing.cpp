/*
 * Settles whether and how the console publishes, and puts the link's health into JSON and text.
 * Each setting comes from its option or else its environment variable; the combination is then
 * checked step by step, and the first problem returns with error set. The endpoint is stored last,
 * so a caller finds an error, an endpoint, or neither when no broker is named.
 */
#include "app/Publishing.h"

namespace kestal {

namespace {

// An empty option counts as not given, and an unset variable comes back as an empty string, so
// callers need only test empty().
std::string Pick(const std::string& option, const EnvironmentLookup& env, const char* name) {
    if (!option.empty()) return option;
    const char* value = env(name);
    return value ? value : "";
}

}  // namespace

PublishingChoice ChoosePublishing(const CommandLine& cl, const EnvironmentLookup& env) {
    PublishingChoice choice;
    const std::string url = Pick(cl.publish, env, "KESTAL_PUBLISH");
    const std::string post = Pick(cl.post, env, "KESTAL_POST");
    const std::string ca = Pick(cl.publishCa, env, "KESTAL_PUBLISH_CA");
    const std::string user = Pick(cl.publishUser, env, "KESTAL_PUBLISH_USER");
    const std::string passwordFile = Pick(cl.publishPasswordFile, env, "KESTAL_PUBLISH_PASSWORD_FILE");
    if (url.empty()) {
        // This looks at the options, not the picked values: KESTAL_POST alone in the environment
        // is no error, while '--post' without a broker is.
        if (!cl.post.empty() || !cl.publishCa.empty() || !cl.publishUser.empty() ||
            !cl.publishPasswordFile.empty())
            choice.error =
                "options '--post', '--publish-ca', '--publish-user' and '--publish-password-file' "
                "need '--publish' (or KESTAL_PUBLISH)";
        return choice;
    }
    ParsedEndpoint parsed = ParseBrokerUrl(url);
    if (!parsed.error.empty()) {
        choice.error = parsed.error;
        return choice;
    }
    choice.post = post.empty() ? DefaultPostName() : post;
    if (const auto problem = PostNameProblem(choice.post)) {
        choice.error = *problem;
        return choice;
    }
    // A reference into parsed: the fields filled in below reach choice only through the copy at
    // the end.
    MqttEndpoint& e = parsed.endpoint;
    if (!ca.empty() && !e.tls) {
        choice.error = "a CA file is for mqtts:// brokers";
        return choice;
    }
    e.caFile = ca;
    e.user = user;
    if (!passwordFile.empty()) {
        if (user.empty()) {
            choice.error = "a password file needs a user ('--publish-user' or KESTAL_PUBLISH_USER)";
            return choice;
        }
        const PasswordRead read = ReadPasswordFile(passwordFile);
        if (!read.error.empty()) {
            choice.error = read.error;
            return choice;
        }
        e.password = read.password;
    }
    choice.endpoint = e;
    return choice;
}

Json LinkHealthJson(const LinkHealthReport& r) {
    Json o;
    o["opened"] = r.opened;
    o["up"] = r.up;
    // A negative rate stands for no value and becomes null; 0 stays a number.
    o["cyclesPerSecond"] = r.cyclesPerSecond < 0 ? Json(nullptr) : Json(r.cyclesPerSecond);
    o["answering"] = r.answering;
    o["inService"] = r.inService;
    o["notWatched"] = r.notWatched;
    o["downSeconds"] = r.downSeconds;
    o["stalledSeconds"] = r.stalledSeconds;
    o["reopens"] = r.reopens;
    o["badBlocks"] = r.badBlocks;
    o["line"] = LinkHealthLine(r);
    return o;
}

std::string PublishingText(const PublishStatus& s) {
    return std::string(s.reached ? ", broker reached, " : ", broker not reached, ") +
           std::to_string(s.behind) + " behind";
}

}  // namespace kestal

namespace kestal {

std::string HealthLine(const LinkHealthObserved& health) {
    std::string line = LinkHealthLine(health.report);
    if (health.publishing) line += PublishingText(*health.publishing);
    return line;
}

}  // namespace kestal

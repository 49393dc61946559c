// The console's publishing to an office's MQTT broker, as the command line and the environment
// ask for it (--publish or KESTAL_PUBLISH, and the rest beside them), and the link's health in
// the form the post publishes.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "app/CommandLine.h"
#include "app/LinkHealth.h"
#include "app/Observation.h"
#include "log/EventJson.h"
#include "publish/Publisher.h"

namespace kestal {

struct PublishingChoice {
    std::optional<MqttEndpoint> endpoint;  // none: not publishing
    std::string post;
    std::string error;  // a choice that cannot work: the console does not start
};

using EnvironmentLookup = std::function<const char*(const char*)>;

// The options first, then KESTAL_PUBLISH, KESTAL_POST, KESTAL_PUBLISH_CA, KESTAL_PUBLISH_USER
// and KESTAL_PUBLISH_PASSWORD_FILE. The password file is read here.
PublishingChoice ChoosePublishing(const CommandLine& cl, const EnvironmentLookup& env);

// The health's link fields, and the line the status bar shows.
Json LinkHealthJson(const LinkHealthReport& report);
// ", broker reached, 3 behind" or ", broker not reached, 120 behind".
std::string PublishingText(const PublishStatus& status);
// The link's health line, and while the console publishes, whether the broker is reached and
// how far publishing lags behind the log: the headless line and the status bar.
std::string HealthLine(const LinkHealthObserved& health);

}  // namespace kestal

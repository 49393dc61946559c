// The topics a post publishes under. The version is part of the path: a reader of v1 never
// meets a message of another form, and a v2 can run beside it during a change-over.
//   kestal/v1/POST/events/MODULE   each event when it opens and when it closes (QoS 1)
//   kestal/v1/POST/health          the post's health, retained; "offline" by the last will
//   kestal/v1/POST/recent          the post's open and latest closed events, retained
#pragma once

#include <string>
#include <string_view>

namespace kestal {

inline constexpr std::string_view TopicRoot = "kestal/v1/";

inline std::string EventTopic(std::string_view post, int module) {
    return std::string(TopicRoot) + std::string(post) + "/events/" + std::to_string(module);
}
inline std::string HealthTopic(std::string_view post) {
    return std::string(TopicRoot) + std::string(post) + "/health";
}
inline std::string RecentTopic(std::string_view post) {
    return std::string(TopicRoot) + std::string(post) + "/recent";
}
// What an office subscribes to: every post's events and health.
inline std::string AllEventsFilter() {
    return std::string(TopicRoot) + "+/events/#";
}
inline std::string AllHealthFilter() {
    return std::string(TopicRoot) + "+/health";
}
inline std::string AllRecentFilter() {
    return std::string(TopicRoot) + "+/recent";
}

}  // namespace kestal

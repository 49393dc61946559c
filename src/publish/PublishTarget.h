// Where a post publishes: the broker's address from mqtt://HOST[:PORT] or mqtts://HOST[:PORT],
// the post's name, the TLS CA file and the credentials. The password is only ever read from a
// file, so that it shows in no process list.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kestal {

struct MqttEndpoint {
    std::string host;
    int port = 1883;
    bool tls = false;
    std::string caFile;  // with tls; empty: the system's certificates
    std::string user;    // empty: no credentials
    std::string password;
    std::string clientId;
};

constexpr int MqttPort = 1883, MqttsPort = 8883;

struct ParsedEndpoint {
    MqttEndpoint endpoint;
    std::string error;  // empty when the address is good
};

// "mqtt://broker.example", "mqtts://10.0.0.5:8884", "mqtt://[::1]:1883".
ParsedEndpoint ParseBrokerUrl(std::string_view url);

// A post's name is one level of a topic: not empty, at most 64 bytes, no '/', '+', '#', no
// control characters. Returns why not, or nothing.
std::optional<std::string> PostNameProblem(std::string_view name);

// The machine's host name, the default post name; "kestal" when it has none.
std::string DefaultPostName();

// The password in the file: its first line. An error text instead when it cannot be read.
struct PasswordRead {
    std::string password;
    std::string error;
};
PasswordRead ReadPasswordFile(const std::string& path);

}  // namespace kestal

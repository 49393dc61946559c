/*
 * Turns a broker address, a post name and a password file into checked values, and reports what is
 * wrong as text rather than by exceptions. The functions share no state. The address is taken
 * apart from the outside in: the scheme, one trailing slash, then host and port. The endpoint is
 * filled along the way, so it may be half set when the error is not empty.
 */
#include "publish/PublishTarget.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>

namespace kestal {

ParsedEndpoint ParseBrokerUrl(std::string_view url) {
    ParsedEndpoint parsed;
    MqttEndpoint& e = parsed.endpoint;
    std::string_view rest;
    if (url.starts_with("mqtt://")) {
        rest = url.substr(7);
    } else if (url.starts_with("mqtts://")) {
        rest = url.substr(8);
        e.tls = true;
        e.port = MqttsPort;
    } else {
        parsed.error =
            "a broker is given as mqtt://HOST[:PORT] or mqtts://HOST[:PORT], not '" + std::string(url) + "'";
        return parsed;
    }
    if (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
    std::string_view host = rest, port;
    // An IPv6 address has colons of its own, so the brackets mark where it ends: [::1]:1884 gives
    // host ::1 and port 1884.
    if (rest.starts_with("[")) {
        const auto close = rest.find(']');
        if (close == std::string_view::npos) {
            parsed.error = "the broker's address '" + std::string(url) + "' has no closing ']'";
            return parsed;
        }
        host = rest.substr(1, close - 1);
        const std::string_view after = rest.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') {
                parsed.error = "the broker's address '" + std::string(url) + "' has text after ']'";
                return parsed;
            }
            port = after.substr(1);
        }
    } else if (const auto colon = rest.rfind(':'); colon != std::string_view::npos) {
        host = rest.substr(0, colon);
        port = rest.substr(colon + 1);
    }
    // This also turns away a path or query after the host and a user name before an '@'.
    if (host.empty() || host.find_first_of("/@?# ") != std::string_view::npos) {
        parsed.error = "the broker's address '" + std::string(url) + "' names no host";
        return parsed;
    }
    e.host = std::string(host);
    // A colon with nothing after it is an error, not a request for the default port.
    if (!port.empty() || rest.ends_with(":")) {
        int n = 0;
        const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), n);
        // from_chars stops at the first character that is no digit, so the end is checked as well:
        // 1883x yields 1883 but leaves the x over.
        if (port.empty() || error != std::errc() || end != port.data() + port.size() || n < 1 || n > 65535) {
            parsed.error = "the broker's port in '" + std::string(url) + "' is not a number from 1 to 65535";
            return parsed;
        }
        e.port = n;
    }
    return parsed;
}

std::optional<std::string> PostNameProblem(std::string_view name) {
    if (name.empty()) return "a post needs a name";
    if (name.size() > 64) return "a post's name has at most 64 bytes";
    // In an MQTT topic '/' separates levels, and '+' and '#' are wildcards that may not be
    // published to.
    for (const char c : name)
        if (c == '/' || c == '+' || c == '#' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return "a post's name '" + std::string(name) +
                   "' may not hold '/', '+', '#' or control characters";
    return std::nullopt;
}

std::string DefaultPostName() {
    // gethostname may leave a shortened name without its terminator; the zeroed last byte, kept
    // out of the size it is given, ends the name in that case.
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "kestal";
    const std::string host = name;
    return PostNameProblem(host) ? "kestal" : host;
}

PasswordRead ReadPasswordFile(const std::string& path) {
    PasswordRead read;
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        read.error = "cannot read the password file " + path + ": " + std::strerror(errno);
        return read;
    }
    std::getline(file, read.password);
    // getline takes off only the line feed, so a file with CRLF line ends would otherwise add a
    // carriage return to the password.
    if (!read.password.empty() && read.password.back() == '\r') read.password.pop_back();
    if (read.password.empty()) read.error = "the password file " + path + " holds no password";
    return read;
}

}  // namespace kestal

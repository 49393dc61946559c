// One connection to an MQTT broker through libmosquitto, driven by the thread that owns it:
// every callback runs inside Loop, on that thread. A lost connection is not taken up again
// here; the owner makes a new session when it wants one, so no message of the old one is
// sent again behind its back.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "publish/PublishTarget.h"

struct mosquitto;
struct mosquitto_message;

namespace kestal {

struct MqttWill {
    std::string topic;
    std::string payload;
};

class MqttSession {
  public:
    struct Handlers {
        std::function<void(int code, std::string_view text)> connected;  // code 0: accepted
        std::function<void(std::string_view text)> disconnected;
        std::function<void(int mid)> acknowledged;
        std::function<void(std::string_view topic, std::string_view payload, bool retained)> message;
    };

    MqttSession(const MqttEndpoint& endpoint, Handlers handlers, const std::optional<MqttWill>& will = {});
    ~MqttSession();
    MqttSession(const MqttSession&) = delete;
    MqttSession& operator=(const MqttSession&) = delete;

    // Starts connecting; an error text when it cannot even start (bad CA file, no address).
    std::string Connect(int keepAliveSeconds = 30);
    // The message's id, or -1 (with the reason in *error) when it could not be queued.
    int Publish(std::string_view topic, std::string_view payload, bool retain, std::string* error = nullptr);
    bool Subscribe(std::string_view filter);
    // Network traffic for up to timeoutMs; false once the connection is gone.
    bool Loop(int timeoutMs);
    void Disconnect();
    bool Connected() const { return connected_; }

  private:
    static void OnConnect(mosquitto*, void* self, int code);
    static void OnDisconnect(mosquitto*, void* self, int code);
    static void OnPublish(mosquitto*, void* self, int mid);
    static void OnMessage(mosquitto*, void* self, const ::mosquitto_message* message);

    MqttEndpoint endpoint_;
    Handlers handlers_;
    mosquitto* mosq_ = nullptr;
    std::string setupError_;
    bool connected_ = false;
    bool lost_ = false;
};

// The reason a broker gave for refusing a connection, in the operator's words.
std::string RefusalText(int code);

}  // namespace kestal

/*
 * Wraps one libmosquitto client for a single connection. The constructor does the set-up and keeps
 * an error for Connect to return; after that the caller has to keep calling Loop, which handles
 * the network traffic and runs the callbacks. lost_ marks the end: once it is set, Loop returns
 * false and a disconnect is not reported again. Nothing here clears it, so a new connection takes
 * a new session.
 */
#include "publish/MqttSession.h"

#include <mosquitto.h>

#include <mutex>

namespace kestal {

namespace {

void InitLibrary() {
    // The library's init call is not thread-safe, so sessions made on several threads at once go
    // through the once flag.
    static std::once_flag once;
    std::call_once(once, [] { mosquitto_lib_init(); });
}

}  // namespace

std::string RefusalText(int code) {
    switch (code) {
        case 4:
            return "the broker refused the user name or password";
        case 5:  // what brokers answer for a wrong password too
            return "the broker refused the user name or password (not authorised)";
        default:
            return std::string("the broker refused the connection: ") + mosquitto_connack_string(code);
    }
}

MqttSession::MqttSession(const MqttEndpoint& endpoint, Handlers handlers, const std::optional<MqttWill>& will)
    : endpoint_(endpoint), handlers_(std::move(handlers)) {
    InitLibrary();
    // A null id makes the library choose one, which it allows only with a clean session, the true
    // here. The callbacks get this as self, so the object must stay at its address.
    mosq_ = mosquitto_new(endpoint_.clientId.empty() ? nullptr : endpoint_.clientId.c_str(), true, this);
    if (!mosq_) {
        setupError_ = "no MQTT client could be made";
        return;
    }
    mosquitto_connect_callback_set(mosq_, &MqttSession::OnConnect);
    mosquitto_disconnect_callback_set(mosq_, &MqttSession::OnDisconnect);
    mosquitto_publish_callback_set(mosq_, &MqttSession::OnPublish);
    mosquitto_message_callback_set(mosq_, &MqttSession::OnMessage);
    // The steps form a chain in which the first failure skips the rest. Login, TLS and will have
    // to be in place before connecting.
    int rc = MOSQ_ERR_SUCCESS;
    if (!endpoint_.user.empty())
        rc = mosquitto_username_pw_set(mosq_, endpoint_.user.c_str(),
                                       endpoint_.password.empty() ? nullptr : endpoint_.password.c_str());
    if (rc == MOSQ_ERR_SUCCESS && endpoint_.tls) {
        if (endpoint_.caFile.empty())
            rc = mosquitto_int_option(mosq_, MOSQ_OPT_TLS_USE_OS_CERTS, 1);
        else
            rc = mosquitto_tls_set(mosq_, endpoint_.caFile.c_str(), nullptr, nullptr, nullptr, nullptr);
        if (rc != MOSQ_ERR_SUCCESS) {
            setupError_ =
                "the TLS set-up failed (CA file " + endpoint_.caFile + "): " + mosquitto_strerror(rc);
            return;
        }
    }
    if (rc == MOSQ_ERR_SUCCESS && will)
        rc = mosquitto_will_set(mosq_, will->topic.c_str(), static_cast<int>(will->payload.size()),
                                will->payload.data(), 1, true);
    if (rc != MOSQ_ERR_SUCCESS)
        setupError_ = std::string("the MQTT client set-up failed: ") + mosquitto_strerror(rc);
}

MqttSession::~MqttSession() {
    if (mosq_) mosquitto_destroy(mosq_);
}

std::string MqttSession::Connect(int keepAliveSeconds) {
    if (!setupError_.empty()) return setupError_;
    // Success means only that the attempt has begun; the broker's answer comes to OnConnect.
    const int rc = mosquitto_connect_async(mosq_, endpoint_.host.c_str(), endpoint_.port, keepAliveSeconds);
    if (rc == MOSQ_ERR_SUCCESS) return {};
    lost_ = true;
    if (rc == MOSQ_ERR_ERRNO) return "cannot reach " + endpoint_.host + ":" + std::to_string(endpoint_.port);
    return "cannot reach " + endpoint_.host + ":" + std::to_string(endpoint_.port) + ": " +
           mosquitto_strerror(rc);
}

// Sent with QoS 1: the returned id comes back through acknowledged once the broker has confirmed
// the message. Copying the topic gives the library a terminated string.
int MqttSession::Publish(std::string_view topic, std::string_view payload, bool retain, std::string* error) {
    int mid = 0;
    const int rc = mosquitto_publish(mosq_, &mid, std::string(topic).c_str(),
                                     static_cast<int>(payload.size()), payload.data(), 1, retain);
    if (rc == MOSQ_ERR_SUCCESS) return mid;
    if (error) *error = mosquitto_strerror(rc);
    return -1;
}

// True means that the library took the request, not that the broker granted it.
bool MqttSession::Subscribe(std::string_view filter) {
    return mosquitto_subscribe(mosq_, nullptr, std::string(filter).c_str(), 1) == MOSQ_ERR_SUCCESS;
}

bool MqttSession::Loop(int timeoutMs) {
    if (lost_ || !mosq_) return false;
    const int rc = mosquitto_loop(mosq_, timeoutMs, 1);
    // A callback run by mosquitto_loop may already have set lost_ and reported the end; the check
    // keeps it from being reported twice.
    if (rc != MOSQ_ERR_SUCCESS && !lost_) {
        lost_ = true;
        connected_ = false;
        if (handlers_.disconnected)
            handlers_.disconnected(rc == MOSQ_ERR_ERRNO ? "the connection was lost" : mosquitto_strerror(rc));
    }
    return !lost_;
}

void MqttSession::Disconnect() {
    if (mosq_ && !lost_) mosquitto_disconnect(mosq_);
    lost_ = true;
    connected_ = false;
}

void MqttSession::OnConnect(mosquitto*, void* self, int code) {
    auto* s = static_cast<MqttSession*>(self);
    s->connected_ = code == 0;
    // Set before the handler runs, so that the disconnect following a refusal is not reported as
    // well.
    if (code != 0) s->lost_ = true;
    if (s->handlers_.connected) s->handlers_.connected(code, code == 0 ? std::string() : RefusalText(code));
}

void MqttSession::OnDisconnect(mosquitto*, void* self, int code) {
    auto* s = static_cast<MqttSession*>(self);
    const bool was = !s->lost_;
    s->connected_ = false;
    s->lost_ = true;
    if (was && s->handlers_.disconnected)
        s->handlers_.disconnected(code == 0 ? "disconnected" : "the connection was lost");
}

void MqttSession::OnPublish(mosquitto*, void* self, int mid) {
    auto* s = static_cast<MqttSession*>(self);
    if (s->handlers_.acknowledged) s->handlers_.acknowledged(mid);
}

void MqttSession::OnMessage(mosquitto*, void* self, const mosquitto_message* m) {
    auto* s = static_cast<MqttSession*>(self);
    if (!s->handlers_.message || !m->topic) return;
    // The library frees the message after this callback, so a handler that keeps the topic or
    // payload must copy them.
    s->handlers_.message(
        m->topic,
        std::string_view(static_cast<const char*>(m->payload), static_cast<std::size_t>(m->payloadlen)),
        m->retain);
}

}  // namespace kestal

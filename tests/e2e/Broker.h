// A mosquitto broker of the test's own: its config, a free loopback port found at run time and
// its files in the test's folder. Stopped with the object; Stop and Start again keep the port.
// And a subscriber on our own MQTT session that collects what arrives.
#pragma once

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "publish/MqttSession.h"

namespace kestal::e2e {

// Whether the mosquitto broker is installed; tests that need it are skipped otherwise.
bool BrokerInstalled();
// A loopback port nobody listens on now (for a second listener of a broker).
int FreeLoopbackPort();

class Broker {
  public:
    // extraConfig: more lines for the listener (TLS files, a password file).
    // Its queue for a subscriber is unbounded: a test's subscriber that falls behind a backlog
    // must not lose messages at the broker.
    Broker(std::filesystem::path dir, std::string extraConfig = {});
    ~Broker();
    bool Start();  // false when it did not listen within seconds
    void Stop();
    int Port() const { return port_; }
    std::string Url(const std::string& scheme = "mqtt", const std::string& host = "127.0.0.1") const;

  private:
    std::filesystem::path dir_;
    std::string extraConfig_;
    int port_ = 0;
    int pid_ = -1;
};

struct Received {
    std::string topic;
    std::string payload;
    bool retained = false;
};

class Subscriber {
  public:
    Subscriber(const MqttEndpoint& endpoint, std::vector<std::string> filters);
    ~Subscriber();
    // Waits until a message for which match is true has arrived; returns it, or nothing.
    std::optional<Received> WaitFor(const std::function<bool(const Received&)>& match,
                                    std::chrono::milliseconds timeout);
    std::vector<Received> Messages();
    bool Connected();

  private:
    void Run();

    MqttEndpoint endpoint_;
    std::vector<std::string> filters_;
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<Received> messages_;
    bool connected_ = false;
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace kestal::e2e

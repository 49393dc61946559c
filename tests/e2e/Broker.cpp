/*
 * Runs a private mosquitto process for a test and collects the messages it delivers. Start writes
 * the config, forks the broker and tries its port until a connection succeeds; Stop terminates the
 * child and reaps it. The port is chosen once, in the constructor, so a URL stays good across Stop
 * and Start. The subscriber runs its MQTT sessions on a thread of its own, one after another, and
 * shares messages and flags with the test's thread under one mutex.
 */
#include "Broker.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

namespace kestal::e2e {

namespace {

constexpr const char* BrokerProgram = "/usr/sbin/mosquitto";

}  // namespace

// Binding to port 0 lets the kernel choose, and getsockname reads the choice back. The socket is
// closed before the return, so the port is not reserved for the caller. A failed bind gives 0.
int FreeLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

namespace {

// Only a TCP connect, closed at once: it shows that something accepts on the port, with no MQTT
// exchange.
bool Listening(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    const bool up = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return up;
}

}  // namespace

bool BrokerInstalled() {
    return ::access(BrokerProgram, X_OK) == 0;
}

Broker::Broker(std::filesystem::path dir, std::string extraConfig)
    : dir_(std::move(dir)), extraConfig_(std::move(extraConfig)), port_(FreeLoopbackPort()) {}

Broker::~Broker() {
    Stop();
}

std::string Broker::Url(const std::string& scheme, const std::string& host) const {
    return scheme + "://" + host + ":" + std::to_string(port_);
}

bool Broker::Start() {
    const std::string config = (dir_ / "mosquitto.conf").string();
    const passwd* me = ::getpwuid(::getuid());
    // The user line names the current account, because mosquitto started by root otherwise
    // switches to another one. Text in extraConfig takes the place of allow_anonymous, so it has
    // to bring its own access rules.
    std::ofstream(config) << "user " << (me ? me->pw_name : "root") << "\n"
                          << "persistence false\nmax_queued_messages 0\nlog_dest file "
                          << (dir_ / "mosquitto.log").string() << "\n"
                          << "listener " << port_ << " 127.0.0.1\n"
                          << (extraConfig_.empty() ? "allow_anonymous true\n" : extraConfig_);
    pid_ = ::fork();
    if (pid_ == 0) {
        // Its notices go to its log file; a broker run by root warns of that on standard error.
        const std::string log = (dir_ / "mosquitto.err").string();
        std::freopen(log.c_str(), "a", stderr);
        ::execl(BrokerProgram, BrokerProgram, "-c", config.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // A hundred tries 50 ms apart, about five seconds. A child that has already ended, for example
    // with 127 after a failed exec, is reaped here and pid_ is reset. After a time-out pid_ stays
    // set, so Stop can still end the child.
    for (int i = 0; i < 100; ++i) {
        if (Listening(port_)) return true;
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

void Broker::Stop() {
    // Lets Stop run twice, as when the destructor follows an explicit call. It also keeps -1 away
    // from kill, where it would address every process the user may signal.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
}

// thread_ is the last member of the class, so the mutex, the message list and the flags exist
// before Run starts.
Subscriber::Subscriber(const MqttEndpoint& endpoint, std::vector<std::string> filters)
    : endpoint_(endpoint), filters_(std::move(filters)), thread_([this] { Run(); }) {}

Subscriber::~Subscriber() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    thread_.join();
}

void Subscriber::Run() {
    // A subscriber that keeps trying: the tests start and stop the broker under it.
    while (true) {
        {
            std::lock_guard lock(mutex_);
            if (stop_) return;
        }
        MqttSession::Handlers handlers;
        // The handlers are moved into the session's constructor, before its address is known. They
        // reach it through this pointer, which is set before Connect is called.
        MqttSession* current = nullptr;
        handlers.connected = [&](int code, std::string_view) {
            if (code != 0) return;
            for (const auto& f : filters_) current->Subscribe(f);
            std::lock_guard lock(mutex_);
            // Set only after Subscribe was called for every filter, so Connected() does not turn
            // true ahead of the requests.
            connected_ = true;
        };
        handlers.message = [&](std::string_view topic, std::string_view payload, bool retained) {
            std::lock_guard lock(mutex_);
            messages_.push_back({std::string(topic), std::string(payload), retained});
            arrived_.notify_all();
        };
        MqttSession session(endpoint_, std::move(handlers));
        current = &session;
        if (session.Connect(5).empty()) {
            while (session.Loop(20)) {
                std::lock_guard lock(mutex_);
                if (stop_) break;
            }
        }
        {
            std::lock_guard lock(mutex_);
            connected_ = false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

std::optional<Received> Subscriber::WaitFor(const std::function<bool(const Received&)>& match,
                                            std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    std::optional<Received> found;
    std::size_t checked = 0;  // each message is looked at once, however many arrive
    // The scan starts at index 0, so messages that came before the call count too. match runs with
    // mutex_ held and must not call Messages or Connected.
    arrived_.wait_for(lock, timeout, [&] {
        for (; checked < messages_.size(); ++checked)
            if (match(messages_[checked])) {
                found = messages_[checked];
                return true;
            }
        return false;
    });
    return found;
}

std::vector<Received> Subscriber::Messages() {
    std::lock_guard lock(mutex_);
    return messages_;
}

bool Subscriber::Connected() {
    std::lock_guard lock(mutex_);
    return connected_;
}

}  // namespace kestal::e2e

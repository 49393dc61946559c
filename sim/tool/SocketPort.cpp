#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tool/ConsolePort.h"

namespace kestal::sim {

bool SocketPort::Open(std::string& error) {
    sockaddr_un address{};
    if (path_.size() >= sizeof address.sun_path) {
        error = "socket path too long: " + path_;
        return false;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path_.c_str(), path_.size() + 1);
    // A socket left behind by an earlier run is replaced; any other file is not touched.
    struct stat st {};
    if (::lstat(path_.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) ::unlink(path_.c_str());
    listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 4) != 0) {
        error = "cannot listen on " + path_ + ": " + std::strerror(errno);
        if (listener_ >= 0) ::close(listener_);
        listener_ = -1;
        return false;
    }
    return true;
}

void SocketPort::Close() {
    Hangup();
    if (listener_ >= 0) {
        ::close(listener_);
        ::unlink(path_.c_str());
    }
    listener_ = -1;
}

bool SocketPort::Accept() {
    const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return false;
    Hangup();  // the newest console wins: an older one has gone without our noticing
    client_ = fd;
    return true;
}

void SocketPort::Hangup() {
    if (client_ >= 0) ::close(client_);
    client_ = -1;
}

}  // namespace kestal::sim

// The `unix` backend: an external kestal-sim on a Unix stream socket.
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "src/Backends.h"
#include "src/BufferedLink.h"

namespace kestal::d2xx {

namespace {

class UnixLink final : public BufferedLink {
  public:
    explicit UnixLink(int fd) : fd_(fd) {}
    ~UnixLink() override { ::close(fd_); }

  private:
    // Keeps reading until the socket is empty or the queue is full, so one call collects a whole
    // burst.
    bool Fill(ByteQueue& queue) override {
        std::array<std::uint8_t, 4096> chunk{};
        // The room check also guards the result below: a recv of zero bytes returns 0, which would
        // pass for a closed peer.
        while (queue.room() > 0) {
            // Asking for no more than the queue has room for means Push drops nothing; the rest
            // stays in the socket.
            const ssize_t n = ::recv(fd_, chunk.data(), std::min(chunk.size(), queue.room()), MSG_DONTWAIT);
            if (n > 0) {
                queue.Push(chunk.data(), static_cast<std::size_t>(n));
                continue;
            }
            if (n == 0) return false;  // the simulator went away
            // An empty socket is the normal end of the loop and counts as success; an interrupted
            // call leaves its bytes for the next Fill.
            return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
        }
        return true;
    }

    void Wait(std::chrono::milliseconds limit) override {
        pollfd p{fd_, POLLIN, 0};
        ::poll(&p, 1, static_cast<int>(limit.count()));
    }

    bool Send(const std::uint8_t* data, std::size_t count, std::size_t& sent) override {
        // Without MSG_NOSIGNAL, writing to a closed peer would raise SIGPIPE and by default end
        // the whole process; this way it is an ordinary error.
        const ssize_t n = ::send(fd_, data, count, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n >= 0) {
            sent = static_cast<std::size_t>(n);
            return true;
        }
        sent = 0;
        // A full socket buffer returns true with nothing sent, and BufferedLink::Write pauses and
        // tries again.
        return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    }

    int fd_;
};

}  // namespace

FT_STATUS OpenUnixLink(const std::string& argument, const DeviceQuery& query, std::unique_ptr<Link>& link) {
    // The socket stands for a single device: index 0 or the station's description matches, a
    // serial number does not.
    const bool wanted = query.by == DeviceQuery::By::Index
                            ? query.index == 0
                            : query.by == DeviceQuery::By::Description && query.text == StationDescription;
    sockaddr_un address{};
    // The path needs its closing zero too: with a 108-byte sun_path, 107 characters still fit and
    // 108 are refused.
    if (!wanted || argument.size() >= sizeof address.sun_path) return FT_DEVICE_NOT_FOUND;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, argument.c_str(), argument.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return FT_INSUFFICIENT_RESOURCES;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return FT_DEVICE_NOT_FOUND;
    }
    link = std::make_unique<UnixLink>(fd);
    return FT_OK;
}

}  // namespace kestal::d2xx

// The unix backend against a peer of the test's own on a Unix socket.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>

#include <cstring>
#include <string>
#include <thread>

#include "drivers/DriverHelpers.h"

namespace kestal::test {
namespace {

// Listens on `path`; the first peer to connect receives each piece in turn, `pause` apart.
class PiecewisePeer {
  public:
    // The socket already listens when the constructor returns, so a client may connect as soon as
    // bound() is true; the connection waits in the backlog until the thread accepts it.
    PiecewisePeer(const std::string& path, std::vector<std::string> pieces, std::chrono::milliseconds pause) {
        listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The copy stops one byte short of the array, and the zeroed address supplies the
        // terminator.
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        bound_ = ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                 ::listen(listener_, 1) == 0;
        if (!bound_) return;
        thread_ = std::thread([this, pieces = std::move(pieces), pause] {
            peer_ = ::accept(listener_, nullptr, nullptr);
            for (const std::string& piece : pieces) {
                if (::write(peer_, piece.data(), piece.size()) != static_cast<ssize_t>(piece.size())) return;
                // The pause makes the pieces separate arrivals instead of one.
                std::this_thread::sleep_for(pause);
            }
        });
    }
    ~PiecewisePeer() {
        // The thread sets peer_, so it must have ended before peer_ is looked at and closed. After
        // a failed bind there is no thread to join.
        if (thread_.joinable()) thread_.join();
        if (peer_ >= 0) ::close(peer_);
        ::close(listener_);
    }
    bool bound() const { return bound_; }

  private:
    int listener_ = -1, peer_ = -1;
    bool bound_ = false;
    std::thread thread_;
};

TEST(UnixBackend, OneReadJoinsABlockThatArrivesInPieces) {
    TempDir dir;
    const std::string socket = dir.path() + "/station.sock";
    PiecewisePeer peer(socket, {"ABCDE", "FGHIJ"}, std::chrono::milliseconds(100));
    ASSERT_TRUE(peer.bound());
    UseLink("unix:" + socket);
    FT_HANDLE h = nullptr;
    ASSERT_EQ(OpenStation(h), FT_OK);
    char bytes[10] = {};
    DWORD got = 0;
    EXPECT_EQ(FT_Read(h, bytes, sizeof bytes, &got), FT_OK);
    // The ten bytes come as five and five: a read that ended with the first piece would give
    // "ABCDE" here.
    EXPECT_EQ(std::string(bytes, got), "ABCDEFGHIJ");
    FT_Close(h);
}

}  // namespace
}  // namespace kestal::test

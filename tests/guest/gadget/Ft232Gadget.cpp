// kestal-ft232-gadget: a faithful FT232R for a guest's USB stack, as a FunctionFS function. The
// chip's serial side is a byte stream (a virtio port, a tty, or a unix socket of kestal-sim).
//
//   kestal-ft232-gadget FFS-DIR STATION
//
// It writes the descriptors to FFS-DIR/ep0 and then serves: the vendor requests on ep0, the
// station's bytes to the host on ep1 (two status bytes first in every packet, a status-only packet
// when the latency timer runs out) and the host's bytes to the station from ep2. Bytes the station
// sends while the host has the chip unplugged are dropped, as on a real chip.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "Ft232Chip.h"
#include "FunctionFs.h"

namespace kestal::guest {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

std::atomic<bool> enabled{false};

int OpenStation(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
        if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
        if (fd >= 0) ::close(fd);
        return -1;
    }
    return ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
}

bool WriteAll(int fd, const std::uint8_t* data, std::size_t count) {
    while (count > 0) {
        const ssize_t n = ::write(fd, data, count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        count -= static_cast<std::size_t>(n);
    }
    return true;
}

// Waits up to `limit` for the station and appends what it sent; false when the station is gone.
bool ReadStation(int station, std::vector<std::uint8_t>& pending, std::size_t room, Clock::duration limit) {
    pollfd p{station, POLLIN, 0};
    const int ms = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(limit).count());
    if (::poll(&p, 1, std::max(ms, 0)) <= 0) return true;
    std::uint8_t chunk[PacketPayloadBytes];
    const ssize_t n = ::read(station, chunk, std::min(room, sizeof chunk));
    if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) return false;
    if (n > 0) pending.insert(pending.end(), chunk, chunk + n);
    return true;
}

// Station to host: a packet as soon as 62 bytes wait, else at the latency timer, data or not.
void ServeBulkIn(Ft232Chip& chip, int ep1, int station) {
    std::vector<std::uint8_t> pending;
    auto lastPacket = Clock::now();
    for (;;) {
        if (!enabled) {
            pending.clear();
            if (!ReadStation(station, pending, PacketPayloadBytes, 5ms)) return;
            pending.clear();
            lastPacket = Clock::now();
            continue;
        }
        if (chip.TakeReceivePurge() && !pending.empty()) {
            std::fprintf(stderr, "ft232: a purge dropped %zu bytes\n", pending.size());
            pending.clear();
        }
        const auto due = lastPacket + chip.Latency();
        if (pending.size() < PacketPayloadBytes && Clock::now() < due) {
            if (!ReadStation(station, pending, PacketPayloadBytes - pending.size(), due - Clock::now()))
                return;
            continue;
        }
        const auto status = chip.Status();
        std::vector<std::uint8_t> packet(status.begin(), status.end());
        const std::size_t take = std::min(pending.size(), PacketPayloadBytes);
        packet.insert(packet.end(), pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(take));
        // Blocks until the host reads; fails when the host unplugs the chip, or has it unplugged
        // already, and what it held is lost: it never reaches the host after the next plug.
        const ssize_t written = ::write(ep1, packet.data(), packet.size());
        if (written == static_cast<ssize_t>(packet.size())) {
            pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(take));
        } else {
            if (!pending.empty())
                std::fprintf(stderr, "ft232: %zu bytes lost (%s)\n", pending.size(),
                             written < 0 ? std::strerror(errno) : "a short write");
            pending.clear();
        }
        lastPacket = Clock::now();
    }
}

// Host to station.
void ServeBulkOut(int ep2, int station) {
    std::uint8_t chunk[4096];
    for (;;) {
        const ssize_t n = ::read(ep2, chunk, sizeof chunk);
        if (n > 0 && !WriteAll(station, chunk, static_cast<std::size_t>(n))) return;
        if (n <= 0) std::this_thread::sleep_for(5ms);  // unplugged: wait for the next bind
    }
}

void Answer(int ep0, const ControlRequest& request, const ControlAnswer& answer) {
    std::uint8_t sink[256];
    if (request.DeviceToHost()) {
        if (answer)
            (void)!::write(ep0, answer->data(), answer->size());
        else
            (void)!::read(ep0, sink, 0);  // I/O against the direction stalls
    } else {
        if (answer)
            (void)!::read(ep0, sink, std::min<std::size_t>(request.length, sizeof sink));
        else
            (void)!::write(ep0, sink, 0);
    }
}

const char* Name(EventKind kind) {
    switch (kind) {
        case EventKind::Bind:
            return "bind";
        case EventKind::Unbind:
            return "unbind";
        case EventKind::Enable:
            return "enable";
        case EventKind::Disable:
            return "disable";
        case EventKind::Suspend:
            return "suspend";
        case EventKind::Resume:
            return "resume";
        default:
            return "event";
    }
}

int Run(const std::string& ffs, const std::string& stationPath) {
    const int ep0 = ::open((ffs + "/ep0").c_str(), O_RDWR | O_CLOEXEC);
    if (ep0 < 0) {
        std::fprintf(stderr, "ft232: cannot open %s/ep0: %s\n", ffs.c_str(), std::strerror(errno));
        return 1;
    }
    const auto descriptors = Ft232Descriptors();
    const auto strings = NoStrings();
    if (!WriteAll(ep0, descriptors.data(), descriptors.size()) ||
        !WriteAll(ep0, strings.data(), strings.size())) {
        std::fprintf(stderr, "ft232: FunctionFS refused the descriptors: %s\n", std::strerror(errno));
        return 1;
    }
    // Not blocking: a write into an unplugged endpoint would otherwise wait for the next plug and
    // hand the host bytes a real chip lost with its power.
    const int ep1 = ::open((ffs + "/ep1").c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    const int ep2 = ::open((ffs + "/ep2").c_str(), O_RDWR | O_CLOEXEC);
    const int station = OpenStation(stationPath);
    if (ep1 < 0 || ep2 < 0 || station < 0) {
        std::fprintf(stderr, "ft232: cannot open the endpoints or %s: %s\n", stationPath.c_str(),
                     std::strerror(errno));
        return 1;
    }
    std::fprintf(stderr, "ft232: ready\n");

    Ft232Chip chip;
    std::thread in([&] {
        ServeBulkIn(chip, ep1, station);
        std::fprintf(stderr, "ft232: station gone\n");
        std::_Exit(2);
    });
    std::thread out([&] {
        ServeBulkOut(ep2, station);
        std::fprintf(stderr, "ft232: station gone\n");
        std::_Exit(2);
    });
    in.detach();
    out.detach();

    std::uint32_t baud = 0;
    std::uint8_t event[FunctionEventBytes * 4];
    for (;;) {
        const ssize_t n = ::read(ep0, event, sizeof event);
        // EIDRM: the host cancelled a control request before it was answered (an unplug or a
        // reset in the middle of it); the events that follow are still to be read.
        if (n < 0 && errno == EIDRM) std::fprintf(stderr, "ft232: a control request cancelled\n");
        if (n < 0 && (errno == EINTR || errno == EIDRM)) continue;
        if (n <= 0) {
            std::fprintf(stderr, "ft232: ep0: %s\n", std::strerror(errno));
            return 1;
        }
        for (ssize_t at = 0; at + static_cast<ssize_t>(FunctionEventBytes) <= n; at += FunctionEventBytes) {
            const FunctionEvent e = DecodeEvent(event + at);
            if (e.kind == EventKind::Setup) {
                Answer(ep0, e.setup, chip.Handle(e.setup));
                if (chip.Baud() != baud) std::fprintf(stderr, "ft232: %u baud\n", baud = chip.Baud());
                continue;
            }
            if (e.kind == EventKind::Enable) enabled = true;
            if (e.kind == EventKind::Disable || e.kind == EventKind::Unbind) enabled = false;
            std::fprintf(stderr, "ft232: %s\n", Name(e.kind));
        }
    }
}

}  // namespace

}  // namespace kestal::guest

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: kestal-ft232-gadget FFS-DIR STATION\n");
        return 2;
    }
    return kestal::guest::Run(argv[1], argv[2]);
}

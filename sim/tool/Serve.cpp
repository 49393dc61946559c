/*
 * Runs the single-threaded loop between station and port. Each pass handles a link fault, asks the
 * station for waiting output, lets the line decide how much of it has crossed, polls, then moves
 * bytes both ways. Bytes written are reported to both station and line; a lost console, a new one
 * and a reopened port each lead to DropLink.
 */
#include "tool/Serve.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>

#include "text/TerminalText.h"

namespace kestal::sim {

namespace {

// Caps each sleep, so that stop, endAt and a link fault are looked at again soon even when no byte
// moves.
constexpr Millis LongestPollMs = 20;

}  // namespace

Millis MonotonicMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int Serve(BaseStation& station, ConsolePort& port, LineRate line, Millis endAt,
          const std::atomic<bool>& stop) {
    bool up = true;
    std::array<std::uint8_t, 4096> buffer{};
    while (!stop.load()) {
        const Millis now = MonotonicMs();
        if (now >= endAt) break;

        const bool down = station.LinkDown(now);
        if (down && up) {
            port.Close();
            up = false;
        } else if (!down && !up) {
            std::string error;
            if (!port.Open(error)) {
                std::fprintf(stderr, "kestal-sim: %s\n", kestal::TerminalText(error).c_str());
                return 1;
            }
            station.DropLink();
            up = true;
        }

        const auto waiting = station.Output(now);
        const auto output = waiting.first(line.Crossed(waiting.size(), now));
        std::array<pollfd, 2> fds{};
        nfds_t count = 0;
        const int data = port.DataFd();
        // POLLOUT is asked for only with bytes to send: a writable port would otherwise end every
        // poll at once.
        if (data >= 0) fds[count++] = {data, static_cast<short>(POLLIN | (output.empty() ? 0 : POLLOUT)), 0};
        if (port.ListenFd() >= 0) fds[count++] = {port.ListenFd(), POLLIN, 0};
        Millis wakeAt = station.NextWake(now);
        if (output.size() < waiting.size()) wakeAt = std::min(wakeAt, line.NextByteAt());
        // A wake time already past gives 0, and poll only looks.
        const Millis wait = std::clamp<Millis>(wakeAt - now, 0, LongestPollMs);
        if (::poll(fds.data(), count, static_cast<int>(wait)) < 0 && errno != EINTR) return 1;

        for (nfds_t i = 0; i < count; ++i) {
            // The data descriptor comes first in the array, so it is served before Accept can
            // close it.
            if (fds[i].fd == port.ListenFd()) {
                if ((fds[i].revents & POLLIN) && port.Accept()) station.DropLink();
                continue;
            }
            if (fds[i].revents & POLLOUT) {
                const ssize_t n = ::write(data, output.data(), output.size());
                if (n > 0) {
                    station.Consume(static_cast<std::size_t>(n));
                    line.Sent(static_cast<std::size_t>(n));
                }
            }
            if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) {
                const ssize_t n = ::read(data, buffer.data(), buffer.size());
                if (n > 0) {
                    // The clock is read again, since poll may have slept since `now`.
                    station.Receive({buffer.data(), static_cast<std::size_t>(n)}, MonotonicMs());
                } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                    port.Hangup();
                    station.DropLink();
                }
            }
        }
    }
    return 0;
}

}  // namespace kestal::sim

// The `tty` backend: a serial device through termios in raw mode, either the kernel's ftdi_sio
// device found by its USB strings or a path given after "tty:". The kernel holds the receive queue:
// its count is FIONREAD, a purge is tcflush, and a hang-up is an I/O error.
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "backends/tty/SysfsLookup.h"
#include "src/Backends.h"
#include "src/LinkTiming.h"

namespace kestal::d2xx {

namespace {

using Clock = std::chrono::steady_clock;

class TtyLink final : public Link {
  public:
    explicit TtyLink(int fd) : fd_(fd) {}
    ~TtyLink() override { ::close(fd_); }

    FT_STATUS Write(const std::uint8_t* data, DWORD count, DWORD& written) override {
        written = 0;
        const auto deadline = Clock::now() + WriteLimit;
        while (written < count) {
            if (HungUp()) return FT_IO_ERROR;
            const ssize_t n = ::write(fd_, data + written, count - written);
            if (n > 0) {
                written += static_cast<DWORD>(n);
                continue;
            }
            if (n < 0 && errno != EAGAIN && errno != EINTR) return FT_IO_ERROR;
            if (Clock::now() >= deadline) break;
            pollfd p{fd_, POLLOUT, 0};
            ::poll(&p, 1, static_cast<int>(WaitStep.count()));
        }
        return FT_OK;
    }

    FT_STATUS Read(std::uint8_t* data, DWORD count, DWORD& received) override {
        received = 0;
        const auto deadline = Clock::now() + ReadLimit;
        while (received < count) {
            const ssize_t n = ::read(fd_, data + received, count - received);
            if (n > 0) {
                received += static_cast<DWORD>(n);
                continue;
            }
            if (n == 0 || (errno != EAGAIN && errno != EINTR)) return FT_IO_ERROR;  // hung up
            if (Clock::now() >= deadline) break;
            pollfd p{fd_, POLLIN, 0};
            ::poll(&p, 1, static_cast<int>(WaitStep.count()));
        }
        return FT_OK;
    }

    FT_STATUS QueueStatus(DWORD& rxCount, DWORD& txCount) override {
        rxCount = txCount = 0;
        if (HungUp()) return FT_IO_ERROR;
        int rx = 0, tx = 0;
        if (::ioctl(fd_, FIONREAD, &rx) != 0) return FT_IO_ERROR;
        if (::ioctl(fd_, TIOCOUTQ, &tx) != 0) tx = 0;
        rxCount = static_cast<DWORD>(rx);
        txCount = static_cast<DWORD>(tx);
        return FT_OK;
    }

    FT_STATUS Purge(bool rx, bool tx) override {
        if (HungUp()) return FT_IO_ERROR;
        const int what = rx && tx ? TCIOFLUSH : rx ? TCIFLUSH : tx ? TCOFLUSH : -1;
        if (what >= 0 && ::tcflush(fd_, what) != 0) return FT_IO_ERROR;
        return FT_OK;
    }

  private:
    // The other end closed (pty master gone) or the adapter was unplugged.
    bool HungUp() const {
        pollfd p{fd_, POLLIN, 0};
        return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL));
    }

    int fd_;
};

FT_STATUS OpenPath(const std::string& path, std::unique_ptr<Link>& link) {
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno == EACCES || errno == EBUSY ? FT_DEVICE_NOT_OPENED : FT_DEVICE_NOT_FOUND;
    termios t{};
    if (::tcgetattr(fd, &t) != 0) {  // not a terminal
        ::close(fd);
        return FT_DEVICE_NOT_FOUND;
    }
    // One console at a time; a second open finds the device in use, as with the chip's own driver.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return FT_DEVICE_NOT_OPENED;
    }
    // Raw at once: a port new to the kernel opens cooked and echoes what arrives back to the station.
    ::cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    static_assert(LineBaud == 9600);
    ::cfsetispeed(&t, B9600);
    ::cfsetospeed(&t, B9600);
    if (::tcsetattr(fd, TCSANOW, &t) != 0) {
        ::close(fd);
        return FT_IO_ERROR;
    }
    // An adapter just unplugged keeps its tty until the kernel has seen it go (seconds on a busy host),
    // and a port opened in between reaches no chip: the link would poll nothing until the hang-up.
    // Asking for the modem lines goes to the chip; a pty or a port without them says it has none.
    if (int lines = 0; ::ioctl(fd, TIOCMGET, &lines) != 0 && errno != ENOTTY && errno != EINVAL) {
        ::close(fd);
        return FT_DEVICE_NOT_FOUND;
    }
    // What arrived while the line was still cooked, and its echo towards the station, goes.
    ::tcflush(fd, TCIOFLUSH);
    link = std::make_unique<TtyLink>(fd);
    return FT_OK;
}

}  // namespace

FT_STATUS OpenTtyLink(const std::string& argument, const DeviceQuery& query, std::unique_ptr<Link>& link) {
    if (!argument.empty()) {
        // The user named the device; a pty or a plain serial port carries no USB strings to check.
        if (query.by == DeviceQuery::By::Index && query.index != 0) return FT_DEVICE_NOT_FOUND;
        return OpenPath(argument, link);
    }
    int index = 0;
    FT_STATUS status = FT_DEVICE_NOT_FOUND;
    for (const UsbSerialPort& port : ListUsbSerialPorts(SystemSysfs)) {
        const bool match = query.by == DeviceQuery::By::Description ? port.product == query.text
                           : query.by == DeviceQuery::By::Serial
                               ? port.serial == query.text
                               : port.vendorId == FtdiVendorId && index++ == query.index;
        if (!match) continue;
        status = OpenPath(port.devicePath, link);  // the first of several alike that is free
        if (status == FT_OK) break;
    }
    return status;
}

}  // namespace kestal::d2xx

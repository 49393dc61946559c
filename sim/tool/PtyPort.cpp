/*
 * Creates a pseudo-terminal and announces the path of its slave side. Open goes through master,
 * slave, raw mode and link in that order, and each failure on the way runs Close, which copes with
 * a half-opened port. The path is printed last, so whoever waits for that line finds the link
 * already in place.
 */
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tool/ConsolePort.h"

namespace kestal::sim {

namespace {

// Points `link` at `target` in one step, as udev does for its by-id links.
bool ReplaceLink(const std::string& link, const std::string& target, std::string& error) {
    // symlink fails on a name that exists, while rename replaces it; hence the detour through a
    // second name.
    const std::string temporary = link + ".new";
    ::unlink(temporary.c_str());
    if (::symlink(target.c_str(), temporary.c_str()) != 0 || ::rename(temporary.c_str(), link.c_str()) != 0) {
        error = "cannot link " + link + ": " + std::strerror(errno);
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace

bool PtyPort::Open(std::string& error) {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
        // The text is made before Close, whose own calls could change errno.
        error = std::string("cannot create a pty: ") + std::strerror(errno);
        Close();
        return false;
    }
    const char* name = ::ptsname(master_);
    const std::string path = name ? name : "";
    slave_ = path.empty() ? -1 : ::open(path.c_str(), O_RDWR | O_NOCTTY);
    termios raw{};
    // A pty starts in cooked mode (echo, line editing, CR translation): the wire needs raw bytes.
    if (slave_ < 0 || ::tcgetattr(slave_, &raw) != 0) {
        error = "cannot open the pty's slave side";
        Close();
        return false;
    }
    ::cfmakeraw(&raw);
    ::tcsetattr(slave_, TCSANOW, &raw);
    if (!linkPath_.empty() && !ReplaceLink(linkPath_, path, error)) {
        Close();
        return false;
    }
    std::printf("%s\n", path.c_str());
    std::fflush(stdout);
    return true;
}

void PtyPort::Close() {
    if (!linkPath_.empty() && master_ >= 0) ::unlink(linkPath_.c_str());
    if (slave_ >= 0) ::close(slave_);
    if (master_ >= 0) ::close(master_);
    // Marks both as closed, so that a second Close, such as the destructor's, does nothing.
    slave_ = master_ = -1;
}

}  // namespace kestal::sim

// What the driver tests share: the link choice, waiting for bytes, temporary folders, a kestal-sim process.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "kestal/d2xx.h"

namespace kestal::test {

// Lets the tests steer and watch the driver through its exported functions. UseLink sets an
// environment variable for the whole process, so it must run before the open it is meant for, and
// its value stays for later tests. Since bytes arrive and devices appear in their own time, the
// waiting helpers poll against a steady clock instead of sleeping for a fixed span. TempDir and
// SimProcess own a folder and a child process and give them up in their destructors.
inline void UseLink(const std::string& link) {
    ::setenv("KESTAL_LINK", link.c_str(), 1);
}

inline FT_STATUS OpenStation(FT_HANDLE& handle) {
    char description[] = "USB <-> Serial";
    return FT_OpenEx(description, FT_OPEN_BY_DESCRIPTION, &handle);
}

// Polls the receive queue (delivery is asynchronous) until it holds `want` bytes or `limit` passes.
inline DWORD WaitForQueue(FT_HANDLE handle, DWORD want,
                          std::chrono::milliseconds limit = std::chrono::seconds(3),
                          FT_STATUS* status = nullptr) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    DWORD rx = 0, tx = 0, events = 0;
    while (true) {
        const FT_STATUS s = FT_GetStatus(handle, &rx, &tx, &events);
        if (status) *status = s;
        // The limit is checked after the query, so the queue is read at least once even with a
        // zero limit. The count may be short on an error or a timeout, and the status tells the
        // two apart.
        if (s != FT_OK || rx >= want || std::chrono::steady_clock::now() >= deadline) return rx;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// Polls `condition` until it holds or `limit` passes.
template <typename Condition>
bool Eventually(Condition condition, std::chrono::milliseconds limit = std::chrono::seconds(3)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

class TempDir {
  public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kestal-driver-XXXXXX").string();
        // mkdtemp replaces the X's in the buffer itself, so pattern holds the real name
        // afterwards; on failure the path is empty.
        path_ = ::mkdtemp(pattern.data()) ? pattern : "";
    }
    ~TempDir() {
        // The error code keeps remove_all from throwing out of a destructor.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }
    std::string Write(const std::string& name, const std::string& text) const {
        const std::string file = path_ + "/" + name;
        std::ofstream(file) << text;
        return file;
    }

  private:
    std::string path_;
};

// kestal-sim running beside the test; ended (by its pid) when the object goes.
class SimProcess {
  public:
    explicit SimProcess(const std::vector<std::string>& args) {
        int out[2];
        if (::pipe(out) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(out[1], 1);
            ::close(out[0]);
            ::close(out[1]);
            std::vector<char*> argv;
            std::string program = KESTAL_SIM_PROGRAM;
            argv.push_back(program.data());
            // execv wants writable char pointers, so the arguments are copied; the copies live
            // until the child's image is replaced.
            std::vector<std::string> copy = args;
            for (auto& a : copy) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        // With the parent's write end closed, a read here can report end of file once the child
        // has gone.
        stdout_ = out[0];
    }
    ~SimProcess() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
        if (stdout_ >= 0) ::close(stdout_);
    }
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    // The next line the simulator printed, or "" after `limit`.
    std::string ReadLine(std::chrono::milliseconds limit = std::chrono::seconds(5)) {
        std::string line;
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd p{stdout_, POLLIN, 0};
            // Short polls of 20 ms let the loop notice its deadline while the program is silent.
            if (::poll(&p, 1, 20) <= 0) continue;
            char c = 0;
            if (::read(stdout_, &c, 1) != 1) break;
            if (c == '\n') return line;
            line += c;
        }
        return "";
    }

    // Waits for the program's end; its exit status, or -1.
    int Wait() {
        int status = 0;
        if (pid_ <= 0 || ::waitpid(pid_, &status, 0) != pid_) return -1;
        // The process has been reaped and the system may reuse its pid, so the destructor must not
        // signal it.
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

  private:
    pid_t pid_ = -1;
    int stdout_ = -1;
};

inline std::vector<std::uint8_t> InitialFrame(int modules) {
    std::vector<std::uint8_t> f(13, 0);
    f[0] = static_cast<std::uint8_t>(modules);
    return f;
}

}  // namespace kestal::test

/*
 * Starts a program with its output and error streams on pipes, gathers both on two reader threads
 * and answers the test's questions about them. The readers share the collected text with the
 * callers under one mutex and wake those who wait for a line or for the end of the streams. The
 * exit is followed separately through waitpid, so a process that has ended may still have output
 * on its way.
 */
#include "ConsoleProcess.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace kestal::e2e {

// Checks the shape alone, not the ranges: "9999-99-99 99:99:99 x" becomes "x". A line that does
// not fit is left unchanged.
bool StripTime(std::string& line) {
    constexpr std::size_t prefix = 20;  // "2026-03-01 14:05:09 "
    if (line.size() < prefix) return false;
    for (std::size_t i = 0; i < prefix; ++i) {
        const char c = line[i];
        const bool ok = i == 4 || i == 7     ? c == '-'
                        : i == 10 || i == 19 ? c == ' '
                        : i == 13 || i == 16 ? c == ':'
                                             : std::isdigit(static_cast<unsigned char>(c)) != 0;
        if (!ok) return false;
    }
    line.erase(0, prefix);
    return true;
}

namespace {

bool Has(const std::vector<std::string>& args, const char* word) {
    return std::find(args.begin(), args.end(), word) != args.end();
}

}  // namespace

ConsoleProcess::ConsoleProcess(const std::string& program, const std::vector<std::string>& args,
                               const std::string& workdir, const std::vector<std::string>& env)
    : timed_(Has(args, "--headless") && !Has(args, "--help") && !Has(args, "-h") && !Has(args, "--version")) {
    // Everything the child needs is made before the fork: only async-signal-safe calls after it.
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    // execve finds the end of each array by its null pointer. The entries borrow the callers'
    // strings, which must stay alive until after the fork.
    argv.push_back(nullptr);
    std::vector<char*> envp;  // the given variables first: they win over inherited ones
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    for (char** e = environ; *e; ++e) envp.push_back(*e);
    envp.push_back(nullptr);

    int out[2], err[2];
    if (::pipe(out) != 0 || ::pipe(err) != 0) std::abort();
    pid_ = ::fork();
    if (pid_ == 0) {
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        ::close(out[0]);
        ::close(err[0]);
        // 126 tells a missing working directory from 127, a program that could not be run. _exit
        // leaves the parent's exit handlers and copied stdio buffers alone.
        if (::chdir(workdir.c_str()) != 0) ::_exit(126);
        ::execve(program.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    // The parent's write ends are closed by now; if they stayed open, the readers would never see
    // the end of the stream.
    outReader_ = std::thread([this, fd = out[0]] { Pump(fd, true); });
    errReader_ = std::thread([this, fd = err[0]] { Pump(fd, false); });
}

ConsoleProcess::~ConsoleProcess() {
    // Wait gives -1 both for a running child and for one killed by a signal; exited_ tells them
    // apart. The child must end before the joins, since the readers run until the pipes close.
    if (Wait(std::chrono::milliseconds(0)) == -1 && !exited_) {
        ::kill(pid_, SIGKILL);
        Wait(std::chrono::seconds(10));
    }
    if (outReader_.joinable()) outReader_.join();
    if (errReader_.joinable()) errReader_.join();
}

void ConsoleProcess::Pump(int fd, bool isOut) {
    std::string partial;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) {
            std::lock_guard lock(mutex_);
            // Counts down from 2; Drained waits for 0.
            --openStreams_;
            changed_.notify_all();
            break;
        }
        std::lock_guard lock(mutex_);
        // Error text is kept as it comes, not split into lines, and wakes no waiter, so callers
        // poll ErrorOutput.
        if (!isOut) {
            errors_.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        partial.append(buffer, static_cast<std::size_t>(n));
        // A read may end inside a line, so the rest stays in partial: "ab\ncd" and then "ef\n"
        // give the lines "ab" and "cdef".
        for (std::size_t nl; (nl = partial.find('\n')) != std::string::npos; partial.erase(0, nl + 1)) {
            std::string line = partial.substr(0, nl);
            if (timed_ && !StripTime(line))
                ADD_FAILURE() << "a line of the headless console without its time: " << line;
            lines_.push_back(std::move(line));
        }
        changed_.notify_all();
    }
    ::close(fd);
}

std::string ConsoleProcess::WaitForLine(const std::string& text, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    std::string found;
    // Each wake-up searches from the first line, so one that came before the call is found at
    // once. An empty text matches the first line, whatever it is.
    changed_.wait_for(lock, timeout, [&] {
        for (const auto& line : lines_)
            if (line.find(text) != std::string::npos) return found = line, true;
        return false;
    });
    return found;
}

bool ConsoleProcess::HasLine(const std::string& text) {
    return CountLines(text) > 0;
}

int ConsoleProcess::CountLines(const std::string& text) {
    std::lock_guard lock(mutex_);
    int n = 0;
    // Adds 0 or 1 for a line, so a line that holds the text twice counts once.
    for (const auto& line : lines_) n += line.find(text) != std::string::npos;
    return n;
}

std::vector<std::string> ConsoleProcess::Lines() {
    std::lock_guard lock(mutex_);
    return lines_;
}

std::string ConsoleProcess::ErrorOutput() {
    std::lock_guard lock(mutex_);
    return errors_;
}

bool ConsoleProcess::Drained(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return openStreams_ == 0; });
}

void ConsoleProcess::Signal(int signal) {
    ::kill(pid_, signal);
}

int ConsoleProcess::Wait(std::chrono::milliseconds timeout) {
    // A reaped child cannot be waited for again, so later calls answer from the stored status.
    if (exited_) return status_;
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int status = 0;
        const pid_t r = ::waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            exited_ = true;
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            return status_;
        }
        // The deadline is checked after waitpid, so a time-out of zero still looks once.
        if (std::chrono::steady_clock::now() >= end) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace kestal::e2e

// Runs a program of the project as a child process in a working directory of its own and
// watches its standard output line by line.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kestal::e2e {

class ConsoleProcess {
  public:
    ConsoleProcess(const std::string& program, const std::vector<std::string>& args,
                   const std::string& workdir, const std::vector<std::string>& env = {});
    ~ConsoleProcess();

    // Waits until a line of the output contains text; returns that line, or empty on time-out.
    std::string WaitForLine(const std::string& text, std::chrono::milliseconds timeout);
    bool HasLine(const std::string& text);
    int CountLines(const std::string& text);
    std::vector<std::string> Lines();
    std::string ErrorOutput();

    void Signal(int signal);
    int Pid() const { return pid_; }
    // Waits for the end; returns the exit status, or -1 on time-out or death by a signal.
    int Wait(std::chrono::milliseconds timeout);

  private:
    void Pump(int fd, bool isOut);

    int pid_ = -1;
    std::thread outReader_, errReader_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> lines_;
    std::string errors_;
    bool exited_ = false;
    int status_ = 0;
};

}  // namespace kestal::e2e

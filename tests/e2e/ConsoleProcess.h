// Runs a program of the project as a child process in a working directory of its own and
// watches its standard output line by line. The headless console starts each line with the
// local time, "YYYY-MM-DD HH:MM:SS ": its lines are kept without it, and a line that lacks it
// fails the test.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kestal::e2e {

// Takes the time off the start of a line of the headless console; false when it has none.
bool StripTime(std::string& line);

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
    // Waits until the program closed its output and error streams (its exit is not enough: the
    // last bytes may still be in the pipes); false on time-out.
    bool Drained(std::chrono::milliseconds timeout);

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
    int openStreams_ = 2;
    bool timed_ = false;  // the headless console's output
    bool exited_ = false;
    int status_ = 0;
};

}  // namespace kestal::e2e

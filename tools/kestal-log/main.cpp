// kestal-log: a post's event log read, filtered, exported and reported without the console.
#include <csignal>
#include <ctime>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "LogTool.h"
#include "cli/ProgramText.h"

namespace {

// A signal handler may portably write a volatile sig_atomic_t, so the handler only sets this and
// the loops look at it.
volatile std::sig_atomic_t stopRequested = 0;

void RequestStop(int) {
    stopRequested = 1;
}

}  // namespace

// A wrong command line ends here with status 2, before Run touches any file; otherwise Run's
// result is the exit status.
int main(int argc, char** argv) {
    using namespace kestal::logtool;
    const std::vector<std::string> args(argv + 1, argv + argc);
    const ParsedOptions parsed = ParseOptions(args);
    if (!parsed.error.empty()) {
        std::cerr << kestal::cli::UsageErrorText(kestal::cli::ProgramName(argv[0], "kestal-log"),
                                                 parsed.error);
        return UsageError;
    }
    std::signal(SIGINT, RequestStop);
    std::signal(SIGTERM, RequestStop);
    RunContext context{std::cout, std::cerr, static_cast<std::int64_t>(std::time(nullptr))};
    context.outFd = 1;
    context.keepFollowing = [] { return stopRequested == 0; };
    // Waits about a second in ten steps of 100 ms, so a stop request is seen within about one
    // step.
    context.waitForPoll = [] {
        for (int i = 0; i < 10 && !stopRequested; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    };
    return Run(parsed.options, context);
}

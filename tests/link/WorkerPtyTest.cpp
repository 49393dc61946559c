// The worker's start-up in real time, through the tty backend on the pty of a kestal-sim
// process, read back from the simulator's trace.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "link/WorkerRig.h"

extern char** environ;

namespace kestal {
namespace {

using namespace std::chrono_literals;
using test::WorkerRig;

// kestal-sim serving a pty; ends with the test.
class SimProcess {
  public:
    explicit SimProcess(const std::vector<std::string>& options) {
        int out[2];
        if (pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::vector<std::string> args{KESTAL_SIM_PATH};
        args.insert(args.end(), options.begin(), options.end());
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, KESTAL_SIM_PATH, &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        started = std::chrono::steady_clock::now();
        char c;
        while (read(out[0], &c, 1) == 1 && c != '\n') firstLine += c;
        stdout_ = out[0];
    }
    ~SimProcess() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        if (stdout_ >= 0) close(stdout_);
    }
    std::string firstLine;
    std::chrono::steady_clock::time_point started;

  private:
    pid_t pid_ = -1;
    int stdout_ = -1;
};

struct TraceLine {
    int ms;
    char direction;
    std::vector<int> bytes;
};

std::vector<TraceLine> ReadTrace(const std::string& path) {
    std::vector<TraceLine> lines;
    std::ifstream in(path);
    for (std::string text; std::getline(in, text);) {
        std::istringstream words(text);
        TraceLine line{};
        words >> line.ms >> line.direction;
        for (std::string hex; words >> hex;) line.bytes.push_back(std::stoi(hex, nullptr, 16));
        lines.push_back(line);
    }
    return lines;
}

TEST(WorkerOnPty, InitialFramesASecondAfterTheOpenThenHalfASecondLaterThenPolling) {
    const std::string trace = ::testing::TempDir() + "/worker-pty.trace";
    SimProcess sim({"--pty", "--modules", "2", "--cycle-ms", "50", "--duration", "30", "--trace", trace});
    ASSERT_EQ(sim.firstLine.rfind("/dev/", 0), 0u) << sim.firstLine;
    setenv("KESTAL_LINK", ("tty:" + sim.firstLine).c_str(), 1);

    WorkerRig rig(KESTAL_D2XX_PATH, SystemLinkClock());
    rig.settings.moduleCount = 2;
    rig.StartWorker();
    rig.supervision.Tick();
    ASSERT_EQ(rig.link.LinkState.load(), LinkOpened);
    const auto opened = std::chrono::steady_clock::now();
    ASSERT_TRUE(rig.TickUntil([&] { return rig.Report(1).goodReports == 5; }, 10s, 500ms));
    rig.Stop();

    const int openedMs = static_cast<int>((opened - sim.started) / 1ms);
    std::vector<TraceLine> frames;
    for (const TraceLine& line : ReadTrace(trace))
        if (line.direction == '>') frames.push_back(line);
    ASSERT_GE(frames.size(), 6u);
    const std::vector<int> initial{2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(frames[0].bytes, initial);
    // Generous tolerances: the process start and a loaded machine both add to the times.
    EXPECT_NEAR(frames[0].ms - openedMs, 1000, 300);
    // The second initial frame follows 500 ms later. The first cycle reads the answer to the
    // first one at once and drains the line for 600 ms, for the answer to the second; its purges
    // may take the second frame off the wire before the station has read it, and then the first
    // ordinary frame (Adaptation) is in its place, after the drain.
    const bool secondInitial = frames[1].bytes == initial;
    if (secondInitial) {
        EXPECT_NEAR(frames[1].ms - frames[0].ms, 500, 150);
    } else {  // twelve checks of the line after the 500 ms, each a sleep and a call
        EXPECT_GE(frames[1].ms - frames[0].ms, 1050);
        EXPECT_LT(frames[1].ms - frames[0].ms, 1500);
    }
    for (std::size_t i = 2; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].bytes[1], 0x02) << "frame " << i;
        EXPECT_LT(frames[i].ms - frames[i - 1].ms, 1000) << "frame " << i;  // no pause between cycles
    }
}

// A station on a slow line that answers both initial frames (it answers 300 ms after a frame,
// and they come 500 ms apart): its second answer is still crossing when the first cycle ends.
// The worker waits for the line to go quiet, and every cycle after that reads the answer to its
// own frame: no more frames than the line lets answers through, and no block out of step.
TEST(WorkerOnPty, OnASlowLineBothInitialAnswersAreReadOrDroppedWhole) {
    const std::string trace = ::testing::TempDir() + "/worker-slow-line.trace";
    SimProcess sim({"--pty", "--modules", "2", "--cycle-ms", "300", "--baud", "19200", "--duration", "40",
                    "--trace", trace});
    ASSERT_EQ(sim.firstLine.rfind("/dev/", 0), 0u) << sim.firstLine;
    setenv("KESTAL_LINK", ("tty:" + sim.firstLine).c_str(), 1);

    WorkerRig rig(KESTAL_D2XX_PATH, SystemLinkClock());
    rig.settings.moduleCount = 2;
    rig.StartWorker();
    ASSERT_TRUE(rig.TickUntil([&] { return rig.Report(1).goodReports == 5; }, 20s, 500ms));
    rig.Stop();
    const auto elapsed = std::chrono::steady_clock::now() - sim.started;

    int frames = 0, answers = 0;
    for (const TraceLine& line : ReadTrace(trace)) {
        frames += line.direction == '>';
        answers += line.direction == '<' && line.bytes.size() == 1;  // a lead byte
    }
    // 1591 bytes at 1920 a second: an answer takes 829 ms on the line.
    EXPECT_LE(frames, elapsed / 829ms + 2) << frames << " frames in " << elapsed / 1ms << " ms";
    EXPECT_GE(answers, frames - 1);  // the station answered (nearly) every frame
    EXPECT_EQ(rig.diagnostics.badBlocks.load(), 0u);
    EXPECT_EQ(rig.Report(0).missedReports, 0);
}

}  // namespace
}  // namespace kestal

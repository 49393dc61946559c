// kestal-sim as its own process, reached through the driver: on a Unix socket and on a pty.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "drivers/DriverHelpers.h"

namespace kestal::test {
namespace {

// Runs the simulator as a child process and talks to it through the driver, over a Unix socket or
// a pseudo-terminal. The usual order is to start SimProcess, point the link at its socket or
// terminal, open, exchange and close. Sockets are opened by polling because the child needs time
// to create them, while a printed terminal path means the terminal is already there. The trace
// tests compare what went over the wire; the disconnect tests take the station away and bring it
// back. The simulator is declared after the temporary folder, so it ends before its files are
// removed.
constexpr DWORD Block = 530;

// Sends one frame for the given modules and checks the answer of those expected to answer. It
// returns a failed write's status at once, or else the status of the wait, not of the read after
// it.
FT_STATUS Exchange(FT_HANDLE h, int modules, int answering) {
    auto frame = InitialFrame(modules);
    DWORD written = 0;
    const FT_STATUS s = FT_Write(h, frame.data(), 13, &written);
    if (s != FT_OK) return s;
    const DWORD answer = 1 + (answering + 1) * Block;
    FT_STATUS status = FT_OK;
    EXPECT_EQ(WaitForQueue(h, answer, std::chrono::seconds(3), &status), answer);
    std::vector<std::uint8_t> bytes(answer);
    DWORD got = 0;
    FT_Read(h, bytes.data(), answer, &got);
    EXPECT_EQ(got, answer);
    EXPECT_EQ(bytes[0], answering) << "lead byte";
    // Counted from the end: with two answering, 1591 - 530 = 1061 is where the last block starts.
    EXPECT_GE(bytes[answer - Block], 32) << "terminator";
    return status;
}

// A refused open is tried again every 5 ms for up to 3 s, which covers both a starting child and a
// station that is away.
bool OpenEventually(FT_HANDLE& h) {
    return Eventually([&] { return OpenStation(h) == FT_OK; });
}

// Gives the first status other than FT_OK, or FT_OK if none came within 3 s, so a caller's
// comparison fails on a timeout.
FT_STATUS WaitForIoError(FT_HANDLE h) {
    FT_STATUS status = FT_OK;
    Eventually([&] {
        DWORD rx, tx, ev;
        status = FT_GetStatus(h, &rx, &tx, &ev);
        return status != FT_OK;
    });
    return status;
}

TEST(SimProgram, UnixSocketExchangeAndTrace) {
    TempDir dir;
    const std::string socket = dir.path() + "/station.sock", trace = dir.path() + "/trace.log";
    SimProcess sim({"--unix", socket, "--modules", "3", "--cycle-ms", "20", "--trace", trace});
    UseLink("unix:" + socket);
    FT_HANDLE h = nullptr;
    ASSERT_TRUE(OpenEventually(h));
    Exchange(h, 2, 2);
    FT_Close(h);

    // The simulator is still running here, so its lines must have reached the file without waiting
    // for its exit.
    std::ifstream in(trace);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 5u);  // the frame, the lead byte, two blocks, the terminator
    auto rest = [](const std::string& line) { return line.substr(line.find(' ') + 1); };
    EXPECT_EQ(rest(lines[0]), "> 02 00 00 00 00 00 00 00 00 00 00 00 00");
    EXPECT_EQ(rest(lines[1]), "< 02");
    EXPECT_EQ(rest(lines[2]).substr(0, 5), "< 00 ");
    // The "< " takes 2 characters, and 16 bytes of two digits with 15 spaces between them take 47,
    // which makes 49.
    EXPECT_EQ(rest(lines[2]).size(), 2 + 16 * 3 - 1) << "a block is cut to 16 bytes";
    EXPECT_EQ(rest(lines[4]).substr(0, 5), "< FF ");
    long previous = 0;
    for (const std::string& line : lines) {
        const long ms = std::stol(line.substr(0, line.find(' ')));
        EXPECT_GE(ms, previous);
        previous = ms;
    }
}

std::vector<std::string> TraceLines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The driver's trace of a real exchange holds the units of the simulator's, line for line, with
// times of its own that only grow.
TEST(SimProgram, TheDriversWireTraceIsTheSimulatorsOwn) {
    TempDir dir;
    const std::string socket = dir.path() + "/station.sock", simTrace = dir.path() + "/sim.trace",
                      driverTrace = dir.path() + "/driver.trace";
    SimProcess sim({"--unix", socket, "--modules", "2", "--cycle-ms", "20", "--trace", simTrace});
    UseLink("unix:" + socket);
    ::setenv("KESTAL_WIRE_TRACE", driverTrace.c_str(), 1);
    FT_HANDLE h = nullptr;
    // The trace variable is set before this open and cleared after the close, so that later tests
    // do not trace into this folder.
    ASSERT_TRUE(OpenEventually(h));
    for (int cycle = 0; cycle < 2; ++cycle) {
        auto frame = InitialFrame(2);
        DWORD n = 0;
        ASSERT_EQ(FT_Write(h, frame.data(), 13, &n), static_cast<FT_STATUS>(FT_OK));
        ASSERT_EQ(WaitForQueue(h, 1 + 3 * Block), 1 + 3 * Block);
        std::vector<std::uint8_t> bytes(Block);
        FT_Read(h, bytes.data(), 1, &n);  // as the worker reads: the lead byte, then block by block
        for (int block = 0; block < 3; ++block) FT_Read(h, bytes.data(), Block, &n);
    }
    FT_Close(h);
    ::unsetenv("KESTAL_WIRE_TRACE");

    const auto driver = TraceLines(driverTrace), station = TraceLines(simTrace);
    ASSERT_EQ(driver.size(), 10u);  // per cycle: the frame, the lead byte, two blocks, the terminator
    ASSERT_EQ(station.size(), driver.size());
    long previous = 0;
    for (std::size_t i = 0; i < driver.size(); ++i) {
        const auto space = driver[i].find(' ');
        // Compared from the first space on, since the two processes keep their own times.
        EXPECT_EQ(driver[i].substr(space), station[i].substr(station[i].find(' '))) << i;
        const long ms = std::stol(driver[i].substr(0, space));
        EXPECT_GE(ms, previous) << i;
        previous = ms;
    }
    EXPECT_EQ(driver[0].substr(driver[0].find(' ')), " > 02 00 00 00 00 00 00 00 00 00 00 00 00");
}

TEST(SimProgram, AWireTraceThatCannotBeWrittenLeavesTheLinkWorking) {
    TempDir dir;
    const std::string socket = dir.path() + "/station.sock";
    SimProcess sim({"--unix", socket, "--modules", "1", "--cycle-ms", "20"});
    UseLink("unix:" + socket);
    ::setenv("KESTAL_WIRE_TRACE", (dir.path() + "/no/such/folder/trace").c_str(), 1);
    FT_HANDLE h = nullptr;
    ASSERT_TRUE(OpenEventually(h));
    ::unsetenv("KESTAL_WIRE_TRACE");
    EXPECT_EQ(Exchange(h, 1, 1), static_cast<FT_STATUS>(FT_OK));
    FT_Close(h);
}

// With a line rate the answer cannot arrive sooner than its bytes take on the wire: at 19200
// baud 8N1, 1920 bytes a second, a lead byte and three blocks (1591 bytes) take 829 ms.
TEST(SimProgram, AtALineRateTheAnswerTakesItsTimeOnTheWire) {
    TempDir dir;
    const std::string socket = dir.path() + "/station.sock";
    // With a 1 ms cycle, nearly the whole of the time measured comes from the line rate.
    SimProcess sim({"--unix", socket, "--modules", "2", "--cycle-ms", "1", "--baud", "19200"});
    UseLink("unix:" + socket);
    FT_HANDLE h = nullptr;
    ASSERT_TRUE(OpenEventually(h));
    auto frame = InitialFrame(2);
    DWORD n = 0;
    const auto sent = std::chrono::steady_clock::now();
    ASSERT_EQ(FT_Write(h, frame.data(), 13, &n), static_cast<FT_STATUS>(FT_OK));
    ASSERT_GE(WaitForQueue(h, 1), 1u);
    // The first byte is already there, yet 400 ms more bring only about 768 of the 1591 bytes: the
    // answer trickles in.
    EXPECT_LT(WaitForQueue(h, 1 + 3 * Block, std::chrono::milliseconds(400)), 1 + 3 * Block);
    ASSERT_EQ(WaitForQueue(h, 1 + 3 * Block, std::chrono::seconds(5)), 1 + 3 * Block);
    EXPECT_GE(std::chrono::steady_clock::now() - sent, std::chrono::milliseconds(829));
    FT_Close(h);
}

TEST(SimProgram, UnixDisconnectDropsTheLinkAndAcceptsAgain) {
    TempDir dir;
    const std::string socket = dir.path() + "/station.sock";
    const std::string scenario = dir.Write("s.txt", "modules 1\ncycle-ms 20\nat 0.1 fault disconnect 0.4\n");
    SimProcess sim({"--unix", socket, "--scenario", scenario});
    UseLink("unix:" + socket);
    FT_HANDLE h = nullptr;
    ASSERT_TRUE(OpenEventually(h));
    // The fault comes 0.1 s into the scenario, which leaves a 20 ms cycle time to finish first.
    Exchange(h, 1, 1);
    EXPECT_EQ(WaitForIoError(h), static_cast<FT_STATUS>(FT_IO_ERROR));
    FT_Close(h);
    // The broken handle has been closed; polling now bridges the 0.4 s in which the station is
    // away.
    ASSERT_TRUE(OpenEventually(h));
    Exchange(h, 1, 1);
    FT_Close(h);
}

TEST(SimProgram, PtyBehindALinkSurvivesADisconnect) {
    TempDir dir;
    const std::string link = dir.path() + "/by-id-station";
    const std::string scenario = dir.Write("s.txt", "modules 2\ncycle-ms 20\nat 0.1 fault disconnect 0.4\n");
    SimProcess sim({"--pty", "--pty-link", link, "--scenario", scenario});
    const std::string first = sim.ReadLine();
    // With position 0, rfind can match only at the start, so this is a prefix test.
    ASSERT_EQ(first.rfind("/dev/pts/", 0), 0u) << first;
    EXPECT_EQ(std::filesystem::read_symlink(link), first);

    UseLink("tty:" + link);
    FT_HANDLE h = nullptr;
    ASSERT_EQ(OpenStation(h), static_cast<FT_STATUS>(FT_OK));
    Exchange(h, 2, 2);
    EXPECT_EQ(WaitForIoError(h), static_cast<FT_STATUS>(FT_IO_ERROR)) << "the pty went away";
    FT_Close(h);

    // After the disconnect the simulator prints a terminal path again, and the link must lead to
    // it, so the driver can reopen under the same name.
    const std::string second = sim.ReadLine();
    ASSERT_EQ(second.rfind("/dev/pts/", 0), 0u) << second;
    EXPECT_EQ(std::filesystem::read_symlink(link), second);
    ASSERT_TRUE(OpenEventually(h));
    Exchange(h, 2, 2);
    FT_Close(h);
}

TEST(SimProgram, PtyFirstLineIsTheSlavePath) {
    SimProcess sim({"--pty", "--modules", "1", "--cycle-ms", "20"});
    const std::string path = sim.ReadLine();
    ASSERT_EQ(path.rfind("/dev/pts/", 0), 0u) << path;
    UseLink("tty:" + path);
    FT_HANDLE h = nullptr;
    ASSERT_EQ(OpenStation(h), static_cast<FT_STATUS>(FT_OK));
    Exchange(h, 1, 1);
    FT_Close(h);
    // Opened without polling: the terminal must outlive its first user's close.
    ASSERT_EQ(OpenStation(h), static_cast<FT_STATUS>(FT_OK)) << "reopened after the console closed it";
    Exchange(h, 1, 1);
    FT_Close(h);
}

TEST(SimProgram, EndsAfterItsDurationAndRefusesABadScenario) {
    TempDir dir;
    SimProcess timed({"--unix", dir.path() + "/a.sock", "--duration", "0.2"});
    EXPECT_EQ(timed.Wait(), 0);
    SimProcess broken({"--unix", dir.path() + "/b.sock", "--scenario", dir.Write("bad.txt", "modules 99\n")});
    // Status 2 is the simulator's refusal, distinct from the 127 that SimProcess gives when the
    // program cannot be started.
    EXPECT_EQ(broken.Wait(), 2);
}

}  // namespace
}  // namespace kestal::test

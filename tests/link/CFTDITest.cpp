// CFTDI against scripted driver libraries: one complete, one without FT_GetStatus, and none.
#include "link/CFTDI.h"
#include "link/LinkStateForTest.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <thread>

#include "fake/FakeD2xxControl.h"
#include "link/RecordingLinkPort.h"
#include "link/TestClocks.h"

namespace kestal {
namespace {

using test::CountingClock;
using test::TestLinkPort;

// The scripted library's control functions, looked up in the library CFTDI loaded.
struct FakeControl {
    // Opening a library that is already loaded gives a handle to the same copy, so these functions
    // steer and count the very calls that CFTDI makes. The handle is not closed, so the library
    // and its state outlive a test, and each user calls reset first.
    explicit FakeControl(const char* path) : library(dlopen(path, RTLD_NOW | RTLD_LOCAL)) {
        reset = reinterpret_cast<FakeD2xxResetFunc>(dlsym(library, "FakeD2xx_Reset"));
        queue = reinterpret_cast<FakeD2xxQueueFunc>(dlsym(library, "FakeD2xx_Queue"));
        counts = reinterpret_cast<FakeD2xxCountsFunc>(dlsym(library, "FakeD2xx_Counts"));
        queued = reinterpret_cast<FakeD2xxQueuedFunc>(dlsym(library, "FakeD2xx_Queued"));
    }
    FakeD2xxCounts Counts() const {
        FakeD2xxCounts c{};
        counts(&c);
        return c;
    }
    // With afterPolls at 0 the bytes are there at once; otherwise they join the queue at that
    // look, counted in status calls.
    void Queue(unsigned count, unsigned afterPolls = 0) {
        std::vector<std::uint8_t> bytes(count, 0x5A);
        queue(bytes.data(), count, afterPolls);
    }
    void* library;
    FakeD2xxResetFunc reset;
    FakeD2xxQueueFunc queue;
    FakeD2xxCountsFunc counts;
    FakeD2xxQueuedFunc queued;
};

TEST(DriverLibraryCandidates, NamedLibraryOnlyElseBesideTheProgram) {
    EXPECT_EQ(DriverLibraryCandidates("/opt/ftdi/libftd2xx.so", "/usr/bin/kestal"),
              std::vector<std::string>{"/opt/ftdi/libftd2xx.so"});
    EXPECT_EQ(DriverLibraryCandidates("libftd2xx.so", "/usr/bin/kestal"),
              std::vector<std::string>{"libftd2xx.so"});
    EXPECT_EQ(
        DriverLibraryCandidates("", "/usr/bin/kestal"),
        (std::vector<std::string>{"/usr/bin/libkestal-d2xx.so", "/usr/bin/../lib/kestal/libkestal-d2xx.so"}));
    // A null name is treated like an empty one: both fall back to the two places derived from the
    // program's own directory.
    EXPECT_EQ(DriverLibraryCandidates(nullptr, "/work/build/bin/kestal"),
              (std::vector<std::string>{"/work/build/bin/libkestal-d2xx.so",
                                        "/work/build/bin/../lib/kestal/libkestal-d2xx.so"}));
    EXPECT_TRUE(DriverLibraryCandidates(nullptr, "").empty());  // never a bare search
}

TEST(CFTDIWithoutLibrary, SaysSoOnceWithEveryPathTriedAndEveryWrapperReturnsOne) {
    TestLinkPort host;
    CountingClock clock;
    CFTDI link(host, {"/nonexistent/libkestal-d2xx.so", "/nonexistent/lib/kestal/libkestal-d2xx.so"}, clock);
    EXPECT_FALSE(link.Loaded());
    ASSERT_EQ(host.Messages().size(), 2u);
    EXPECT_EQ(host.Messages()[0], "Error: Can't Load ftd2xx.dll");
    EXPECT_EQ(
        host.Messages()[1],
        "The driver library was not loaded: /nonexistent/libkestal-d2xx.so: cannot open shared object "
        "file: No such file or directory; /nonexistent/lib/kestal/libkestal-d2xx.so: cannot open shared "
        "object file: No such file or directory");
    EXPECT_EQ(link.LinkState.load(), 0);

    // Drops the two load messages, so that the list compared at the end holds just what the
    // wrappers say, one line per call in call order.
    host.ClearMessages();
    std::uint32_t n = 7;
    std::uint8_t buffer[530];
    EXPECT_EQ(link.OpenByDescription("USB <-> Serial"), 1u);
    EXPECT_EQ(link.LinkState.load(), 0);
    EXPECT_EQ(link.Close(), 1u);
    EXPECT_EQ(link.Write(buffer, 13, &n), 1u);
    EXPECT_EQ(link.GetStatus(&n, &n, &n), 1u);
    EXPECT_EQ(link.Purge(), 1u);
    std::uint32_t received = 99;
    // The 99 must become 0, which shows that Read sets the count even without a driver function.
    // It also returns at once instead of waiting out the 1000 ms, hence no sleeps.
    EXPECT_EQ(link.Read(buffer, 530, received, &link.LinkState, 1000), 1);  // a short read to the caller
    EXPECT_EQ(received, 0u);
    EXPECT_EQ(clock.sleeps.load(), 0);
    EXPECT_EQ(host.Messages(),
              (std::vector<std::string>{"FT_OpenEx is not valid!", "FT_Close is not valid!",
                                        "FT_Write is not valid!", "FT_GetStatus is not valid!",
                                        "FT_Purge is not valid!", "FT_Read is not valid!"}));
}

// The calls on the worker thread leave the port untouched; their messages are kept until
// ShowWorkerMessages hands them over. Two Purge calls give one message, and Close comes first
// although it was called last, so callers cannot rely on call order.
TEST(CFTDIWithoutLibrary, WorkerThreadMessagesWaitForTheWindowThread) {
    TestLinkPort host;
    CFTDI link(host, {"/nonexistent/libkestal-d2xx.so"});
    host.ClearMessages();
    std::thread worker([&] {
        link.Purge();
        link.Purge();
        link.Close();
    });
    worker.join();
    EXPECT_TRUE(host.Messages().empty());
    link.ShowWorkerMessages();
    EXPECT_EQ(host.Messages(),
              (std::vector<std::string>{"FT_Close is not valid!", "FT_Purge is not valid!"}));
    link.ShowWorkerMessages();
    EXPECT_EQ(host.Messages().size(), 2u);  // each once
}

// Names found before the missing one stay usable, so opening, writing and closing work, while
// Purge, looked up later, reports itself absent. The library still counts as loaded.
TEST(CFTDIWithoutGetStatus, LookUpStopsAtTheMissingName) {
    TestLinkPort host;
    CountingClock clock;
    // The first path does not exist, so loading moves on to the second; since that one loads, the
    // failed path leaves no message.
    CFTDI link(host, {"/nonexistent/first.so", FAKE_D2XX_NOSTATUS_PATH}, clock);
    FakeControl fake(FAKE_D2XX_NOSTATUS_PATH);
    fake.reset(0);
    EXPECT_TRUE(link.Loaded());
    EXPECT_EQ(host.Messages(), std::vector<std::string>{"Error: Can't Find FT_GetStatus"});
    host.ClearMessages();

    EXPECT_EQ(link.OpenByDescription("USB <-> Serial"), 0u);
    EXPECT_EQ(link.LinkState.load(), 1);
    std::uint32_t written = 0;
    const std::uint8_t frame[13] = {2};
    EXPECT_EQ(link.Write(frame, 13, &written), 0u);
    EXPECT_EQ(written, 13u);
    EXPECT_EQ(link.Purge(), 1u);  // after FT_GetStatus in the look-up order, so absent too

    // A queue count that cannot be had counts as too few bytes: the read times out.
    fake.Queue(530);
    std::uint8_t buffer[530];
    std::uint32_t received = 5;
    EXPECT_EQ(link.Read(buffer, 530, received, &link.LinkState, 60), 0);
    EXPECT_EQ(received, 0u);
    // Read looks once per 20 ms of its time-out, so 60 ms makes three looks and three sleeps. No
    // driver read is tried, although 530 bytes are queued.
    EXPECT_EQ(clock.sleeps.load(), 3);
    EXPECT_EQ(fake.Counts().readCalls, 0u);
    EXPECT_EQ(link.Close(), 0u);
    const auto messages = host.Messages();
    EXPECT_EQ(messages.front(), "FT_Purge is not valid!");
    EXPECT_EQ(std::count(messages.begin(), messages.end(), "FT_GetStatus is not valid!"),
              1);  // once a minute
}

// An open link in the polling state, with a clock that counts sleeps instead of waiting. The port
// and clock are declared before the link because it is constructed with them, and the fake comes
// after it to reach the library the link has loaded.
class CFTDIRead : public ::testing::Test {
  protected:
    void SetUp() override {
        // The argument is the status the next open returns: 0 lets it succeed, and 2 makes it fail
        // as in the test below.
        fake.reset(0);
        ASSERT_TRUE(link.Loaded());
        ASSERT_EQ(link.OpenByDescription(StationDescription), 0u);
        LinkStateForTest::Set(link.LinkState, LinkPolling);
    }
    TestLinkPort host;
    CountingClock clock;
    CFTDI link{host, {FAKE_D2XX_PATH}, clock};
    FakeControl fake{FAKE_D2XX_PATH};
    std::uint8_t buffer[530] = {};
    // Starts at a value no test expects, so a 0 afterwards proves that Read wrote it.
    std::uint32_t received = 77;
};

// The open itself took place in SetUp, so its argument and flags are already recorded; flag 2 is
// the D2XX value for opening by description.
TEST_F(CFTDIRead, OpenByDescriptionPassesTheDescriptionAndSetsTheState) {
    const FakeD2xxCounts c = fake.Counts();
    EXPECT_STREQ(c.lastOpenArgument, "USB <-> Serial");
    EXPECT_EQ(c.lastOpenFlags, 2u);
    fake.reset(2);  // device not found
    EXPECT_EQ(link.OpenByDescription(StationDescription), 2u);
    // A failed open takes the state from polling back to 0. The driver's error goes to the caller
    // as the return value and is not reported as a message.
    EXPECT_EQ(link.LinkState.load(), 0);
    EXPECT_TRUE(host.Messages().empty());
}

TEST_F(CFTDIRead, PurgeEmptiesBothBuffers) {
    fake.Queue(40);
    EXPECT_EQ(link.Purge(), 0u);
    // The D2XX mask is 1 for the receive buffer plus 2 for the transmit buffer.
    EXPECT_EQ(fake.Counts().lastPurgeMask, 3u);
    EXPECT_EQ(fake.queued(), 0u);
}

// 19 / 20 gives zero looks, so Read times out without asking for the queue count, even though all
// 530 bytes are waiting.
TEST_F(CFTDIRead, TimeoutBelowOnePollAsksNothing) {
    fake.Queue(530);
    EXPECT_EQ(link.Read(buffer, 530, received, &link.LinkState, 19), 0);
    EXPECT_EQ(received, 0u);
    EXPECT_EQ(fake.Counts().getStatusCalls, 0u);
    EXPECT_EQ(clock.sleeps.load(), 0);
}

// One byte more than asked for is queued, to show that Read takes exactly 530 and leaves the
// surplus for the next call.
TEST_F(CFTDIRead, BytesAlreadyQueuedAreReadWithoutSleeping) {
    fake.Queue(531);
    EXPECT_EQ(link.Read(buffer, 530, received, &link.LinkState, 1500), 1);
    EXPECT_EQ(received, 530u);
    EXPECT_EQ(clock.sleeps.load(), 0);
    EXPECT_EQ(fake.queued(), 1u);
}

TEST_F(CFTDIRead, BytesArrivingWhileWaitingAreReadAtTheNextPoll) {
    fake.Queue(530, 4);  // joins the queue at the fourth look
    EXPECT_EQ(link.Read(buffer, 530, received, &link.LinkState, 1500), 1);
    EXPECT_EQ(received, 530u);
    // Four looks with a sleep between them make three sleeps; there is none after the look that
    // finds enough bytes.
    EXPECT_EQ(clock.sleeps.load(), 3);
}

// Read takes all the bytes or none: 529 of 530 stay in the driver's queue for a later call or a
// purge. A time-out of 1500 ms gives 1500 / 20 = 75 looks, and each is followed by a sleep, the
// last one included.
TEST_F(CFTDIRead, OneByteShortTimesOutAndLeavesTheBytesQueued) {
    fake.Queue(529);
    EXPECT_EQ(link.Read(buffer, 530, received, &link.LinkState, 1500), 0);
    EXPECT_EQ(received, 0u);
    EXPECT_EQ(clock.sleeps.load(), 75);  // polls, not measured time
    EXPECT_EQ(fake.Counts().getStatusCalls, 75u);
    EXPECT_EQ(fake.Counts().readCalls, 0u);
    EXPECT_EQ(fake.queued(), 529u);
}

TEST_F(CFTDIRead, StopRequestEndsTheWaitWithinOnePoll) {
    // The stop arrives during the second sleep, and Read returns after it without a third, far
    // short of the 75 that the time-out allows.
    clock.onSleep = [&](int n) {
        if (n == 2) link.LinkState.RequestStop();
    };
    EXPECT_EQ(link.Read(buffer, 530, received, &link.LinkState, 1500), 0);
    EXPECT_EQ(received, 0u);
    EXPECT_EQ(clock.sleeps.load(), 2);
    // Any other state goes on waiting.
    clock.sleeps = 0;
    clock.onSleep = [&](int) { LinkStateForTest::Set(link.LinkState, LinkClosed); };
    EXPECT_EQ(link.Read(buffer, 530, received, &link.LinkState, 100), 0);
    // The full time-out is used, 100 / 20 = 5 sleeps, although the state was set to closed at the
    // first of them.
    EXPECT_EQ(clock.sleeps.load(), 5);
}

// Uses a second link with the default clock, so the sleeps here are real. The ASSERT comes before
// the thread starts because its early return past an unjoined std::thread would end the program.
TEST_F(CFTDIRead, StopRequestIsNoticedInRealTimeWithinOnePoll) {
    CFTDI realLink(host, {FAKE_D2XX_PATH});
    ASSERT_EQ(realLink.OpenByDescription(StationDescription), 0u);
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        realLink.LinkState.RequestStop();
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(realLink.Read(buffer, 530, received, &realLink.LinkState, 10000), 0);
    const auto waited = std::chrono::steady_clock::now() - start;
    // The thread holds a reference to realLink, so it must be joined before the link is destroyed.
    stopper.join();
    EXPECT_LT(waited, std::chrono::milliseconds(2000));  // far below the 10-s time-out
}

}  // namespace
}  // namespace kestal

// How fast the worker notices a stop request, in real time, and what it makes of reports that
// do not follow the rules (the scripted driver library plays the base station).
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>

#include "fake/FakeD2xxControl.h"
#include "link/LinkStateForTest.h"
#include "link/WorkerRig.h"

namespace kestal {
namespace {

using namespace std::chrono_literals;
using test::ScaledClock;
using test::WorkerRig;

struct Fake {
    Fake() {
        void* library = dlopen(FAKE_D2XX_PATH, RTLD_NOW | RTLD_LOCAL);
        reset = reinterpret_cast<FakeD2xxResetFunc>(dlsym(library, "FakeD2xx_Reset"));
        queue = reinterpret_cast<FakeD2xxQueueFunc>(dlsym(library, "FakeD2xx_Queue"));
        counts = reinterpret_cast<FakeD2xxCountsFunc>(dlsym(library, "FakeD2xx_Counts"));
        reset(0);
    }
    FakeD2xxCounts Counts() {
        FakeD2xxCounts c{};
        counts(&c);
        return c;
    }
    FakeD2xxResetFunc reset;
    FakeD2xxQueueFunc queue;
    FakeD2xxCountsFunc counts;
};

std::chrono::milliseconds TimeToStop(WorkerRig& rig) {
    const auto start = std::chrono::steady_clock::now();
    rig.Stop();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
}

TEST(WorkerStop, InStateZeroWithinItsLook) {
    Fake fake;
    WorkerRig rig(FAKE_D2XX_PATH, SystemLinkClock());
    rig.StartWorker();
    std::this_thread::sleep_for(300ms);
    EXPECT_LT(TimeToStop(rig), 1000ms);  // one 200-ms look; generous for slow machines
    EXPECT_EQ(rig.link.LinkState.load(), LinkStopped);
    EXPECT_EQ(fake.Counts().closeCalls, 1u);  // the worker closes the device on its way out
}

TEST(WorkerStop, DuringAReadWithinOnePoll) {
    Fake fake;
    WorkerRig rig(FAKE_D2XX_PATH, SystemLinkClock());
    ASSERT_EQ(rig.link.OpenByDescription(StationDescription), 0u);
    LinkStateForTest::Set(rig.link.LinkState,
                          LinkPolling);  // nothing ever arrives: the lead byte's 1500-ms wait
    rig.StartWorker();
    std::this_thread::sleep_for(200ms);
    EXPECT_LT(TimeToStop(rig), 1000ms);
    EXPECT_EQ(fake.Counts().writeCalls, 0u);  // the failed cycle sent nothing
}

// Report blocks as the scripted station sends them.
std::vector<std::uint8_t> Block(std::uint8_t index, std::uint8_t levelDc) {
    std::vector<std::uint8_t> b(ModuleReportSize, 0);
    b[0] = index;
    b[1] = levelDc;
    return b;
}

class WorkerReports : public ::testing::Test {
  protected:
    // Queues lead byte and blocks before the worker starts on an opened link, then waits for
    // that one cycle to end (the next one fails for want of bytes). A late block arrives once
    // the driver has been polled lateAfterPolls times.
    void RunOneCycle(const std::vector<std::vector<std::uint8_t>>& blocks,
                     const std::vector<std::uint8_t>& late = {}, unsigned lateAfterPolls = 0) {
        std::vector<std::uint8_t> bytes{0xA5};
        for (const auto& b : blocks) bytes.insert(bytes.end(), b.begin(), b.end());
        fake.queue(bytes.data(), static_cast<unsigned>(bytes.size()), 0);
        if (!late.empty()) fake.queue(late.data(), static_cast<unsigned>(late.size()), lateAfterPolls);
        ASSERT_EQ(rig.link.OpenByDescription(StationDescription), 0u);
        LinkStateForTest::Set(rig.link.LinkState, LinkPolling);
        rig.StartWorker();
        while (rig.link.LinkState.load() == LinkPolling) std::this_thread::yield();
        rig.Stop();
    }
    Fake fake;
    ScaledClock clock{1000};
    WorkerRig rig{FAKE_D2XX_PATH, clock};
};

TEST_F(WorkerReports, LastBlockOfAnIndexWinsAndIndexesBeyondTheCountAreNotDecoded) {
    RunOneCycle({Block(0, 10), Block(2, 22), Block(0, 11), Block(5, 55), Block(31, 99), Block(32, 0)});
    EXPECT_EQ(rig.Report(0).levelDc, 11);
    EXPECT_EQ(rig.Report(2).levelDc, 22);
    EXPECT_EQ(rig.Report(1).missedReports, 1);
    EXPECT_EQ(rig.Report(3).missedReports, 1);
    EXPECT_EQ(rig.Report(5).levelDc, 0);
    EXPECT_EQ(rig.Report(31).levelDc, 0);
    EXPECT_EQ(rig.Report(5).missedReports, 0);
    EXPECT_EQ(fake.Counts().written, 13u);  // one poll frame after the cycle
    EXPECT_EQ(rig.Cycles(), 1);
}

TEST_F(WorkerReports, AGarbledFirstByteEndsTheReadingAndTheRestIsPurged) {
    RunOneCycle({Block(1, 7), Block(200, 0), Block(0, 9), Block(32, 0)});
    EXPECT_EQ(rig.Report(1).levelDc, 7);
    EXPECT_EQ(rig.Report(0).missedReports, 1);  // after the false terminator: purged
    EXPECT_EQ(rig.Cycles(), 1);
}

TEST_F(WorkerReports, AShortBlockFailsTheCycleWithNothingSentOrDecoded) {
    auto cut = Block(0, 5);
    cut.resize(300);
    RunOneCycle({Block(1, 7), cut});
    EXPECT_EQ(rig.Report(1).levelDc, 0);
    EXPECT_EQ(rig.Report(1).missedReports, 0);
    EXPECT_EQ(fake.Counts().written, 0u);
    EXPECT_EQ(rig.Cycles(), 0);
    EXPECT_GE(fake.Counts().purgeCalls, 1u);
}

// Answers that are still crossing a slow line when a cycle ends (or when the link opens) are
// drained until the line is quiet, so that the next cycle reads the answer to its own frame.
class AnswersOnTheLine : public WorkerReports {
  protected:
    static std::vector<std::uint8_t> Answer(std::uint8_t level0, std::uint8_t level1) {
        std::vector<std::uint8_t> bytes{0x02};
        for (const auto& b : {Block(0, level0), Block(1, level1), Block(32, 0)})
            bytes.insert(bytes.end(), b.begin(), b.end());
        return bytes;
    }
    void Queue(const std::vector<std::uint8_t>& bytes, unsigned afterPolls) {
        fake.queue(bytes.data(), static_cast<unsigned>(bytes.size()), afterPolls);
    }
    // From the open, through the initial frames, until the cycle after the last answer fails.
    void RunFromTheOpen() {
        rig.settings.moduleCount = 2;
        ASSERT_EQ(rig.link.OpenByDescription(StationDescription), 0u);
        rig.StartWorker();
        while (rig.link.LinkState.load() != LinkClosed) std::this_thread::yield();
        rig.Stop();
    }
};

// The poll of the receive queue at which the answer to the second initial frame arrives.
class TheAnswerToTheSecondInitialFrame : public AnswersOnTheLine,
                                         public ::testing::WithParamInterface<unsigned> {};

TEST_P(TheAnswerToTheSecondInitialFrame, IsDroppedNotReadAsTheNextOne) {
    // Polls of the receive queue: 1 the quiet check before the initial frames; 2 to 5 the first
    // cycle (lead byte, three blocks); 6 to 17 the drain after it (600 ms of checks, the answer
    // to the second frame may begin late); 18 on the next cycle.
    Queue(Answer(10, 11), 2);           // to the first initial frame
    Queue(Answer(66, 66), GetParam());  // to the second
    Queue(Answer(20, 21), 18);          // to the first poll frame
    RunFromTheOpen();
    EXPECT_EQ(rig.Cycles(), 2);
    EXPECT_EQ(rig.Report(0).levelDc, 20);
    EXPECT_EQ(rig.Report(1).levelDc, 21);
    EXPECT_EQ(fake.Counts().written, 4u * 13u);  // two initial frames, two poll frames
}

INSTANTIATE_TEST_SUITE_P(Table, TheAnswerToTheSecondInitialFrame,
                         ::testing::Values(6u,     // right behind the first on the line
                                           14u));  // begun half a second after the first cycle

TEST_F(AnswersOnTheLine, TheRestOfAnAnswerCutShortIsDroppedBeforeTheInitialFrames) {
    // Polls: 1 and 2 the quiet checks before the initial frames, 3 on the first cycle.
    Queue(std::vector<std::uint8_t>(300, 0x07), 0);  // the tail of a block from before the open
    Queue(std::vector<std::uint8_t>(400, 0x07), 1);  // and the next block, still coming
    Queue(Answer(10, 11), 3);
    RunFromTheOpen();
    EXPECT_EQ(rig.Cycles(), 1);
    EXPECT_EQ(rig.Report(0).levelDc, 10);
    EXPECT_EQ(rig.Report(1).levelDc, 11);
    EXPECT_EQ(rig.diagnostics.badBlocks.load(), 0u);
}

// Each block is awaited (N + 1) x 500 ms, polled every 20 ms: with four modules 125 polls, the
// first of them the driver's third (the lead byte and block 0 were there at once).
struct BlockWaitCase {
    unsigned terminatorAfterPolls;
    int goodCycles;
};

void PrintTo(const BlockWaitCase& c, std::ostream* os) {
    *os << "terminator at poll " << c.terminatorAfterPolls;
}

class BlockWait : public WorkerReports, public ::testing::WithParamInterface<BlockWaitCase> {};

TEST_P(BlockWait, LastsOneModuleMoreThanTheCount) {
    ASSERT_EQ(rig.settings.moduleCount, 4);
    RunOneCycle({Block(0, 10)}, Block(32, 0), GetParam().terminatorAfterPolls);
    EXPECT_EQ(rig.Cycles(), GetParam().goodCycles);
    EXPECT_EQ(fake.Counts().written, 13u * GetParam().goodCycles);
}

INSTANTIATE_TEST_SUITE_P(Table, BlockWait,
                         ::testing::Values(BlockWaitCase{3 + 125 - 1, 1},  // on the last poll
                                           BlockWaitCase{3 + 125, 0}));    // one poll too late

}  // namespace
}  // namespace kestal

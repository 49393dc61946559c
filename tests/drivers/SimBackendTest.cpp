// The `sim` backend through the exported functions, as the console uses it.
#include <gtest/gtest.h>

#include "drivers/DriverHelpers.h"

namespace kestal::test {
namespace {

// Drives the simulated station through whole exchanges: a scenario file is written, the link
// pointed at it, a 13-byte frame sent, and the answer awaited and read. An answer is one lead
// byte, a block of 530 bytes for each module and one more block as terminator, so n modules give 1
// + (n + 1) * 530 bytes. The fixture holds the open handle and TearDown closes it unless it is
// null, which is why a test that closes it or expects the open to fail sets it back to null.
constexpr DWORD Block = 530;

class SimBackend : public ::testing::Test {
  protected:
    void Open(const std::string& scenario) {
        UseLink("sim:" + dir.Write("scenario.txt", scenario));
        ASSERT_EQ(OpenStation(handle), static_cast<FT_STATUS>(FT_OK));
    }
    void TearDown() override {
        if (handle) FT_Close(handle);
    }
    // Checks that the whole frame was taken but leaves the status to the caller.
    FT_STATUS Send(std::vector<std::uint8_t> frame) {
        DWORD written = 0;
        const FT_STATUS s = FT_Write(handle, frame.data(), static_cast<DWORD>(frame.size()), &written);
        EXPECT_EQ(written, frame.size());
        return s;
    }
    std::vector<std::uint8_t> Read(DWORD count) {
        std::vector<std::uint8_t> bytes(count);
        DWORD got = 0;
        EXPECT_EQ(FT_Read(handle, bytes.data(), count, &got), static_cast<FT_STATUS>(FT_OK));
        // Cut to what arrived, so the size of the result is the received count.
        bytes.resize(got);
        return bytes;
    }
    TempDir dir;
    FT_HANDLE handle = nullptr;
};

TEST_F(SimBackend, FrameInLeadReportsAndTerminatorOut) {
    Open("modules 2\ncycle-ms 20\n");
    DWORD rx = 99, tx = 99, ev = 99;
    ASSERT_EQ(FT_GetStatus(handle, &rx, &tx, &ev), static_cast<FT_STATUS>(FT_OK));
    EXPECT_EQ(rx, 0u);
    ASSERT_EQ(Send(InitialFrame(2)), static_cast<FT_STATUS>(FT_OK));
    // For two modules this is 1 + 3 * 530 = 1591 bytes.
    const DWORD answer = 1 + 3 * Block;
    ASSERT_EQ(WaitForQueue(handle, answer), answer);
    EXPECT_EQ(Read(1).size(), 1u);
    EXPECT_EQ(Read(Block).at(0), 0);
    EXPECT_EQ(Read(Block).at(0), 1);
    // The reports above start with their module's index, 0 and 1; a first byte of 32 or more marks
    // the terminator.
    EXPECT_GE(Read(Block).at(0), 32) << "the terminator";
    ASSERT_EQ(FT_GetStatus(handle, &rx, &tx, &ev), static_cast<FT_STATUS>(FT_OK));
    EXPECT_EQ(rx, 0u);
}

TEST_F(SimBackend, AnswerArrivesOnlyAfterTheDelay) {
    Open("modules 1\ncycle-ms 200\n");
    // Taken before the send, so that the span covers the whole delay.
    const auto sent = std::chrono::steady_clock::now();
    Send(InitialFrame(1));
    ASSERT_EQ(WaitForQueue(handle, 1), 1 + 2 * Block) << "the whole answer at once";
    // The station keeps whole milliseconds: up to one less than the delay may pass.
    EXPECT_GE(std::chrono::steady_clock::now() - sent, std::chrono::milliseconds(199));
}

TEST_F(SimBackend, PurgeEmptiesTheReceiveQueue) {
    Open("modules 1\ncycle-ms 20\n");
    Send(InitialFrame(1));
    // Waits for the full 1061 bytes, so nothing of the answer is still on its way when the queue
    // is purged.
    ASSERT_GT(WaitForQueue(handle, 1 + 2 * Block), 0u);
    ASSERT_EQ(FT_Purge(handle, FT_PURGE_RX | FT_PURGE_TX), static_cast<FT_STATUS>(FT_OK));
    DWORD rx = 1, tx = 1, ev = 1;
    FT_GetStatus(handle, &rx, &tx, &ev);
    EXPECT_EQ(rx, 0u);
}

TEST_F(SimBackend, ReadOfMoreThanArrivesReturnsWhatCameWithoutHanging) {
    Open("modules 1\ncycle-ms 20\n");
    Send(InitialFrame(1));
    WaitForQueue(handle, 1 + 2 * Block);
    // Asks for 1590 bytes when 1061 are there; FT_Read must return with those.
    EXPECT_EQ(Read(3 * Block).size(), 1 + 2 * Block);
}

TEST_F(SimBackend, OtherDescriptionOrSecondOpenIsRefused) {
    Open("modules 1\ncycle-ms 20\n");
    char other[] = "FT232R USB UART";
    FT_HANDLE h = nullptr;
    EXPECT_EQ(FT_OpenEx(other, FT_OPEN_BY_DESCRIPTION, &h), static_cast<FT_STATUS>(FT_DEVICE_NOT_FOUND));
    EXPECT_NE(OpenStation(h), static_cast<FT_STATUS>(FT_OK)) << "the station is in use";
}

TEST_F(SimBackend, BrokenScenarioFindsNoDevice) {
    // An unknown action makes the whole scenario unusable, and the open reports it just like a
    // missing file.
    UseLink("sim:" + dir.Write("bad.txt", "modules 2\nat 1 explode\n"));
    EXPECT_EQ(OpenStation(handle), static_cast<FT_STATUS>(FT_DEVICE_NOT_FOUND));
    handle = nullptr;
    UseLink("sim:" + dir.path() + "/missing.txt");
    EXPECT_EQ(OpenStation(handle), static_cast<FT_STATUS>(FT_DEVICE_NOT_FOUND));
    handle = nullptr;
}

TEST_F(SimBackend, DemoWithoutAFileAnswersFourModules) {
    UseLink("sim");
    ASSERT_EQ(OpenStation(handle), static_cast<FT_STATUS>(FT_OK));
    Send(InitialFrame(4));
    EXPECT_EQ(WaitForQueue(handle, 1 + 5 * Block), 1 + 5 * Block);
}

TEST_F(SimBackend, DisconnectGivesIoErrorThenTheDeviceComesBack) {
    Open("modules 1\ncycle-ms 20\nat 0.05 fault disconnect 0.3\n");
    Send(InitialFrame(1));  // starts the scenario's clock
    FT_STATUS status = FT_OK;
    // No answer here comes near 2^30 bytes, so the wait ends through the status or the time limit,
    // not the count.
    WaitForQueue(handle, 1u << 30, std::chrono::seconds(2), &status);
    EXPECT_EQ(status, static_cast<FT_STATUS>(FT_IO_ERROR));
    DWORD n = 0;
    std::uint8_t byte = 0;
    EXPECT_EQ(FT_Read(handle, &byte, 1, &n), static_cast<FT_STATUS>(FT_IO_ERROR)) << "every later call";
    EXPECT_EQ(FT_Close(handle), static_cast<FT_STATUS>(FT_OK));
    handle = nullptr;
    // Must run within the 0.3 s that the device stays away.
    EXPECT_EQ(OpenStation(handle), static_cast<FT_STATUS>(FT_DEVICE_NOT_FOUND)) << "unplugged";
    handle = nullptr;
    ASSERT_TRUE(Eventually([&] { return OpenStation(handle) == FT_OK; }));
    Send(InitialFrame(1));
    EXPECT_EQ(WaitForQueue(handle, 1 + 2 * Block), 1 + 2 * Block);
}

}  // namespace
}  // namespace kestal::test

// The `tty` backend over a pty pair made by the test: the test holds the master, the driver the slave.
#include <gtest/gtest.h>
#include <termios.h>

#include "drivers/DriverHelpers.h"

namespace kestal::test {
namespace {

// Holds both ends of the pty: the master as a plain descriptor and the station handle opened on
// the slave. A master of -1 or a null handle means already closed, so a test that closes one
// itself must reset the field or TearDown closes it again.
class TtyBackend : public ::testing::Test {
  protected:
    void SetUp() override {
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master, 0);
        ASSERT_EQ(::grantpt(master), 0);
        // The slave can be opened only after grantpt and unlockpt, so both come before
        // OpenStation.
        ASSERT_EQ(::unlockpt(master), 0);
        slavePath = ::ptsname(master);
        UseLink("tty:" + slavePath);
        ASSERT_EQ(OpenStation(handle), static_cast<FT_STATUS>(FT_OK));
    }
    void TearDown() override {
        if (handle) FT_Close(handle);
        if (master >= 0) ::close(master);
    }
    void FromStation(const std::vector<std::uint8_t>& bytes) {
        ASSERT_EQ(::write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    int master = -1;
    std::string slavePath;
    FT_HANDLE handle = nullptr;
};

TEST_F(TtyBackend, QueueCountAndReadOfRawBytes) {
    // Bytes a cooked tty would change: CR, NL, ^C, ^D, DEL, XOFF.
    const std::vector<std::uint8_t> bytes = {0x0D, 0x0A, 0x03, 0x04, 0x7F, 0x13, 0x00, 0xFF};
    FromStation(bytes);
    // Waiting for the full count first means that the single read below finds all eight bytes
    // queued.
    ASSERT_EQ(WaitForQueue(handle, bytes.size()), bytes.size());
    std::vector<std::uint8_t> got(bytes.size());
    DWORD n = 0;
    ASSERT_EQ(FT_Read(handle, got.data(), static_cast<DWORD>(got.size()), &n), static_cast<FT_STATUS>(FT_OK));
    EXPECT_EQ(n, bytes.size());
    EXPECT_EQ(got, bytes);
}

TEST_F(TtyBackend, WriteReachesTheOtherSideUnchanged) {
    // Thirteen bytes with a CR and an NL among them: a tty that turned NL into CR NL on output
    // would deliver fourteen and fail the comparison.
    std::vector<std::uint8_t> frame = {0x02, 0x0D, 0x0A, 0x03, 0, 0, 0x24, 0, 0, 0, 0, 0, 0x40};
    DWORD written = 0;
    ASSERT_EQ(FT_Write(handle, frame.data(), 13, &written), static_cast<FT_STATUS>(FT_OK));
    EXPECT_EQ(written, 13u);
    std::vector<std::uint8_t> got;
    ASSERT_TRUE(Eventually([&] {
        std::uint8_t chunk[64];
        pollfd p{master, POLLIN, 0};
        // The zero time-out keeps read from blocking when nothing has come, so Eventually can go
        // on retrying while got grows from call to call.
        if (::poll(&p, 1, 0) > 0) {
            const ssize_t n = ::read(master, chunk, sizeof chunk);
            if (n > 0) got.insert(got.end(), chunk, chunk + n);
        }
        return got.size() >= frame.size();
    }));
    EXPECT_EQ(got, frame);
}

TEST_F(TtyBackend, PurgeDropsWhatWaitsOnTheSlaveSide) {
    FromStation(std::vector<std::uint8_t>(600, 0x55));
    ASSERT_EQ(WaitForQueue(handle, 600), 600u);
    ASSERT_EQ(FT_Purge(handle, FT_PURGE_RX | FT_PURGE_TX), static_cast<FT_STATUS>(FT_OK));
    // These start at 1 so that a zero in rx can only have been written by the call.
    DWORD rx = 1, tx = 1, ev = 1;
    ASSERT_EQ(FT_GetStatus(handle, &rx, &tx, &ev), static_cast<FT_STATUS>(FT_OK));
    EXPECT_EQ(rx, 0u);
}

TEST_F(TtyBackend, ReadOfMoreThanArrivesReturnsShortWithoutHanging) {
    FromStation({1, 2, 3});
    WaitForQueue(handle, 3);
    std::uint8_t got[10];
    DWORD n = 0;
    EXPECT_EQ(FT_Read(handle, got, 10, &n), static_cast<FT_STATUS>(FT_OK));
    // Ten bytes were asked for and three sent: the read must end with FT_OK and the short count.
    EXPECT_EQ(n, 3u);
}

TEST_F(TtyBackend, HangUpIsAnIoError) {
    ::close(master);
    // Without this TearDown would close the same descriptor number again, which may belong to
    // another file by then.
    master = -1;
    DWORD rx = 0, tx = 0, ev = 0;
    EXPECT_EQ(FT_GetStatus(handle, &rx, &tx, &ev), static_cast<FT_STATUS>(FT_IO_ERROR));
    std::uint8_t b = 0;
    DWORD n = 0;
    EXPECT_EQ(FT_Read(handle, &b, 1, &n), static_cast<FT_STATUS>(FT_IO_ERROR));
    EXPECT_EQ(FT_Write(handle, &b, 1, &n), static_cast<FT_STATUS>(FT_IO_ERROR));
    EXPECT_EQ(FT_Purge(handle, FT_PURGE_RX), static_cast<FT_STATUS>(FT_IO_ERROR));
    EXPECT_EQ(FT_Close(handle), static_cast<FT_STATUS>(FT_OK));
    // Closing works even after the hang-up, and the null handle stops TearDown from closing it
    // twice.
    handle = nullptr;
}

TEST_F(TtyBackend, SecondOpenFindsTheDeviceInUse) {
    // The fixture's own handle keeps the device open while this second open is tried.
    FT_HANDLE second = nullptr;
    EXPECT_EQ(OpenStation(second), static_cast<FT_STATUS>(FT_DEVICE_NOT_OPENED));
}

TEST(TtyBackendPaths, MissingOrNonTerminalPathFindsNoDevice) {
    // The first path does not exist; the second exists but is no terminal. Both must give the same
    // status.
    for (const char* link : {"tty:/nonexistent/ttyUSB9", "tty:/dev/null"}) {
        UseLink(link);
        FT_HANDLE h = nullptr;
        EXPECT_EQ(OpenStation(h), static_cast<FT_STATUS>(FT_DEVICE_NOT_FOUND)) << link;
    }
}

}  // namespace
}  // namespace kestal::test

// The exported functions' own checks, before any backend is involved.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "drivers/DriverHelpers.h"
#include "kestal/chips.h"

namespace kestal::test {
namespace {

// Pins how the exported functions answer bad links, handles and arguments, and which error wins
// when two apply. The first tests need no device. The later ones open the simulated station,
// because the buffer checks of FT_Write and FT_Read and the fate of a closed handle can only be
// seen with a handle that was really given out. Tests that open a station set their own link
// first, as the variable outlives the test before.
TEST(D2xxExports, UnknownOrMalformedLinkFindsNoDevice) {
    // Here "unix" lacks a path, "usb:extra" has an argument that names no chip, and "SIM" shows
    // that backend names are case-sensitive.
    for (const char* link : {"serial", "unix", "usb:extra", "SIM"}) {
        UseLink(link);
        FT_HANDLE h = nullptr;
        EXPECT_EQ(OpenStation(h), static_cast<FT_STATUS>(FT_DEVICE_NOT_FOUND)) << link;
        EXPECT_EQ(FT_Open(0, &h), static_cast<FT_STATUS>(FT_DEVICE_NOT_FOUND)) << link;
    }
}

TEST(D2xxExports, ChipListRefusesMissingPlacesAndCountsWithoutAny) {
    KESTAL_CHIP chip{};
    DWORD count = 99;
    EXPECT_EQ(Kestal_ListChips(&chip, 1, nullptr), static_cast<FT_STATUS>(FT_INVALID_PARAMETER));
    EXPECT_EQ(Kestal_ListChips(nullptr, 1, &count), static_cast<FT_STATUS>(FT_INVALID_PARAMETER));
    // The refused call must leave the caller's count alone, hence the odd starting value.
    EXPECT_EQ(count, 99u);
    ASSERT_EQ(Kestal_ListChips(nullptr, 0, &count), static_cast<FT_STATUS>(FT_OK));
    DWORD again = 99;
    ASSERT_EQ(Kestal_ListChips(&chip, 1, &again), static_cast<FT_STATUS>(FT_OK));
    // The count is the number found, not the number stored: with room for one chip it must equal
    // the count given with no room.
    EXPECT_EQ(again, count);
}

TEST(D2xxExports, HandleNeverGivenOutIsRefusedByEveryCall) {
    for (FT_HANDLE bogus : {static_cast<FT_HANDLE>(nullptr), reinterpret_cast<FT_HANDLE>(0x1234567)}) {
        // Starting at 7 shows that FT_Write zeroes the written count even when it refuses the
        // handle.
        DWORD n = 7, rx = 7, tx = 7, ev = 7;
        std::uint8_t buffer[16] = {};
        EXPECT_EQ(FT_Close(bogus), static_cast<FT_STATUS>(FT_INVALID_HANDLE));
        EXPECT_EQ(FT_Write(bogus, buffer, 13, &n), static_cast<FT_STATUS>(FT_INVALID_HANDLE));
        EXPECT_EQ(n, 0u);
        EXPECT_EQ(FT_Read(bogus, buffer, 1, &n), static_cast<FT_STATUS>(FT_INVALID_HANDLE));
        EXPECT_EQ(FT_GetStatus(bogus, &rx, &tx, &ev), static_cast<FT_STATUS>(FT_INVALID_HANDLE));
        EXPECT_EQ(FT_Purge(bogus, FT_PURGE_RX | FT_PURGE_TX), static_cast<FT_STATUS>(FT_INVALID_HANDLE));
        // The null data pointer is not what gets reported: a bad handle takes precedence.
        EXPECT_EQ(FT_EE_Read(bogus, nullptr), static_cast<FT_STATUS>(FT_INVALID_HANDLE));
        EXPECT_EQ(FT_EE_Program(bogus, nullptr), static_cast<FT_STATUS>(FT_INVALID_HANDLE));
    }
}

TEST(D2xxExports, ClosedHandleStaysDeadAfterTheSlotIsReused) {
    TempDir dir;
    UseLink("sim:" + dir.Write("s.txt", "cycle-ms 20\n"));
    FT_HANDLE first = nullptr, second = nullptr;
    ASSERT_EQ(OpenStation(first), static_cast<FT_STATUS>(FT_OK));
    ASSERT_EQ(FT_Close(first), static_cast<FT_STATUS>(FT_OK));
    EXPECT_EQ(FT_Close(first), static_cast<FT_STATUS>(FT_INVALID_HANDLE)) << "closing twice";
    ASSERT_EQ(OpenStation(second), static_cast<FT_STATUS>(FT_OK));
    // If the new handle repeated the old value, a stale copy of the first would reach the second
    // device.
    EXPECT_NE(first, second);
    DWORD rx = 0, tx = 0, ev = 0;
    EXPECT_EQ(FT_GetStatus(first, &rx, &tx, &ev), static_cast<FT_STATUS>(FT_INVALID_HANDLE));
    EXPECT_EQ(FT_GetStatus(second, &rx, &tx, &ev), static_cast<FT_STATUS>(FT_OK));
    EXPECT_EQ(FT_EE_Read(second, nullptr), static_cast<FT_STATUS>(FT_NOT_SUPPORTED));
    EXPECT_EQ(FT_Close(second), static_cast<FT_STATUS>(FT_OK));
}

TEST(D2xxExports, MissingArgumentsAreInvalidParameters) {
    UseLink("sim");
    char description[] = "USB <-> Serial";
    FT_HANDLE h = nullptr;
    EXPECT_EQ(FT_OpenEx(description, FT_OPEN_BY_DESCRIPTION, nullptr),
              static_cast<FT_STATUS>(FT_INVALID_PARAMETER));
    EXPECT_EQ(FT_OpenEx(nullptr, FT_OPEN_BY_DESCRIPTION, &h), static_cast<FT_STATUS>(FT_INVALID_PARAMETER));
    EXPECT_EQ(FT_OpenEx(description, 0x99, &h), static_cast<FT_STATUS>(FT_INVALID_PARAMETER));
    EXPECT_EQ(FT_Open(0, nullptr), static_cast<FT_STATUS>(FT_INVALID_PARAMETER));
    ASSERT_EQ(OpenStation(h), static_cast<FT_STATUS>(FT_OK));
    DWORD n = 0;
    EXPECT_EQ(FT_Write(h, nullptr, 13, &n), static_cast<FT_STATUS>(FT_INVALID_PARAMETER));
    EXPECT_EQ(FT_Read(h, nullptr, 13, &n), static_cast<FT_STATUS>(FT_INVALID_PARAMETER));
    // Unlike the buffers above, the three counters are optional.
    EXPECT_EQ(FT_GetStatus(h, nullptr, nullptr, nullptr), static_cast<FT_STATUS>(FT_OK));
    FT_Close(h);
}

// The console closes from its window thread only once the worker is done, but a late call from the
// worker must still find a refused handle, never a freed device.
TEST(D2xxExports, CloseWhileAnotherThreadPollsIsSafe) {
    TempDir dir;
    UseLink("sim:" + dir.Write("s.txt", "cycle-ms 20\n"));
    FT_HANDLE h = nullptr;
    ASSERT_EQ(OpenStation(h), static_cast<FT_STATUS>(FT_OK));
    std::atomic<bool> refused{false};
    std::thread worker([&] {
        auto frame = InitialFrame(2);
        // The loop ends only once FT_GetStatus reports the handle as refused. The write's own
        // result is ignored, because the close may come before, between or after the two calls.
        while (!refused.load()) {
            DWORD n = 0, rx = 0, tx = 0, ev = 0;
            FT_Write(h, frame.data(), 13, &n);
            if (FT_GetStatus(h, &rx, &tx, &ev) == FT_INVALID_HANDLE) refused.store(true);
        }
    });
    // Gives the worker time to be busy with its calls when the close comes.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(FT_Close(h), static_cast<FT_STATUS>(FT_OK));
    // The variable h must keep its value until here, since the worker reads it by reference.
    worker.join();
    EXPECT_TRUE(refused.load());
}

}  // namespace
}  // namespace kestal::test

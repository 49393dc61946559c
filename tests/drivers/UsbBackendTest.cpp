// The `usb` backend: built and looking for the chip. Without an adapter it says "device not found";
// the exchange with a real base station runs only where one is plugged in.
#include <gtest/gtest.h>

#include "drivers/DriverHelpers.h"

namespace kestal::test {
namespace {

TEST(UsbBackend, DefaultLinkIsUsbAndWithoutAnAdapterFindsNoDevice) {
    ::unsetenv("KESTAL_LINK");
    FT_HANDLE h = nullptr;
    const FT_STATUS status = OpenStation(h);
    if (status == FT_OK) {
        FT_Close(h);
        GTEST_SKIP() << "an FTDI adapter with the base station's description is plugged in";
    }
    EXPECT_EQ(status, static_cast<FT_STATUS>(FT_DEVICE_NOT_FOUND));
}

TEST(UsbBackend, RealBaseStationAnswersTheInitialFrame) {
    UseLink("usb");
    FT_HANDLE h = nullptr;
    if (OpenStation(h) != FT_OK) GTEST_SKIP() << "no base station on USB here (needs real hardware)";
    FT_Purge(h, FT_PURGE_RX | FT_PURGE_TX);
    auto frame = InitialFrame(1);
    DWORD written = 0;
    EXPECT_EQ(FT_Write(h, frame.data(), 13, &written), static_cast<FT_STATUS>(FT_OK));
    EXPECT_GE(WaitForQueue(h, 1 + 530, std::chrono::seconds(3)), 1u + 530u) << "lead byte and a block";
    FT_Close(h);
}

}  // namespace
}  // namespace kestal::test

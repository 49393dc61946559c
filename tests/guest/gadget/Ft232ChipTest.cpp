// The gadget's FT232R as the host's drivers meet it: the requests they send at open and while they
// run, and the descriptors FunctionFS is given.
#include <gtest/gtest.h>

#include "Ft232Chip.h"
#include "FunctionFs.h"

namespace kestal::guest {
namespace {

constexpr std::uint8_t VendorOut = 0x40, VendorIn = 0xC0;

TEST(Ft232Chip, DecodesTheDivisorsTheDriversSendForCommonRates) {
    struct Case {
        std::uint16_t value, index;
        std::uint32_t baud;
    };
    const Case cases[] = {
        {0x4138, 0, 9600},                          // 312.5
        {0x0271, 0, 4800},                          // 625
        {0x001A, 0, 115385},                        // 26: 115200 is as near as the chip gets
        {0xC01A, 0, 114833},                        // 26.125
        {0x0000, 0, 3000000},                       // the special divisors
        {0x0001, 0, 2000000}, {0x0003, 1, 888889},  // bit 16 of the divisor is in wIndex: 3.375
    };
    for (const auto& c : cases) EXPECT_EQ(BaudFromDivisor(c.value, c.index), c.baud) << std::hex << c.value;
}

TEST(Ft232Chip, AnswersTheRequestsOfAnOpenAndKeepsTheirSettings) {
    Ft232Chip chip;
    EXPECT_EQ(chip.Latency().count(), 16);
    EXPECT_TRUE(chip.Handle({VendorOut, 0x00, 0, 1, 0}));       // reset
    EXPECT_TRUE(chip.TakeReceivePurge());                       // a reset empties the receive buffer
    EXPECT_FALSE(chip.TakeReceivePurge());                      // once
    EXPECT_TRUE(chip.Handle({VendorOut, 0x03, 0x0271, 0, 0}));  // 4800 baud
    EXPECT_EQ(chip.Baud(), 4800u);
    EXPECT_TRUE(chip.Handle({VendorOut, 0x04, 0x0008, 1, 0}));  // 8N1
    EXPECT_TRUE(chip.Handle({VendorOut, 0x09, 2, 1, 0}));       // latency 2 ms
    EXPECT_EQ(chip.Latency().count(), 2);
    const auto latency = chip.Handle({VendorIn, 0x0A, 0, 1, 1});
    ASSERT_TRUE(latency);
    EXPECT_EQ(*latency, std::vector<std::uint8_t>{2});
    const auto modem = chip.Handle({VendorIn, 0x05, 0, 1, 2});
    ASSERT_TRUE(modem);
    ASSERT_EQ(modem->size(), 2u);
    EXPECT_EQ((*modem)[0] & 0x01, 0x01);  // the FT232R's reserved bit reads as 1
    EXPECT_EQ((*modem)[1], 0x60);         // transmitter empty
    const auto status = chip.Status();
    EXPECT_EQ((*modem)[0], status[0]);
    // A shorter data stage gets the first bytes only.
    EXPECT_EQ(chip.Handle({VendorIn, 0x05, 0, 1, 1})->size(), 1u);
}

TEST(Ft232Chip, PurgesNameTheHostsBuffers) {
    struct Case {
        std::uint16_t value;
        bool receivePurged;
    };
    for (const Case c : {Case{1, true}, Case{2, false}}) {
        Ft232Chip chip;
        EXPECT_TRUE(chip.Handle({VendorOut, 0x00, c.value, 1, 0}));
        EXPECT_EQ(chip.TakeReceivePurge(), c.receivePurged) << c.value;
    }
}

TEST(Ft232Chip, StallsWhatAnFt232RDoesNotKnow) {
    Ft232Chip chip;
    EXPECT_FALSE(chip.Handle({VendorOut, 0x09, 0, 1, 0}));  // latency 0
    EXPECT_EQ(chip.Latency().count(), 16);
    EXPECT_FALSE(chip.Handle({VendorOut, 0x00, 3, 1, 0}));  // no such purge
    EXPECT_FALSE(chip.Handle({VendorOut, 0x42, 0, 1, 0}));  // no such request
    EXPECT_FALSE(chip.Handle({VendorIn, 0x03, 0, 1, 2}));   // a setting read back as data
    EXPECT_FALSE(chip.Handle({0x21, 0x20, 0, 0, 7}));       // a class request (CDC line coding)
}

TEST(FunctionFs, DescribesOneVendorInterfaceWithTheChipsBulkEndpoints) {
    const auto d = Ft232Descriptors();
    // Header (magic 3, length, flags, count), interface (9) and two endpoints (7 each).
    ASSERT_EQ(d.size(), 16u + 9u + 7u + 7u);
    EXPECT_EQ(d[0], 3);
    EXPECT_EQ(d[4], d.size());
    EXPECT_EQ(d[8], 1 | 64);  // full speed only; vendor requests to the device reach us
    EXPECT_EQ(d[12], 3);
    EXPECT_EQ(d[16 + 4], 2);     // endpoints
    EXPECT_EQ(d[16 + 5], 0xFF);  // vendor class
    const std::size_t in = 16 + 9, out = in + 7;
    EXPECT_EQ(d[in + 2], 0x81);
    EXPECT_EQ(d[out + 2], 0x02);
    for (std::size_t ep : {in, out}) {
        EXPECT_EQ(d[ep + 3], 2);  // bulk
        EXPECT_EQ(d[ep + 4] | (d[ep + 5] << 8), 64);
    }
}

TEST(FunctionFs, DecodesASetupEventAndTheStateChanges) {
    const std::uint8_t setup[FunctionEventBytes] = {0xC0, 0x0A, 0x00, 0x00, 0x01, 0x00,
                                                    0x01, 0x00, 4,    0,    0,    0};
    const FunctionEvent e = DecodeEvent(setup);
    ASSERT_EQ(e.kind, EventKind::Setup);
    EXPECT_TRUE(e.setup.DeviceToHost());
    EXPECT_EQ(e.setup.request, 0x0A);
    EXPECT_EQ(e.setup.index, 1);
    EXPECT_EQ(e.setup.length, 1);
    std::uint8_t other[FunctionEventBytes] = {};
    for (auto [code, kind] : {std::pair{0, EventKind::Bind},
                              {1, EventKind::Unbind},
                              {2, EventKind::Enable},
                              {3, EventKind::Disable},
                              {9, EventKind::Other}}) {
        other[8] = static_cast<std::uint8_t>(code);
        EXPECT_EQ(DecodeEvent(other).kind, kind) << code;
    }
}

}  // namespace
}  // namespace kestal::guest

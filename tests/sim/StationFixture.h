// A simulated base station on a clock the test moves by hand.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "sim/BaseStation.h"
#include "sim/Orders.h"

namespace kestal::test {

using Block = std::vector<std::uint8_t>;

// One answer taken apart: the lead byte, the module blocks and whether an end block closed it.
struct Answer {
    std::vector<std::uint8_t> raw;
    std::vector<Block> blocks;
    bool ended = false;
    std::size_t leftover = 0;  // bytes after the last whole block (a block cut short)

    bool empty() const { return raw.empty(); }
    int lead() const { return raw.empty() ? -1 : raw[0]; }
    std::vector<int> indexes() const {
        std::vector<int> v;
        for (const Block& b : blocks) v.push_back(b[0]);
        return v;
    }
};

inline Answer Split(std::vector<std::uint8_t> raw, std::size_t skip = 0) {
    Answer a;
    a.raw = std::move(raw);
    std::size_t pos = skip + 1;
    while (pos + sim::BlockSize <= a.raw.size() && !a.ended) {
        Block b(a.raw.begin() + pos, a.raw.begin() + pos + sim::BlockSize);
        pos += sim::BlockSize;
        if (b[0] >= 32) {
            a.ended = true;
        } else {
            a.blocks.push_back(std::move(b));
        }
    }
    a.leftover = a.raw.size() > pos ? a.raw.size() - pos : 0;
    return a;
}

inline unsigned Le16(const Block& b, std::size_t at) {
    return b[at] | b[at + 1] << 8;
}

class StationTest : public ::testing::Test {
  protected:
    void Start(const std::string& scenarioText) {
        const auto r = sim::ParseScenario(scenarioText);
        ASSERT_TRUE(r.ok) << r.error;
        station = std::make_unique<sim::BaseStation>(r.scenario);
        cycle = r.scenario.cycleMs;
    }

    void Send(const std::array<std::uint8_t, 13>& order) { station->Receive(order, now); }

    std::vector<std::uint8_t> Take() {
        const auto out = station->Output(now);
        std::vector<std::uint8_t> bytes(out.begin(), out.end());
        station->Consume(out.size());
        return bytes;
    }

    // One order and its answer, the clock moved on by the answer delay.
    Answer Exchange(const std::array<std::uint8_t, 13>& order, std::size_t skip = 0) {
        Send(order);
        now += cycle;
        return Split(Take(), skip);
    }

    Answer Exchange(const OrderFields& fields) { return Exchange(MakeOrder(fields)); }

    std::unique_ptr<sim::BaseStation> station;
    sim::Millis now = 10000;
    int cycle = 0;
};

}  // namespace kestal::test

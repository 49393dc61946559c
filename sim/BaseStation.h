// The simulated base station: takes the console's orders, answers each after the answer delay with a
// lead byte, one block per answering module and an end block, and plays its scenario, faults included.
// Paced by the caller's monotonic clock (every call passes `now`); not thread-safe, callers lock.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "sim/Scenario.h"
#include "sim/SimModule.h"
#include "sim/StationWire.h"

namespace kestal::sim {

// One traced unit: an order received ('>') or a lead byte, block or burst of garbage sent ('<').
using TraceSink = std::function<void(Millis now, char direction, std::span<const std::uint8_t> bytes)>;

constexpr Millis OrderGapMs = 100;       // bytes after a longer silence begin a new order
constexpr Millis ForgetAfterMs = 30000;  // a module silent this long must be found again by a scan
constexpr std::size_t ShortBlockBytes = 200;
constexpr std::size_t OutputLimit = 256 * 1024;  // answers beyond this, unread, are lost

class BaseStation {
  public:
    explicit BaseStation(Scenario scenario, std::uint32_t seed = 1);

    void SetTrace(TraceSink sink) { trace_ = std::move(sink); }

    // Bytes from the console.
    void Receive(std::span<const std::uint8_t> bytes, Millis now);
    // Bytes due to the console by `now`; take them with Consume.
    std::span<const std::uint8_t> Output(Millis now);
    void Consume(std::size_t count);

    // The link went away or was opened afresh: what was in flight is lost.
    void DropLink();

    // A disconnect fault holds the link down; each one that began is counted.
    bool LinkDown(Millis now);
    unsigned Disconnects(Millis now);

    // When something next becomes due (an answer, a scenario event, the end of a fault).
    Millis NextWake(Millis now) const;

    void Advance(Millis now);

    const Scenario& scenario() const { return scenario_; }
    const SimModule& module(int i) const { return modules_[i]; }

  private:
    void ApplyOrder(const Order& order, Millis now);
    void ApplyEvent(const ScenarioEvent& e, Millis when);
    void Answer(const Order& order, Millis now);
    void Emit(std::span<const std::uint8_t> bytes, Millis now);
    void Trace(Millis now, char dir, std::span<const std::uint8_t> bytes);
    bool Started() const { return startedAt_ >= 0; }

    Scenario scenario_;
    Noise noise_;
    TraceSink trace_;
    std::array<SimModule, StationSlots> modules_{};

    // Orders coming in.
    std::array<std::uint8_t, OrderSize> partial_{};
    std::size_t partialCount_ = 0;
    Millis lastByteAt_ = 0;
    bool lastWasRange_ = false;

    // What the orders set.
    std::uint8_t mode_ = 0;  // OrderDetect or OrderAdapt
    std::uint8_t receiverMargin_ = 0;
    SweepRequest sweep_;

    // The answer due next.
    bool answerDue_ = false;
    Millis answerAt_ = 0;
    Order answerFor_;

    // Time and scenario.
    Millis startedAt_ = -1;  // the first order
    Millis advancedTo_ = 0;
    std::size_t nextEvent_ = 0;

    // Faults.
    Millis downUntil_ = -1, stallUntil_ = -1;
    unsigned disconnects_ = 0;
    bool shortNext_ = false, noTermNext_ = false;
    std::size_t garbageNext_ = 0;  // at most OutputLimit: more could never be sent

    std::vector<std::uint8_t> output_;
    std::size_t outputStart_ = 0;
    std::array<std::uint8_t, BlockSize> block_{};
};

}  // namespace kestal::sim

/*
 * Simulates the base station at the far end of the line, on a clock that the caller supplies with
 * each call. Receive collects bytes into orders, ApplyOrder changes the station's state and
 * schedules one answer, Output produces that answer once it is due, and Consume drops what was
 * read. Advance first plays the scenario's events up to the given time, so times should not run
 * backwards. The scenario's clock stands still until the first valid order.
 */
#include "sim/BaseStation.h"

#include <algorithm>
#include <limits>

namespace kestal::sim {

BaseStation::BaseStation(Scenario scenario, std::uint32_t seed)
    : scenario_(std::move(scenario)), noise_(seed) {
    for (int i = 0; i < StationSlots; ++i) {
        SimModule& m = modules_[i];
        m.index = i;
        m.inAir = i < scenario_.modules;
        m.registered = m.inAir;  // found at power-up
        // Counts as lost long ago, while half the minimum leaves room for the subtraction `when -
        // m.lostAt`.
        m.lostAt = std::numeric_limits<Millis>::min() / 2;
    }
    output_.reserve(OutputLimit);
}

void BaseStation::Trace(Millis now, char dir, std::span<const std::uint8_t> bytes) {
    if (trace_) trace_(now, dir, bytes);
}

void BaseStation::Receive(std::span<const std::uint8_t> bytes, Millis now) {
    Advance(now);
    if (LinkDown(now)) return;
    // There is no search for the start of an order, so a pause on the line is what brings the
    // framing back after a cut one.
    if (partialCount_ > 0 && now - lastByteAt_ > OrderGapMs) {
        Trace(now, '>', {partial_.data(), partialCount_});  // an order cut short; dropped
        partialCount_ = 0;
    }
    if (!bytes.empty()) lastByteAt_ = now;
    // Orders may arrive split over several calls, or several in one call; `partial_` carries the
    // rest over.
    for (std::uint8_t byte : bytes) {
        partial_[partialCount_++] = byte;
        if (partialCount_ < OrderSize) continue;
        partialCount_ = 0;
        Trace(now, '>', partial_);
        Order order;
        if (DecodeOrder(partial_.data(), order)) ApplyOrder(order, now);  // a bad checksum is not answered
    }
}

void BaseStation::ApplyOrder(const Order& order, Millis now) {
    // Event times count from this first order. Setting `advancedTo_` as well keeps the time before
    // it from being credited as learning.
    if (!Started()) {
        startedAt_ = now;
        advancedTo_ = now;
    }
    const std::uint8_t bits = order.bits;
    // Scan goes before range, and range before the rest; the other bits of such an order are
    // ignored. With no bits set the order is a plain poll, which changes no settings but is
    // answered.
    if (bits & OrderScan) {
        for (SimModule& m : modules_) m.registered = m.inAir;
    } else if (bits & OrderRange) {
        // A run of range orders carries the whole list of excluded ranges.
        for (SimModule& m : modules_) {
            // Only the first order of a run clears the list: range A, range B, poll, range C
            // leaves just C.
            if (!lastWasRange_) m.rangeCount = 0;
            m.AddRange({order.rangeLow, order.alarmFreq});
        }
    } else if (bits != 0) {
        if (bits & OrderNewAdapt) {
            for (SimModule& m : modules_) m.learnedMs = 0;
            mode_ = OrderAdapt;
        } else if (bits & (OrderDetect | OrderAdapt)) {
            mode_ = bits & (OrderDetect | OrderAdapt);
        }
        if (bits & OrderParams) {
            const SweepRequest asked{order.sweepStart, order.sweepSpan, order.gainX4};
            // A new window starts the sweeps afresh: their tags count from 0 again.
            if (!(asked == sweep_))
                for (SimModule& m : modules_) m.sweepTag = 0;
            sweep_ = asked;
        }
        receiverMargin_ = order.receiverMargin;
    }
    lastWasRange_ = (bits & OrderRange) != 0;

    if (now < stallUntil_) return;  // heard, and not answered
    answerDue_ = true;              // replaces an answer still due: a burst gets one answer
    // A later order also moves the due time: with orders at 0 and 100, the one answer comes at 100
    // plus the cycle.
    answerAt_ = now + scenario_.cycleMs;
    answerFor_ = order;
}

void BaseStation::ApplyEvent(const ScenarioEvent& e, Millis when) {
    // Taken for every kind of event, so `e.module` must be a valid index even where the event
    // concerns the link.
    SimModule& m = modules_[e.module];
    switch (e.kind) {
        case EventKind::RaiseDc:
            m.raiseDc = e.value;
            break;
        case EventKind::RaiseAc:
            m.raiseAc = e.value;
            break;
        case EventKind::SetIdent:
            m.ident = e.ident;
            break;
        case EventKind::SignalOn:
            m.signal = {true, e.mhz, static_cast<std::uint16_t>(MHzToCoarse(e.mhz)), e.width, e.level};
            break;
        case EventKind::SignalOff:
            m.signal.on = false;
            break;
        case EventKind::Lost:
            // A second Lost does not move the time, so the absence is measured from the first.
            if (m.inAir) m.lostAt = when;
            m.inAir = false;
            break;
        case EventKind::Back:
            // Must be judged before `inAir` is set. A module away for too long returns
            // unregistered, and a scan order is what registers it again.
            if (!m.inAir && when - m.lostAt > ForgetAfterMs) m.registered = false;
            m.inAir = true;
            break;
        case EventKind::Battery:
            m.mains = false;
            m.batteryCode = e.value;
            m.batterySince = when;
            break;
        case EventKind::Mains:
            m.mains = true;
            break;
        case EventKind::Disconnect:
            downUntil_ = when + e.length;
            ++disconnects_;
            DropLink();
            break;
        case EventKind::Stall:
            stallUntil_ = when + e.length;
            // An answer already due is dropped, not postponed. Orders heard during the stall still
            // take effect.
            answerDue_ = false;
            break;
        case EventKind::Short:
            // This flag and the ones below wait for an answer to use them up.
            shortNext_ = true;
            break;
        case EventKind::Garbage:
            garbageNext_ = std::min(garbageNext_ + static_cast<std::size_t>(e.value), OutputLimit);
            break;
        case EventKind::NoTerm:
            noTermNext_ = true;
            break;
    }
}

// Credits learning time piece by piece between events, so each module learns only while in the
// air. From 1000 to 2000 with a Lost at 1500, that module gets 500 ms and the others 1000. Events
// must be sorted by time.
void BaseStation::Advance(Millis now) {
    if (!Started() || now < advancedTo_) return;
    const auto& events = scenario_.events;
    // Learning time and events in their order, each at its own time.
    while (true) {
        // With no event left, `now + 1` lies past the end, so the loop credits the last piece and
        // stops.
        const Millis next = nextEvent_ < events.size() ? startedAt_ + events[nextEvent_].at : now + 1;
        const Millis until = std::min(next, now);
        if (mode_ == OrderAdapt) {
            for (SimModule& m : modules_) {
                if (m.inAir) m.learnedMs += until - advancedTo_;
            }
        }
        advancedTo_ = until;
        if (next > now) break;
        ApplyEvent(events[nextEvent_++], next);
    }
}

void BaseStation::Emit(std::span<const std::uint8_t> bytes, Millis now) {
    output_.insert(output_.end(), bytes.begin(), bytes.end());
    Trace(now, '<', bytes);
}

void BaseStation::Answer(const Order& order, Millis now) {
    const int count = std::min(order.moduleCount, StationSlots);
    // One block for each module, one for the end block, and one to spare that covers the lead
    // byte.
    const std::size_t answerBytes = static_cast<std::size_t>(count + 2) * BlockSize;
    // Garbage that would leave no room for the answer is cut, or the station would never answer.
    garbageNext_ = std::min(garbageNext_, OutputLimit - answerBytes);
    // The reader has fallen behind: this answer is skipped whole, while pending garbage stays for
    // a later one.
    if (output_.size() - outputStart_ + answerBytes + garbageNext_ > OutputLimit) return;

    if (garbageNext_ > 0) {
        std::vector<std::uint8_t> garbage(garbageNext_);
        for (auto& byte : garbage) byte = static_cast<std::uint8_t>(noise_.Next());
        garbageNext_ = 0;
        Emit(garbage, now);
    }
    int answering = 0;
    for (int i = 0; i < count; ++i) answering += modules_[i].Answers() ? 1 : 0;
    const std::uint8_t lead = static_cast<std::uint8_t>(answering);  // the lead byte: how many blocks follow
    Emit({&lead, 1}, now);

    BlockContext ctx;
    ctx.now = now;
    ctx.detecting = mode_ == OrderDetect;
    ctx.receiverMargin = receiverMargin_;
    ctx.sweep = sweep_;
    ctx.correction = (order.bits & OrderCorrection) != 0;
    // A range order uses `alarmFreq` for the end of its range, so there it names no alarm.
    if ((order.bits & OrderRange) == 0) {
        ctx.namedModule = order.alarmModule;
        ctx.namedFreq = order.alarmFreq;
    }
    ctx.adaptMs = scenario_.adaptS * 1000;
    for (int i = 0; i < count; ++i) {
        if (!modules_[i].Answers()) continue;
        modules_[i].WriteBlock(block_.data(), ctx, noise_);
        if (shortNext_) {
            shortNext_ = false;
            Emit({block_.data(), ShortBlockBytes}, now);
            return;  // the rest of this answer is lost
        }
        Emit(block_, now);
    }
    if (noTermNext_) {
        noTermNext_ = false;
        return;
    }
    // The buffer still holds the last module's block.
    block_.fill(0);
    block_[at::Index] = EndBlockIndex;
    // Reached with the flag set only when no module answered; otherwise the first module's block
    // was the one cut.
    if (shortNext_) {
        shortNext_ = false;
        Emit({block_.data(), ShortBlockBytes}, now);
        return;
    }
    Emit(block_, now);
}

// The answer is made when someone looks, so its contents and trace time are those of this call,
// not of `answerAt_`. The span points into `output_`: use it before calling the station again.
std::span<const std::uint8_t> BaseStation::Output(Millis now) {
    Advance(now);
    if (answerDue_ && now >= answerAt_ && !LinkDown(now)) {
        answerDue_ = false;
        if (now >= stallUntil_) Answer(answerFor_, now);
    }
    return {output_.data() + outputStart_, output_.size() - outputStart_};
}

// Moves a start mark instead of shifting bytes, and frees the space once all is read. A count
// beyond the end is cut to it.
void BaseStation::Consume(std::size_t count) {
    outputStart_ = std::min(output_.size(), outputStart_ + count);
    if (outputStart_ == output_.size()) {
        output_.clear();
        outputStart_ = 0;
    }
}

// Clears only what was on the line; modules, mode and learning time survive a disconnect.
void BaseStation::DropLink() {
    partialCount_ = 0;
    answerDue_ = false;
    output_.clear();
    outputStart_ = 0;
}

bool BaseStation::LinkDown(Millis now) {
    Advance(now);
    return Started() && now < downUntil_;
}

// A running count, so that a caller also notices a disconnect that began and ended between two
// calls.
unsigned BaseStation::Disconnects(Millis now) {
    Advance(now);
    return disconnects_;
}

// Plays no events itself. Times already past give `now`: an answer due at 700, asked about at 900,
// gives 900. The largest Millis means nothing is pending.
Millis BaseStation::NextWake(Millis now) const {
    Millis wake = std::numeric_limits<Millis>::max();
    if (answerDue_) wake = std::min(wake, answerAt_);
    if (Started() && nextEvent_ < scenario_.events.size())
        wake = std::min(wake, startedAt_ + scenario_.events[nextEvent_].at);
    if (downUntil_ > now) wake = std::min(wake, downUntil_);
    if (stallUntil_ > now) wake = std::min(wake, stallUntil_);
    return std::max(wake, now);
}

}  // namespace kestal::sim

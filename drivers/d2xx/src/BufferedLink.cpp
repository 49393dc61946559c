/*
 * Builds the timed, queue-counting link calls out of a backend's Fill, Wait, Send and
 * DropTransmit. Reading, counting and purging first go through Refill, which moves waiting bytes
 * into the shared queue. Writing bypasses that queue and repeats Send until all is sent or the
 * time is up. All of them share one failure flag, which is not reset once set.
 */
#include "src/BufferedLink.h"

#include <thread>

namespace kestal::d2xx {

namespace {

using Clock = std::chrono::steady_clock;

std::chrono::milliseconds Left(Clock::time_point deadline) {
    // The cast cuts towards zero, so with 0.6 ms left this gives 0 and the callers stop.
    return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
}

}  // namespace

bool BufferedLink::Refill() {
    if (!failed_ && !Fill(received_)) failed_ = true;
    return !failed_;
}

FT_STATUS BufferedLink::Write(const std::uint8_t* data, DWORD count, DWORD& written) {
    written = 0;
    if (failed_) return FT_IO_ERROR;
    const auto deadline = Clock::now() + WriteLimit;
    while (written < count) {
        std::size_t sent = 0;
        if (!Send(data + written, count - written, sent)) {
            failed_ = true;
            return FT_IO_ERROR;
        }
        written += static_cast<DWORD>(sent);
        // Checked after Send, so even a late call makes one attempt; running out of time is still
        // FT_OK, with `written` telling how much went.
        if (written == count || Left(deadline).count() <= 0) break;
        if (sent == 0) std::this_thread::sleep_for(WaitStep);
    }
    return FT_OK;
}

FT_STATUS BufferedLink::Read(std::uint8_t* data, DWORD count, DWORD& received) {
    received = 0;
    const auto deadline = Clock::now() + ReadLimit;
    while (true) {
        // Refilling comes before the time check, so bytes that arrived during the last Wait are
        // still delivered.
        if (!Refill()) return FT_IO_ERROR;
        received += static_cast<DWORD>(received_.Pop(data + received, count - received));
        if (received == count) return FT_OK;
        const auto left = Left(deadline);
        if (left.count() <= 0) return FT_OK;
        // The wait is cut to the time left, so the last round does not overrun the deadline by a
        // full step.
        Wait(std::min(left, WaitStep));
    }
}

FT_STATUS BufferedLink::QueueStatus(DWORD& rxCount, DWORD& txCount) {
    txCount = 0;
    rxCount = 0;
    if (!Refill()) return FT_IO_ERROR;
    rxCount = static_cast<DWORD>(received_.size());
    return FT_OK;
}

FT_STATUS BufferedLink::Purge(bool rx, bool tx) {
    if (!Refill()) return FT_IO_ERROR;  // what has arrived by now goes too
    if (rx) received_.clear();
    if (tx && !DropTransmit()) {
        failed_ = true;
        return FT_IO_ERROR;
    }
    return FT_OK;
}

}  // namespace kestal::d2xx

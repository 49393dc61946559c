// A scripted D2XX library for the link tests: one device, a receive queue filled by the test.
// Built once complete and once without FT_GetStatus and the chip list.
#include <algorithm>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

#include "fake/FakeD2xxControl.h"
#include "kestal/chips.h"
#include "kestal/d2xx.h"

namespace {

// Plays the driver behind the link without hardware: a test queues station bytes, the link opens,
// polls, reads and writes, and the test then reads back the counters. Queued bytes wait in a
// pending list until FT_GetStatus has been called often enough, then move to the receive queue,
// where FT_Read takes them and FT_Purge drops them. So the poll count is the clock of a script,
// not real time. Both sides share one Device, and each function that touches it holds its lock.
struct Pending {
    std::vector<std::uint8_t> bytes;
    // Compared with the polls since the last reset, not since the bytes were queued.
    unsigned afterPolls;
};

// The lock covers all the fields, because the worker thread calls the driver while the test thread
// queues bytes or reads the counts.
struct Device {
    std::mutex lock;
    unsigned openStatus = FT_OK;
    std::deque<std::uint8_t> rx;
    std::vector<Pending> pending;
    FakeD2xxCounts counts{};
    int token = 0;  // the handle handed out is its address
};

Device& Dev() {
    static Device device;
    return device;
}

// The caller must hold the lock. Entries that are due join in the order they were queued; one that
// is not due does not hold back those behind it.
void ReleaseDue(Device& d) {
    for (auto it = d.pending.begin(); it != d.pending.end();) {
        if (d.counts.getStatusCalls >= it->afterPolls) {
            d.rx.insert(d.rx.end(), it->bytes.begin(), it->bytes.end());
            it = d.pending.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace

extern "C" {

// Clearing the counts also sets the poll count back to 0, so a script has to be queued after the
// reset.
__attribute__((visibility("default"))) void FakeD2xx_Reset(unsigned openStatus) {
    Device& d = Dev();
    std::lock_guard g(d.lock);
    d.openStatus = openStatus;
    d.rx.clear();
    d.pending.clear();
    d.counts = {};
}

__attribute__((visibility("default"))) void FakeD2xx_Queue(const std::uint8_t* bytes, unsigned count,
                                                           unsigned afterPolls) {
    Device& d = Dev();
    std::lock_guard g(d.lock);
    d.pending.push_back({std::vector<std::uint8_t>(bytes, bytes + count), afterPolls});
    // Bytes with afterPolls 0 are due at once, so they can be read before the first poll.
    ReleaseDue(d);
}

__attribute__((visibility("default"))) void FakeD2xx_Counts(FakeD2xxCounts* counts) {
    Device& d = Dev();
    std::lock_guard g(d.lock);
    *counts = d.counts;
}

__attribute__((visibility("default"))) unsigned FakeD2xx_Queued() {
    Device& d = Dev();
    std::lock_guard g(d.lock);
    return static_cast<unsigned>(d.rx.size());
}

FT_STATUS FT_Open(int, FT_HANDLE*) {
    return FT_DEVICE_NOT_FOUND;
}

FT_STATUS FT_OpenEx(PVOID arg, DWORD flags, FT_HANDLE* handle) {
    Device& d = Dev();
    std::lock_guard g(d.lock);
    ++d.counts.openExCalls;
    d.counts.lastOpenFlags = flags;
    // The last byte stays zero from the reset, so an argument of 64 characters or more is cut but
    // still ends.
    std::strncpy(d.counts.lastOpenArgument, static_cast<const char*>(arg),
                 sizeof d.counts.lastOpenArgument - 1);
    if (d.openStatus == FT_OK) *handle = &d.token;
    return d.openStatus;
}

FT_STATUS FT_Close(FT_HANDLE) {
    Device& d = Dev();
    std::lock_guard g(d.lock);
    ++d.counts.closeCalls;
    return FT_OK;
}

FT_STATUS FT_Write(FT_HANDLE handle, LPVOID, DWORD count, LPDWORD written) {
    Device& d = Dev();
    std::lock_guard g(d.lock);
    // Counted before the handle check: a refused write raises writeCalls but not written.
    ++d.counts.writeCalls;
    if (handle != &d.token) return FT_INVALID_HANDLE;
    d.counts.written += count;
    *written = count;
    return FT_OK;
}

FT_STATUS FT_Read(FT_HANDLE handle, LPVOID buffer, DWORD count, LPDWORD returned) {
    Device& d = Dev();
    std::lock_guard g(d.lock);
    ++d.counts.readCalls;
    *returned = 0;
    if (handle != &d.token) return FT_INVALID_HANDLE;
    // Hands out what is there and does not wait: asked for 512 with 300 queued, it returns 300 and
    // FT_OK.
    const DWORD n = std::min<DWORD>(count, static_cast<DWORD>(d.rx.size()));
    std::copy_n(d.rx.begin(), n, static_cast<std::uint8_t*>(buffer));
    d.rx.erase(d.rx.begin(), d.rx.begin() + n);
    *returned = n;
    return FT_OK;
}

#ifndef FAKE_D2XX_WITHOUT_GET_STATUS
FT_STATUS FT_GetStatus(FT_HANDLE handle, DWORD* rx, DWORD* tx, DWORD* events) {
    Device& d = Dev();
    std::lock_guard g(d.lock);
    // Counted before the release, so bytes with afterPolls 3 are already part of the count that
    // the third poll returns.
    ++d.counts.getStatusCalls;
    if (handle != &d.token) return FT_INVALID_HANDLE;
    ReleaseDue(d);
    *rx = static_cast<DWORD>(d.rx.size());
    *tx = 0;
    *events = 0;
    return FT_OK;
}
#endif

FT_STATUS FT_EE_Read(FT_HANDLE, PFT_PROGRAM_DATA) {
    return FT_NOT_SUPPORTED;
}
FT_STATUS FT_EE_Program(FT_HANDLE, PFT_PROGRAM_DATA) {
    return FT_NOT_SUPPORTED;
}

FT_STATUS FT_Purge(FT_HANDLE handle, ULONG mask) {
    Device& d = Dev();
    std::lock_guard g(d.lock);
    ++d.counts.purgeCalls;
    d.counts.lastPurgeMask = mask;
    if (handle != &d.token) return FT_INVALID_HANDLE;
    // Pending bytes survive a purge, as bytes that have not yet arrived would.
    if (mask & FT_PURGE_RX) d.rx.clear();
    return FT_OK;
}

#ifndef FAKE_D2XX_WITHOUT_GET_STATUS
// Two chips: the station's adapter held by ftdi_sio, and a programmer no kernel driver holds.
FT_STATUS Kestal_ListChips(KESTAL_CHIP* chips, DWORD capacity, DWORD* count) {
    static const KESTAL_CHIP known[] = {
        {"USB <-> Serial", "FT4XK2QA", "1-1.2", "/dev/ttyUSB0"},
        {"Dual RS232-HS", "", "3-4", ""},
    };
    *count = 2;
    // The count stays 2 even if the capacity is smaller; then just the first entries are copied.
    std::copy(known, known + std::min<DWORD>(capacity, 2), chips);
    return FT_OK;
}
#endif
}

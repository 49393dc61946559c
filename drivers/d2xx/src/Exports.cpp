// The D2XX C functions: each checks its handle and arguments and passes the call to the device's link.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#pragma GCC visibility push(default)
#include "kestal/chips.h"
#include "kestal/d2xx.h"
#pragma GCC visibility pop

#include "backends/tty/SysfsLookup.h"
#include "src/Backends.h"
#include "src/FtdiChip.h"
#include "src/HandleTable.h"
#include "src/TracedLink.h"

using namespace kestal::d2xx;

namespace {

constexpr std::size_t LongestDeviceString = 64;  // descriptions and serial numbers are short

// Common end of FT_Open and FT_OpenEx. The environment is read at each open, so a changed
// KESTAL_LINK applies to the next device opened. On failure *pHandle is left as it was.
FT_STATUS OpenBy(const DeviceQuery& query, FT_HANDLE* pHandle) {
    const LinkChoice choice = ChooseLink(std::getenv("KESTAL_LINK"));
    if (!choice.backend) return FT_DEVICE_NOT_FOUND;
    std::unique_ptr<Link> link;
    // The link's own chip selector, if it has one, takes precedence over the caller's query here.
    const FT_STATUS status = choice.backend->open(choice.argument, ChosenDevice(choice, query), link);
    if (status != FT_OK) return status;
    const FT_HANDLE handle = Handles().Add(TraceWhenAsked(std::move(link)));
    if (!handle) return FT_INSUFFICIENT_RESOURCES;
    *pHandle = handle;
    return FT_OK;
}

// The array reference lets the compiler supply the field's size, so each field of KESTAL_CHIP is
// cut to its own length.
template <std::size_t Size>
void CopyText(const std::string& text, char (&field)[Size]) {
    // One byte is kept for the closing zero: a 40-character path in the 32-byte busPath keeps its
    // first 31 characters.
    const std::size_t n = std::min(text.size(), Size - 1);
    std::memcpy(field, text.data(), n);
    field[n] = '\0';
}

// Runs `call` on the device of `handle`, one call at a time.
template <typename Call>
FT_STATUS OnDevice(FT_HANDLE handle, Call call) {
    const auto device = Handles().Find(handle);
    if (!device) return FT_INVALID_HANDLE;
    // Held for the whole call, so a read waiting for bytes delays other calls on the same device,
    // FT_Close included.
    std::lock_guard guard(device->busy);
    if (!device->link) return FT_INVALID_HANDLE;  // closed while we waited
    return call(*device->link);
}

}  // namespace

extern "C" {

FT_STATUS FT_Open(int deviceNumber, FT_HANDLE* pHandle) {
    // Negative numbers are refused here, before any backend compares the index with its own count
    // from 0.
    if (!pHandle || deviceNumber < 0) return FT_INVALID_PARAMETER;
    DeviceQuery query;
    query.by = DeviceQuery::By::Index;
    query.index = deviceNumber;
    return OpenBy(query, pHandle);
}

FT_STATUS FT_OpenEx(PVOID pArg1, DWORD Flags, FT_HANDLE* pHandle) {
    if (!pHandle || !pArg1) return FT_INVALID_PARAMETER;
    DeviceQuery query;
    // Flags is compared as a whole, not as a mask: description and serial number together (3) is
    // an invalid parameter.
    if (Flags == FT_OPEN_BY_DESCRIPTION) {
        query.by = DeviceQuery::By::Description;
    } else if (Flags == FT_OPEN_BY_SERIAL_NUMBER) {
        query.by = DeviceQuery::By::Serial;
    } else {
        // Opening by location is a valid request that matches no device, hence a different status
        // from an unknown flag.
        return Flags == FT_OPEN_BY_LOCATION ? FT_DEVICE_NOT_FOUND : FT_INVALID_PARAMETER;
    }
    const char* text = static_cast<const char*>(pArg1);
    // Reads at most 65 characters, enough to tell a text of 64, which is accepted, from a longer
    // one, without searching further for its end.
    query.text.assign(text, strnlen(text, LongestDeviceString + 1));
    if (query.text.size() > LongestDeviceString) return FT_DEVICE_NOT_FOUND;
    return OpenBy(query, pHandle);
}

FT_STATUS FT_Close(FT_HANDLE ftHandle) {
    // Removal comes first, so later calls no longer find the handle and a second close gets
    // FT_INVALID_HANDLE.
    const auto device = Handles().Remove(ftHandle);
    if (!device) return FT_INVALID_HANDLE;
    std::lock_guard guard(device->busy);  // a call in progress on another thread ends first
    // Destroys the link under the lock. A call that had already found the device and is waiting
    // for the lock then sees an empty link in OnDevice.
    device->link.reset();
    return FT_OK;
}

FT_STATUS FT_Write(FT_HANDLE ftHandle, LPVOID lpBuffer, DWORD dwBytesToWrite, LPDWORD lpdwBytesWritten) {
    // Set before the handle is looked up, so the caller reads 0 even when the handle is invalid.
    if (lpdwBytesWritten) *lpdwBytesWritten = 0;
    return OnDevice(ftHandle, [&](Link& link) -> FT_STATUS {
        // A null buffer is accepted for a write of zero bytes.
        if (!lpBuffer && dwBytesToWrite > 0) return FT_INVALID_PARAMETER;
        DWORD written = 0;
        const FT_STATUS status =
            link.Write(static_cast<const std::uint8_t*>(lpBuffer), dwBytesToWrite, written);
        // Stored on failure as well, since part of the data may have gone out before the error.
        if (lpdwBytesWritten) *lpdwBytesWritten = written;
        return status;
    });
}

FT_STATUS FT_Read(FT_HANDLE ftHandle, LPVOID lpBuffer, DWORD dwBytesToRead, LPDWORD lpdwBytesReturned) {
    if (lpdwBytesReturned) *lpdwBytesReturned = 0;
    return OnDevice(ftHandle, [&](Link& link) -> FT_STATUS {
        if (!lpBuffer && dwBytesToRead > 0) return FT_INVALID_PARAMETER;
        DWORD received = 0;
        // A read that runs out of time returns FT_OK with fewer bytes than asked, so the caller
        // must look at the count and not only at the status.
        const FT_STATUS status = link.Read(static_cast<std::uint8_t*>(lpBuffer), dwBytesToRead, received);
        if (lpdwBytesReturned) *lpdwBytesReturned = received;
        return status;
    });
}

FT_STATUS FT_GetStatus(FT_HANDLE ftHandle, DWORD* lpdwAmountInRxQueue, DWORD* lpdwAmountInTxQueue,
                       DWORD* lpdwEventStatus) {
    return OnDevice(ftHandle, [&](Link& link) -> FT_STATUS {
        // Local counts let the caller pass null for any value it does not want. With an invalid
        // handle, unlike in FT_Read, the outputs stay untouched.
        DWORD rx = 0, tx = 0;
        const FT_STATUS status = link.QueueStatus(rx, tx);
        if (lpdwAmountInRxQueue) *lpdwAmountInRxQueue = rx;
        if (lpdwAmountInTxQueue) *lpdwAmountInTxQueue = tx;
        // No events are tracked, so the event status reads 0.
        if (lpdwEventStatus) *lpdwEventStatus = 0;
        return status;
    });
}

FT_STATUS FT_Purge(FT_HANDLE ftHandle, ULONG Mask) {
    // The two bits are tested separately: 3 purges both directions, and 0 purges neither but still
    // reports a failed device.
    return OnDevice(ftHandle, [&](Link& link) { return link.Purge(Mask & FT_PURGE_RX, Mask & FT_PURGE_TX); });
}

// The chip's EEPROM is the adapter maker's business; the console never changes it.
FT_STATUS FT_EE_Read(FT_HANDLE ftHandle, PFT_PROGRAM_DATA) {
    // Going through OnDevice lets a bad handle report FT_INVALID_HANDLE rather than
    // FT_NOT_SUPPORTED.
    return OnDevice(ftHandle, [](Link&) -> FT_STATUS { return FT_NOT_SUPPORTED; });
}

FT_STATUS FT_EE_Program(FT_HANDLE ftHandle, PFT_PROGRAM_DATA) {
    return OnDevice(ftHandle, [](Link&) -> FT_STATUS { return FT_NOT_SUPPORTED; });
}

// A caller can ask with capacity 0 to learn the count, then call again with enough entries; the
// chips are looked up anew each time, so the number may differ.
FT_STATUS Kestal_ListChips(KESTAL_CHIP* chips, DWORD capacity, DWORD* count) {
    if (!count || (!chips && capacity > 0)) return FT_INVALID_PARAMETER;
    const std::vector<FtdiChip> found = ListChips(SystemSysfs);
    *count = static_cast<DWORD>(found.size());
    // With 3 chips found and a capacity of 2, two entries are filled and *count is 3; entries
    // beyond the chips found are not written.
    for (std::size_t i = 0; i < found.size() && i < capacity; ++i) {
        CopyText(found[i].description, chips[i].description);
        CopyText(found[i].serial, chips[i].serial);
        CopyText(found[i].busPath, chips[i].busPath);
        CopyText(found[i].ttys, chips[i].ttys);
    }
    return FT_OK;
}

}  // extern "C"

// Shared defaults for backends whose device has no receive-queue count of its own (the USB chip
// through libftdi, a socket, the simulator in the library): the bytes are moved into our own buffer,
// whose fill is the queue count. Once the device fails, every later call reports an I/O error.
#pragma once

#include <chrono>

#include "src/ByteQueue.h"
#include "src/Link.h"
#include "src/LinkTiming.h"

namespace kestal::d2xx {

class BufferedLink : public Link {
  public:
    BufferedLink() : received_(ReceiveBufferBytes) {}

    FT_STATUS Write(const std::uint8_t* data, DWORD count, DWORD& written) final;
    FT_STATUS Read(std::uint8_t* data, DWORD count, DWORD& received) final;
    FT_STATUS QueueStatus(DWORD& rxCount, DWORD& txCount) final;
    FT_STATUS Purge(bool rx, bool tx) final;

  protected:
    // Moves what the device holds into `queue` without blocking; false when the device has failed.
    virtual bool Fill(ByteQueue& queue) = 0;
    // Blocks until the device may have more bytes, for at most `limit`.
    virtual void Wait(std::chrono::milliseconds limit) = 0;
    // Sends bytes, possibly not all of them; false when the device has failed.
    virtual bool Send(const std::uint8_t* data, std::size_t count, std::size_t& sent) = 0;
    // Drops what the device itself still holds for sending; true unless it failed.
    virtual bool DropTransmit() { return true; }

  private:
    bool Refill();
    ByteQueue received_;
    bool failed_ = false;
};

}  // namespace kestal::d2xx

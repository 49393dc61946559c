// The open devices, reached by their D2XX handles. A handle carries its slot and a generation, so a
// handle that was closed (or never given out) is recognised and refused rather than followed.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>

#include "src/Link.h"

namespace kestal::d2xx {

// Calls on one device are made one at a time; Close waits for a call in progress.
struct OpenDevice {
    std::mutex busy;
    std::unique_ptr<Link> link;
};

class HandleTable {
  public:
    static constexpr int Slots = 64;

    // Null when every slot is taken.
    FT_HANDLE Add(std::unique_ptr<Link> link);
    std::shared_ptr<OpenDevice> Find(FT_HANDLE handle);
    // Takes the device out of the table; the caller ends it.
    std::shared_ptr<OpenDevice> Remove(FT_HANDLE handle);

  private:
    struct Slot {
        std::shared_ptr<OpenDevice> device;
        std::uint32_t generation = 0;
    };
    int SlotOf(FT_HANDLE handle) const;  // -1 when the handle is not a live one
    std::mutex lock_;
    std::array<Slot, Slots> slots_{};
};

HandleTable& Handles();

}  // namespace kestal::d2xx

/*
 * Gives out handles for open devices and resolves them again, through a fixed table under one
 * lock. Add fills the first free slot under a new generation; Find and Remove accept a handle only
 * while it matches that slot. Both return shared ownership, so a device outlives its slot while a
 * caller holds it.
 */
#include "src/HandleTable.h"

namespace kestal::d2xx {

namespace {

constexpr std::uintptr_t SlotBits = 8;

// The slot is stored plus one, so that no handle is null: slot 0 at generation 1 gives 0x101.
FT_HANDLE MakeHandle(int slot, std::uint32_t generation) {
    return reinterpret_cast<FT_HANDLE>(static_cast<std::uintptr_t>(generation) << SlotBits |
                                       static_cast<std::uintptr_t>(slot + 1));
}

}  // namespace

// Reads the slots without locking, so the caller must hold `lock_`.
int HandleTable::SlotOf(FT_HANDLE handle) const {
    const auto value = reinterpret_cast<std::uintptr_t>(handle);
    const auto slot = static_cast<int>(value & ((1u << SlotBits) - 1)) - 1;
    if (slot < 0 || slot >= Slots) return -1;
    const Slot& s = slots_[slot];
    if (!s.device || MakeHandle(slot, s.generation) != handle) return -1;
    return slot;
}

FT_HANDLE HandleTable::Add(std::unique_ptr<Link> link) {
    std::lock_guard guard(lock_);
    for (int i = 0; i < Slots; ++i) {
        Slot& s = slots_[i];
        if (s.device) continue;
        s.device = std::make_shared<OpenDevice>();
        s.device->link = std::move(link);
        // 24 bits of generation and 8 of slot fit a 32-bit pointer.
        s.generation = (s.generation + 1) & 0xFFFFFF;
        if (s.generation == 0) s.generation = 1;
        return MakeHandle(i, s.generation);
    }
    return nullptr;
}

std::shared_ptr<OpenDevice> HandleTable::Find(FT_HANDLE handle) {
    std::lock_guard guard(lock_);
    const int slot = SlotOf(handle);
    return slot < 0 ? nullptr : slots_[slot].device;
}

std::shared_ptr<OpenDevice> HandleTable::Remove(FT_HANDLE handle) {
    std::lock_guard guard(lock_);
    const int slot = SlotOf(handle);
    if (slot < 0) return nullptr;
    return std::move(slots_[slot].device);
}

HandleTable& Handles() {
    static HandleTable table;
    return table;
}

}  // namespace kestal::d2xx

// The fields of SettingsBlock that the polling worker and the window thread both touch, each
// reached atomically at its own width. The worker holds only this view of the block, so a
// plain access from the worker does not compile; the window thread reaches these fields
// through it too. Every other field is the window thread's alone and is used plainly.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "settings/SettingsBlock.h"

namespace kestal {

class SharedSettings {
  public:
    explicit SharedSettings(SettingsBlock& block) : s_(&block) {}

    // Read by the worker.
    std::atomic_ref<std::uint8_t> moduleCount() const { return Ref(s_->moduleCount); }
    std::atomic_ref<std::int32_t> spectrumView() const { return Ref(s_->spectrumView); }
    std::atomic_ref<std::uint16_t> spectrumStart() const { return Ref(s_->spectrumStart); }
    std::atomic_ref<std::uint8_t> spectrumSpan() const { return Ref(s_->spectrumSpan); }
    std::atomic_ref<std::uint8_t> spectrumGain() const { return Ref(s_->spectrumGain); }
    std::atomic_ref<std::uint8_t> receiverMarginQdb() const { return Ref(s_->receiverMarginQdb); }
    std::atomic_ref<std::int32_t> auralAlarm() const { return Ref(s_->auralAlarm); }
    std::atomic_ref<std::int32_t> moduleOffline(int i) const { return Ref(s_->moduleOffline[i]); }
    std::atomic_ref<std::int32_t> rangeEnabled(int i) const { return Ref(s_->excludedRange[i].enabled); }
    std::atomic_ref<std::int32_t> rangeFromMHz(int i) const { return Ref(s_->excludedRange[i].fromMHz); }
    std::atomic_ref<std::int32_t> rangeToMHz(int i) const { return Ref(s_->excludedRange[i].toMHz); }

    // Written by the worker as well.
    std::atomic_ref<std::uint8_t> modeFlags() const {
        return Ref(s_->modeFlags);
    }  // 4 -> 2 by compare-and-set
    std::atomic_ref<std::int32_t> scanRequest() const { return Ref(s_->scanRequest); }
    std::atomic_ref<std::int32_t> moduleEnabled(int i) const { return Ref(s_->moduleEnabled[i]); }
    std::atomic_ref<std::uint16_t> sentAlarmFreq() const { return Ref(s_->sentAlarmFreq); }
    std::atomic_ref<std::uint8_t> sentAlarmModule() const { return Ref(s_->sentAlarmModule); }
    std::atomic_ref<std::uint8_t> sentReceiverMargin() const { return Ref(s_->sentReceiverMargin); }

    // moduleCount as a safe loop bound: a damaged file may hold 0 or 200.
    int ModuleCountBound() const;

  private:
    template <class T>
    static std::atomic_ref<T> Ref(T& field) {
        static_assert(std::atomic_ref<T>::is_always_lock_free);
        return std::atomic_ref<T>(field);
    }

    SettingsBlock* s_;
};

// Where the shared fields lie in the block, and at which width each element is reached.
struct SharedField {
    std::size_t offset;
    std::size_t width;  // bytes of one element: 1, 2 or 4
    std::size_t count;  // elements
};

inline constexpr SharedField SharedFields[] = {
    {offsetof(SettingsBlock, moduleCount), 1, 1},
    {offsetof(SettingsBlock, auralAlarm), 4, 1},
    {offsetof(SettingsBlock, receiverMarginQdb), 1, 1},
    {offsetof(SettingsBlock, moduleEnabled), 4, MaxModules},
    {offsetof(SettingsBlock, moduleOffline), 4, MaxModules},
    {offsetof(SettingsBlock, scanRequest), 4, 1},
    {offsetof(SettingsBlock, spectrumView), 4, 1},
    {offsetof(SettingsBlock, modeFlags), 1, 1},
    {offsetof(SettingsBlock, spectrumStart), 2, 1},
    {offsetof(SettingsBlock, spectrumSpan), 1, 1},
    {offsetof(SettingsBlock, spectrumGain), 1, 1},
    {offsetof(SettingsBlock, sentAlarmFreq), 2, 1},
    {offsetof(SettingsBlock, sentAlarmModule), 1, 1},
    {offsetof(SettingsBlock, sentReceiverMargin), 1, 1},
    {offsetof(SettingsBlock, excludedRange), 4, ExcludedRangeCount * 3},
};

constexpr bool InOffsetOrder() {
    std::size_t end = 0;
    for (const SharedField& f : SharedFields) {
        if (f.offset < end || f.offset % f.width != 0) return false;
        end = f.offset + f.width * f.count;
    }
    return end <= sizeof(SettingsBlock);
}
static_assert(InOffsetOrder(), "CopySettings walks the shared fields in the order of their offsets");

// A whole-block copy while the worker may run: the shared fields at their own width, each
// element atomic, the rest plainly (only the window thread touches it).
void CopySettings(SettingsBlock& to, const SettingsBlock& from);

}  // namespace kestal

// CMainFrame::alarmList: the scanning-receiver alarms in force. Filled and emptied by the
// event detection on the window thread, read by the polling worker to choose each frame's
// alarm frequency. An entry is complete before its frequency becomes non-zero, and emptying
// it only zeroes the frequency.
#pragma once

#include <atomic>
#include <cstdint>

#include "link/AlarmListIndex.h"

namespace kestal {

struct AlarmListEntry {
    std::uint8_t module;
    std::uint8_t pad;
    std::uint16_t frequency;  // coarse frequency, 0 = empty entry
    std::uint32_t recordIndex;
};
static_assert(sizeof(AlarmListEntry) == 8);

class AlarmList {
  public:
    std::uint16_t Frequency(int i) const {
        return Ref(entries_[i].frequency).load(std::memory_order_acquire);
    }
    std::uint8_t Module(int i) const { return Ref(entries_[i].module).load(std::memory_order_relaxed); }
    std::uint32_t RecordIndex(int i) const {
        return Ref(entries_[i].recordIndex).load(std::memory_order_relaxed);
    }

    // Window thread only (the only writer), like ModuleEntries and FirstEmpty.
    void Set(int i, std::uint8_t module, std::uint16_t frequency, std::uint32_t recordIndex) {
        Forget(i);
        if (frequency != 0) {
            Count(module, +1);
            index_.Add(i, module, frequency);
        }
        Ref(entries_[i].frequency).store(0, std::memory_order_relaxed);
        Ref(entries_[i].module).store(module, std::memory_order_relaxed);
        Ref(entries_[i].recordIndex).store(recordIndex, std::memory_order_relaxed);
        Ref(entries_[i].frequency).store(frequency, std::memory_order_release);
        if (frequency == 0) {
            if (i < firstEmpty_) firstEmpty_ = i;
        } else if (i == firstEmpty_) {
            while (firstEmpty_ < AlarmListSize && entries_[firstEmpty_].frequency != 0) ++firstEmpty_;
        }
    }
    void Empty(int i) {
        Forget(i);
        Ref(entries_[i].frequency).store(0, std::memory_order_release);
        if (i < firstEmpty_) firstEmpty_ = i;
    }
    void Clear() {
        for (int i = 0; i < AlarmListSize; ++i) Empty(i);
    }

    // Non-empty entries of a module, kept on every change, so a pass need not walk the list.
    int ModuleEntries(int module) const { return module >= 0 && module < 256 ? moduleEntries_[module] : 0; }
    // The lowest empty entry; AlarmListSize when the list is full.
    int FirstEmpty() const { return firstEmpty_; }
    // The entries holding a module's frequency, lowest first; AlarmListIndex::None at the end.
    int FirstOf(std::int32_t module, std::int32_t frequency) const { return index_.First(module, frequency); }
    int NextOf(int i) const { return index_.Next(i); }

  private:
    void Count(std::uint8_t module, int delta) { moduleEntries_[module] += delta; }
    void Forget(int i) {
        if (entries_[i].frequency == 0) return;
        Count(entries_[i].module, -1);
        index_.Remove(i);
    }

    template <class T>
    static std::atomic_ref<T> Ref(const T& field) {
        return std::atomic_ref<T>(const_cast<T&>(field));
    }
    AlarmListEntry entries_[AlarmListSize]{};
    std::int32_t moduleEntries_[256]{};  // by the entry's module byte
    int firstEmpty_ = 0;
    AlarmListIndex index_;
};

}  // namespace kestal

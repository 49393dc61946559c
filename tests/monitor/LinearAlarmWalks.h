// The alarm-list walks of a pass done the plain way, entry by entry over a copy of the list:
// the reference that the indexed walks must agree with.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "link/AlarmList.h"
#include "monitor/EventDetection.h"

namespace kestal::testing {

class LinearAlarmList {
  public:
    void Set(int i, std::uint8_t module, std::uint16_t frequency, std::uint32_t record) {
        entries_[i] = {module, 0, frequency, record};
    }
    void Empty(int i) { entries_[i].frequency = 0; }
    void Clear() {
        for (auto& e : entries_) e.frequency = 0;
    }
    const AlarmListEntry& operator[](int i) const { return entries_[i]; }

    // From entry 0, stopping at the first empty entry; entry 0 when full and not found.
    AlarmListPlace Find(int module, std::int32_t frequency) const {
        for (int i = 0; i < AlarmListSize; ++i) {
            const AlarmListEntry& e = entries_[i];
            if (e.frequency == 0) return {false, i};
            if (e.module == module && e.frequency == frequency) return {true, i};
        }
        return {false, 0};
    }
    // Every entry of the module with the frequency, emptied; the records closed, in list order.
    std::vector<std::uint32_t> AlarmOff(int module, std::int32_t frequency) {
        std::vector<std::uint32_t> closed;
        for (auto& e : entries_) {
            if (e.frequency == 0 || e.module != module || e.frequency != frequency) continue;
            if (e.recordIndex != AlarmListNoRecord) closed.push_back(e.recordIndex);
            e.frequency = 0;
        }
        return closed;
    }
    // The persistence walk: one step per entry of the module; true when one is over the limit.
    bool Persist(int module, std::int32_t limit, std::int32_t& count) const {
        bool alarm = false, found = false;
        for (const auto& e : entries_) {
            if (e.frequency == 0 || e.module != module) continue;
            found = true;
            if (count > limit)
                alarm = true;
            else
                ++count;
        }
        if (!found) count = 0;
        return alarm;
    }
    int Entries(int module) const {
        int n = 0;
        for (const auto& e : entries_) n += e.frequency != 0 && e.module == module;
        return n;
    }
    int FirstEmpty() const {
        for (int i = 0; i < AlarmListSize; ++i)
            if (entries_[i].frequency == 0) return i;
        return AlarmListSize;
    }

  private:
    std::array<AlarmListEntry, AlarmListSize> entries_{};
};

}  // namespace kestal::testing

// Where each (module, frequency) sits in the alarm list, so that a pass finds a module's
// frequency without walking the 16000 entries. Kept by AlarmList on every change; the list's
// array stays what the worker and the wire read. Fixed tables for the whole list: nothing is
// allocated after construction.
#pragma once

#include <cstdint>

namespace kestal {

constexpr int AlarmListSize = 16000;

class AlarmListIndex {
  public:
    static constexpr int None = -1;

    AlarmListIndex();

    // An entry now holds this non-empty frequency; it held none before.
    void Add(int entry, std::uint8_t module, std::uint16_t frequency);
    // An entry added before is empty again.
    void Remove(int entry);

    // The lowest entry holding the module's frequency, or None.
    int First(std::int32_t module, std::int32_t frequency) const;
    // The next higher entry holding the same module and frequency, or None.
    int Next(int entry) const;

  private:
    static constexpr int BucketBits = 15;  // twice the entries: short chains
    static constexpr int Buckets = 1 << BucketBits;
    static constexpr std::uint32_t NoKey = 0;  // frequency 0 is never held

    static std::uint32_t Key(std::uint8_t module, std::uint16_t frequency) {
        return std::uint32_t{module} << 16 | frequency;
    }
    static int Bucket(std::uint32_t key) {
        return static_cast<int>((key * 0x9E3779B1u) >> (32 - BucketBits));
    }
    int Following(int entry, std::uint32_t key) const;

    // Each bucket chains its entries in ascending order; a chain may mix keys.
    std::int16_t head_[Buckets];
    std::int16_t next_[AlarmListSize];
    std::int16_t prev_[AlarmListSize];
    std::uint32_t key_[AlarmListSize];
};

}  // namespace kestal

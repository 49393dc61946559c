/*
 * A hash table over the alarm list's entry numbers, with its chains held in fixed arrays. Add
 * links an entry into its bucket in ascending order, Remove unlinks it through prev_ without
 * walking the chain, and First and Next share Following, which steps over other keys. An entry has
 * one pair of links, so it must be removed before it is added again.
 */
#include "link/AlarmListIndex.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace kestal {

static_assert(AlarmListSize <= INT16_MAX, "entries are chained by 16-bit numbers");

AlarmListIndex::AlarmListIndex() {
    std::fill(std::begin(head_), std::end(head_), static_cast<std::int16_t>(None));
    std::fill(std::begin(next_), std::end(next_), static_cast<std::int16_t>(None));
    std::fill(std::begin(prev_), std::end(prev_), static_cast<std::int16_t>(None));
    std::fill(std::begin(key_), std::end(key_), NoKey);
}

void AlarmListIndex::Add(int entry, std::uint8_t module, std::uint16_t frequency) {
    const std::uint32_t key = Key(module, frequency);
    std::int16_t& head = head_[Bucket(key)];
    int before = None;
    // Stops at the first higher entry: with 3 and 9 chained, adding 5 gives before = 3 and after =
    // 9.
    for (int i = head; i != None && i < entry; i = next_[i]) before = i;
    const int after = before == None ? head : next_[before];
    key_[entry] = key;
    prev_[entry] = static_cast<std::int16_t>(before);
    next_[entry] = static_cast<std::int16_t>(after);
    if (before == None)
        head = static_cast<std::int16_t>(entry);
    else
        next_[before] = static_cast<std::int16_t>(entry);
    if (after != None) prev_[after] = static_cast<std::int16_t>(entry);
}

void AlarmListIndex::Remove(int entry) {
    const int before = prev_[entry];
    const int after = next_[entry];
    // The bucket is found from the stored key, so key_ may be cleared only after this.
    if (before == None)
        head_[Bucket(key_[entry])] = static_cast<std::int16_t>(after);
    else
        next_[before] = static_cast<std::int16_t>(after);
    if (after != None) prev_[after] = static_cast<std::int16_t>(before);
    key_[entry] = NoKey;
    next_[entry] = prev_[entry] = static_cast<std::int16_t>(None);
}

int AlarmListIndex::Following(int entry, std::uint32_t key) const {
    while (entry != None && key_[entry] != key) entry = next_[entry];
    return entry;
}

int AlarmListIndex::First(std::int32_t module, std::int32_t frequency) const {
    // Checked before the casts, which would wrap: module 256 would become 0 and find that module's
    // entries.
    if (module < 0 || module > 0xFF || frequency <= 0 || frequency > 0xFFFF) return None;
    const std::uint32_t key = Key(static_cast<std::uint8_t>(module), static_cast<std::uint16_t>(frequency));
    return Following(head_[Bucket(key)], key);
}

int AlarmListIndex::Next(int entry) const {
    return Following(next_[entry], key_[entry]);
}

}  // namespace kestal

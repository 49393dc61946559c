// One event of protocol.dat: 80 bytes, little-endian, written and read as raw bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kestal {

// Each value is an index into EventRecord::alarmKinds and a bit number in PictureKey::kinds.
// Renumbering would change the meaning of records and pictures already stored.
enum AlarmKind : int {
    NoConnect = 0,
    DetectorDc = 1,
    DetectorAc = 2,
    Dect = 3,
    Gsm = 4,
    Bluetooth = 5,
    Wlan = 6,
    Reserved = 7,
    Scanner = 8,
};
// Part of the record's layout: startTime begins at 4 + 9 * 4 = 40. A tenth kind would move it and
// fail the asserts below.
constexpr int AlarmKindCount = 9;

struct EventRecord {
    std::uint8_t module;
    std::uint8_t reserved1[3];
    std::uint32_t alarmKinds[AlarmKindCount];  // one 0/1 flag per AlarmKind
    std::int64_t startTime;                    // seconds since 1970 UTC
    std::int64_t duration;                     // 0 open, 1 closed without a measured length, else seconds
    std::uint8_t levelDc;
    std::uint8_t levelAc;
    std::uint8_t thresholdDc;
    std::uint8_t thresholdAc;
    // Fills bytes 60 to 63, so the double after it starts at 64 without hidden padding.
    std::uint8_t reserved60[4];
    double frequencyMHz;
    std::uint8_t signalType;
    std::uint8_t reserved73;
    std::uint16_t frequencyCode;
    std::uint8_t levelScanner;
    std::uint8_t levelZero;
    std::uint8_t widthCode;
    std::uint8_t reserved79;
};

constexpr std::size_t EventRecordSize = 80;
// The struct's memory is the file format, so a change of type or order that shifts one of these
// fields stops the build instead of misreading stored records.
static_assert(sizeof(EventRecord) == EventRecordSize);
static_assert(offsetof(EventRecord, alarmKinds) == 4);
static_assert(offsetof(EventRecord, startTime) == 40);
static_assert(offsetof(EventRecord, duration) == 48);
static_assert(offsetof(EventRecord, levelDc) == 56);
static_assert(offsetof(EventRecord, levelAc) == 57);
static_assert(offsetof(EventRecord, thresholdDc) == 58);
static_assert(offsetof(EventRecord, thresholdAc) == 59);
static_assert(offsetof(EventRecord, frequencyMHz) == 64);
static_assert(offsetof(EventRecord, signalType) == 72);
static_assert(offsetof(EventRecord, frequencyCode) == 74);
static_assert(offsetof(EventRecord, levelScanner) == 76);
static_assert(offsetof(EventRecord, levelZero) == 77);
static_assert(offsetof(EventRecord, widthCode) == 78);

}  // namespace kestal

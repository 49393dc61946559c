// An event's picture: what its module's panel showed when the event opened, the spectrum plot
// (levels, window, the templates shown) or the meters. Kept beside protocol.dat in a file of its
// own (EventPictureFile.h), so the log's records keep their format. Plain fixed arrays: a pass
// fills one without allocating.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "log/EventRecord.h"

namespace kestal {

inline constexpr int PicturePoints = 512;

// Which event a picture belongs to: the record's place in protocol.dat and what the record
// itself says, so that a picture never attaches to another event once the log was deleted,
// rotated or replaced.
struct PictureKey {
    std::int64_t record = 0;  // the record's number in protocol.dat, counting from 1
    std::int64_t startTime = 0;
    std::uint8_t module = 0;
    std::uint16_t kinds = 0;  // bit k: alarm kind k
    bool operator==(const PictureKey&) const = default;
};
PictureKey PictureKeyOf(const EventRecord& record, std::int64_t number);

enum class PictureDisplay : std::uint8_t { Meters = 1, Spectrum = 2 };

// The two meters of the standard display.
struct MeterPicture {
    std::int32_t levelDc = 0, levelAc = 0;          // quarter-dB
    std::int32_t thresholdDc = 0, thresholdAc = 0;  // quarter-dB, the module's frozen thresholds
    std::int32_t levelScanner = 0, levelZero = 0;   // level codes
    std::uint8_t dcCells = 0, acCells = 0, scannerCells = 0;
    std::uint8_t scale = 16;  // cells per full meter
};

// The spectrum plot, one value per point x = 0..511.
struct SpectrumPicture {
    std::uint16_t start = 0;       // frequency code of point 0
    std::uint8_t span = 128;       // codes per point
    std::uint8_t gain = 1;         // 1 or 4
    std::uint16_t leftMargin = 0;  // points at x <= this were not drawn
    bool subtracted = false;       // bars relative to a captured background
    bool mainShown = false, dynamicShown = false;
    std::uint8_t levels[PicturePoints] = {};        // the bars, level codes (times the gain)
    std::uint8_t mainTemplate[PicturePoints] = {};  // the template byte drawn at each point
    std::uint8_t dynamicTemplate[PicturePoints] = {};
};

struct EventPicture {
    PictureKey key;
    PictureDisplay display = PictureDisplay::Meters;
    bool lost = false;  // the module had stopped answering: what it showed last
    MeterPicture meters;
    SpectrumPicture spectrum;  // Spectrum display only
};

// The point's frequency in MHz (frequency code start + span * x).
double PictureMHz(const SpectrumPicture& s, int x);
// A level code of the plot in dB, as the panel's readout shows it (divided by the gain).
double PictureDb(const SpectrumPicture& s, int code);
// The highest bar (ties: the lowest x), among the points drawn.
int PicturePeak(const SpectrumPicture& s);

// The bytes of one picture in the file (without the entry's frame), and back. Decoding checks
// every field; false for bytes no picture was made of.
std::vector<std::uint8_t> EncodePicture(const EventPicture& picture);
bool DecodePicture(const std::uint8_t* data, std::size_t size, EventPicture& picture);

}  // namespace kestal

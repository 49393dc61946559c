// The values the polling worker decodes from a module's report, handed over to its panel.
#pragma once

#include <cstdint>

#include "link/WireFormat.h"

namespace kestal {

// The fields the polling worker writes when it decodes a report (or counts a missed one).
// The worker writes them into the panel's hand-over copy under the panel's lock; each pass
// takes them over as a whole (CDlgKestal), so a pass never sees half of one report.
struct ReportValues {
    std::int32_t levelDc = 0;        // quarter-dB
    std::int32_t levelAc = 0;        // quarter-dB
    std::int32_t levelScanner = 0;   // level code
    std::int32_t levelZero = 0;      // level code
    std::int32_t frequencyCode = 0;  // coarse frequency
    std::int32_t widthCode = 0;      // 0.6 MHz units; non-zero: a signal
    std::int32_t fillFraction = 0;   // 65536 = 100 %
    std::int32_t alarmOffFreq = 0;   // coarse frequency, 0 = none
    std::int32_t barCells = 0;       // 1..31
    std::int32_t powerCode = 0;      // 255 mains, else battery code
    std::int32_t missedReports = 0;  // poll cycles in a row without a report
    std::int32_t goodReports = 0;    // reports since the panel was created, up to 5
    std::uint8_t spectrum[SpectrumPoints + 3] = {};
    std::uint8_t mainTemplate[SpectrumPoints + 3] = {};
    std::uint8_t dynamicTemplate[SpectrumPoints + 3] = {};
    std::uint16_t spectrumTag = 0;
    std::uint8_t signalType = 0;  // 0 none, 1 DECT, 2 GSM, 3 BL-TOOTH, 4 WLAN
};

}  // namespace kestal

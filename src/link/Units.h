// Conversions between the wire's codes and MHz and dB.
#pragma once

#include <cstdint>

namespace kestal {

// Frequency code: 0 is 70 MHz, 65536 codes span 1130 MHz.
double CodeToMHz(std::int32_t code);
std::int32_t MHzToCode(double mhz);

// Level code to dB: codes from 190 up all give 50 dB.
double LevelToDb(std::int32_t code);

// Coarse frequency (frequency code / 32), the unit of the reports and the alarm list, in MHz.
inline double CoarseToMHz(std::int32_t coarse) {
    return CodeToMHz(coarse * 32);
}

}  // namespace kestal

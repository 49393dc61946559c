/*
 * Linear scalings in double; MHzToCode drops the fraction toward zero, and 635 MHz gives exactly
 * 32768.
 */
#include "link/Units.h"

#include <algorithm>

namespace kestal {

double CodeToMHz(std::int32_t code) {
    return code * 1130.0 * (1.0 / 65536.0) + 70.0;
}

std::int32_t MHzToCode(double mhz) {
    return static_cast<std::int32_t>((mhz - 70.0) * 65536.0 / 1130.0);
}

double LevelToDb(std::int32_t code) {
    return std::min(code, 190) * 50.0 / 190.0;
}

}  // namespace kestal

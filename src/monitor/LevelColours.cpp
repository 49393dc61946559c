/*
 * Turns a level code into a colour through a table of 256 entries. The table is filled once from
 * three polynomials, one per channel, and LevelColour then only scales the code to an index and
 * looks it up.
 */
#include "monitor/LevelColours.h"

#include <algorithm>
#include <cmath>

namespace kestal {

namespace {

constexpr int TopLevel = 190;

// A polynomial fit of the map, per channel, in t from 0 to 1.
constexpr double Fit[3][7] = {
    {0.2777273272234177, 0.1050930431085774, -0.3308618287255563, -4.634230498983486, 6.228269936347081,
     4.776384997670288, -5.435455855934631},
    {0.005407344544966578, 1.404613529898575, 0.214847559468213, -5.799100973351585, 14.17993336680509,
     -13.74514537774601, 4.645852612178535},
    {0.3340998053353061, 1.384590162594685, 0.09509516302823659, -19.33244095627987, 56.69055260068105,
     -65.35303263337234, 26.3124352495832},
};

std::uint32_t Channel(int channel, double t) {
    double v = 0;
    // Horner's scheme, from the highest power down to the constant term.
    for (int k = 6; k >= 0; --k) v = v * t + Fit[channel][k];
    // The clamp keeps a channel within 0 to 255, so it cannot spill into its neighbour's bits when
    // packed.
    return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
}

}  // namespace

const std::array<std::uint32_t, 256>& LevelColourMap() {
    static const std::array<std::uint32_t, 256> map = [] {
        std::array<std::uint32_t, 256> m{};
        for (int i = 0; i < 256; ++i) {
            const double t = i / 255.0;
            m[i] = 0xff000000u | Channel(0, t) << 16 | Channel(1, t) << 8 | Channel(2, t);
        }
        return m;
    }();
    return map;
}

std::uint32_t LevelColour(int level) {
    // Multiplying before dividing keeps the integer precision: 95 gives 24225 / 190 = 127, while
    // dividing first would give 0 below 190.
    return LevelColourMap()[std::clamp(level, 0, TopLevel) * 255 / TopLevel];
}

}  // namespace kestal

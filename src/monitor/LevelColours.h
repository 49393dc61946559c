// Level as colour for the waterfall: a perceptually uniform map (dark blue through green to
// yellow), whose lightness rises evenly with the level, so that equal steps of level look equal.
#pragma once

#include <array>
#include <cstdint>

namespace kestal {

// 256 colours, 0xffRRGGBB, from the lowest level to the highest.
const std::array<std::uint32_t, 256>& LevelColourMap();

// The colour of a bar's level code: 0 to 190 (the top of the level scale) spread over the map.
std::uint32_t LevelColour(int level);

}  // namespace kestal

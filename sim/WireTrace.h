// The line format of a wire trace, written by kestal-sim (--trace) and by the driver library
// (KESTAL_WIRE_TRACE): "MS DIR HEX", DIR '>' for bytes towards the station and '<' for bytes
// from it, a unit (an order, a lead byte, a block) a line, cut to its first bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace kestal::sim {

constexpr std::size_t TracedBlockBytes = 16;

// One trace line, without its newline.
std::string TraceLine(std::int64_t sinceStartMs, char direction, std::span<const std::uint8_t> bytes);

}  // namespace kestal::sim

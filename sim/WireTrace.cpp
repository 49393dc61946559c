/*
 * Formats one chunk of wire bytes as text: elapsed milliseconds, the direction, then at most 16
 * bytes in hex.
 */
#include "sim/WireTrace.h"

#include <algorithm>

namespace kestal::sim {

std::string TraceLine(std::int64_t sinceStartMs, char direction, std::span<const std::uint8_t> bytes) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string line = std::to_string(sinceStartMs);
    line += ' ';
    line += direction;
    line += ' ';
    const std::size_t shown = std::min(bytes.size(), TracedBlockBytes);
    for (std::size_t i = 0; i < shown; ++i) {
        if (i) line += ' ';
        // High half first: 0x3C gives '3', then 'C'.
        line += hex[bytes[i] >> 4];
        line += hex[bytes[i] & 15];
    }
    return line;
}

}  // namespace kestal::sim

#include "monitor/BandMarks.h"

#include <algorithm>
#include <cmath>

namespace kestal {

std::optional<BandPoints> PointsOfBand(const Band& band, int start, int span, int margin) {
    constexpr int Points = 512;
    if (span <= 0) return std::nullopt;
    // Point x covers the codes from start + x * span; the band covers its codes low to high.
    const double low = (band.lowMHz - 70.0) * 65536.0 / 1130.0;
    const double high = (band.highMHz - 70.0) * 65536.0 / 1130.0;
    const double first = std::floor((low - start) / span);
    const double end = std::ceil((high - start) / span);
    const int from = static_cast<int>(std::max(first, static_cast<double>(margin + 1)));
    const int to = static_cast<int>(std::min(end, static_cast<double>(Points)));
    if (end <= margin + 1 || first >= Points || to <= from) return std::nullopt;
    return BandPoints{from, std::max(to, from + 1)};
}

}  // namespace kestal

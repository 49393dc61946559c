// The band plan the spectrum display can mark: downlinks and licence-free bands an operator
// looks for. The modules watch 70-1200 MHz, so of these only GSM 900, ISM 433 and SRD 868 can
// ever be in a window; the others are listed so that the plan reads whole.
#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace kestal {

struct Band {
    std::string_view label;
    double lowMHz;
    double highMHz;
};

// In order of frequency.
inline constexpr Band BandPlan[] = {
    {"ISM433", 433.05, 434.79},     {"SRD868", 863.0, 870.0}, {"GSM900 DL", 925.0, 960.0},
    {"GSM1800 DL", 1805.0, 1880.0}, {"DECT", 1880.0, 1900.0}, {"WLAN 2.4", 2400.0, 2483.5},
};

// The points [first, end) of a window (start code, span) that lie in the band, none when no
// point does; points at x <= margin are not drawn and are left out. At least one point wide.
struct BandPoints {
    int first;
    int end;
};
std::optional<BandPoints> PointsOfBand(const Band& band, int start, int span, int margin);

}  // namespace kestal

/*
 * Computes the simulated radio surroundings from the module, frequency code and sweep number
 * alone, so equal arguments give equal levels. AirLevel gives the steady floor with its broadcast
 * bands; GsmCarrierLevel and DectBurstLevel give levels for a caller to lay over it, 0 where they
 * have nothing.
 */
#include "sim/RadioModel.h"

#include "sim/StationWire.h"

namespace kestal::sim {

int BackgroundDc(int module) {
    return 48 + 5 * (module % 7);
}
int BackgroundAc(int module) {
    return 24 + 3 * (module % 5);
}
int BackgroundZero(int module) {
    return 34 + 2 * (module % 4);
}

int IdentPulseLevel(Ident ident) {
    // Strong enough to pass the console's identification gate at any sensitivity (AC / 4 >= 31).
    switch (ident) {
        case Ident::Dect:
            return 150;
        case Ident::Gsm:
            return 164;
        case Ident::Bluetooth:
            // The lowest of the levels: after the full detector noise of 3 it is 127, and 127 / 4
            // is still 31.
            return 130;
        case Ident::Wlan:
            return 138;
        case Ident::None:
            break;
    }
    return 0;
}

int GsmCarrierLevel(long code, int span) {
    static constexpr double carriersMHz[] = {935.4, 943.8, 952.2};
    constexpr double halfChannelMHz = 0.1;
    constexpr int level = 150;
    const double fromMHz = CodeToMHz(code);
    // A span of 0 counts as one code, so that the interval is not empty.
    const double toMHz = CodeToMHz(code + (span > 0 ? span : 1));
    for (double mhz : carriersMHz)
        if (mhz + halfChannelMHz >= fromMHz && mhz - halfChannelMHz < toMHz) return level;
    return 0;
}

int DectBurstLevel(int point, int sweep) {
    constexpr int bursts = 4;
    constexpr int burstPoints = 3;
    constexpr int level = 120;
    for (int k = 0; k < bursts; ++k) {
        // Each sweep moves the bursts on by 97 points, wrapped at SweepPoints. A burst that starts
        // on the last point is cut off there, not continued at point 0.
        const int at = (sweep * 97 + k * 131) % static_cast<int>(SweepPoints);
        if (point >= at && point < at + burstPoints) return level;
    }
    return 0;
}

int AirLevel(int module, long code) {
    if (code < 0 || code > 65535) return 8;  // beyond the receiver's band
    const double mhz = CodeToMHz(code);
    // A gently rippling floor, different in each zone.
    int level = 30 + (module % 3) * 2 + static_cast<int>((code >> 11) * 7 + module * 3) % 5;
    struct Carrier {
        double fromMHz, toMHz;
        int rise;
    };
    static constexpr Carrier carriers[] = {
        {87.5, 108.0, 34},   // FM broadcast
        {174.0, 230.0, 14},  // DAB
        {470.0, 790.0, 18},  // television
        {925.0, 960.0, 38},  // GSM downlink
    };
    for (const Carrier& c : carriers) {
        // The bands do not overlap, so at most one adds. The ripple changes every 64 codes and
        // takes 0 to 3 off the rise.
        if (mhz >= c.fromMHz && mhz < c.toMHz) level += c.rise - static_cast<int>(code >> 6) % 4;
    }
    return level;
}

}  // namespace kestal::sim

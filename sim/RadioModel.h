// The radio surroundings of the simulated modules: background levels, the band's usual carriers and
// the noise on every value. Deterministic, so that a scenario plays the same way every time.
#pragma once

#include <cstdint>

#include "sim/Scenario.h"

namespace kestal::sim {

// A small generator of repeatable noise (xorshift32).
class Noise {
  public:
    explicit Noise(std::uint32_t seed) : state_(seed ? seed : 1) {}
    std::uint32_t Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    // Uniform in low..high, both included.
    int Between(int low, int high) {
        return low + static_cast<int>(Next() % static_cast<std::uint32_t>(high - low + 1));
    }

  private:
    std::uint32_t state_;
};

// Detector noise stays within ±this many quarter-dB: a quiet module never drifts from the threshold
// frozen at the switch to Detecting by as much as the console's smallest margin.
constexpr int DetectorNoiseQdb = 3;

int BackgroundDc(int module);      // quarter-dB
int BackgroundAc(int module);      // quarter-dB
int BackgroundZero(int module);    // level code
int IdentPulseLevel(Ident ident);  // the AC (pulse) level that comes with an identified signal, quarter-dB

// Level code of the air at a full frequency code, without noise.
int AirLevel(int module, long code);

// The three carriers of a GSM base station close to the module, in the 900-MHz downlink: their level
// where one overlaps the codes [code, code + span) that a sweep point covers, otherwise 0.
int GsmCarrierLevel(long code, int span);

// A DECT handset's bursts as the sweep catches them: short broadband pulses whose places move from
// sweep to sweep. Their level at a sweep point, otherwise 0.
int DectBurstLevel(int point, int sweep);

inline std::uint8_t ClampByte(int v) {
    return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

}  // namespace kestal::sim

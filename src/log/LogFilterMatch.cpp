#include "log/LogFilterMatch.h"

#include <cmath>

namespace kestal {

namespace {

bool PassesFrequency(double mhz, const LogFilter& f) {
    // Whole MHz, truncated toward zero; a damaged record may hold any bit pattern.
    if (!std::isfinite(mhz) || std::fabs(mhz) > 1e9) return false;
    const auto whole = static_cast<std::int64_t>(std::trunc(mhz));
    return f.frequencyFromMHz <= whole && whole <= f.frequencyToMHz;
}

bool PassesType(std::uint8_t type, const LogFilter& f) {
    return (f.typeDect && type == 1) || (f.typeGsm && type == 2) || (f.typeBluetooth && type == 3) ||
           (f.typeWlan && type == 4);
}

}  // namespace

bool PassesRecordConditions(const EventRecord& r, const LogFilter& f) {
    // Open events (duration 0) always pass the minimum length.
    if (f.minDurationOn && !(r.duration >= f.minDurationSec || r.duration == 0)) return false;
    if (f.frequencyOn && !PassesFrequency(r.frequencyMHz, f)) return false;
    if (f.typeOn && !PassesType(r.signalType, f)) return false;
    if (f.selectedModulesOn && !(r.module < MaxModules && f.moduleSelected[r.module])) return false;
    return true;
}

}  // namespace kestal

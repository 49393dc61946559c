/*
 * Refreshes the three strip values after the spectrum points, scaled by the display gain, then
 * clears the averaged points and holds passes back whenever the window's span or start changes.
 */
#include "monitor/SpectrumSettling.h"

namespace kestal {

namespace {
constexpr int SettlePasses = 10;
}

int SpectrumGain(const SettingsBlock& s) {
    return s.spectrumGain != 0 ? 4 : 1;
}

bool SettleSpectrum(ModuleState& st, const SettingsBlock& s) {
    const int g = SpectrumGain(s);
    st.averagedSpectrum[SpectrumPoints] = st.levelDc * g;
    st.averagedSpectrum[SpectrumPoints + 1] = st.levelAc * g;
    st.averagedSpectrum[SpectrumPoints + 2] = s.detectorMarginQdb * g;

    const std::uint8_t span = s.spectrumSpan;
    const std::uint16_t start = s.spectrumStart;
    if (span != st.lastSpan || start != st.lastStart) {
        for (std::size_t x = 0; x < SpectrumPoints; ++x) st.averagedSpectrum[x] = 0;
        st.settleCount = SettlePasses;
    }
    if (st.lastTag > st.spectrumTag) st.settleCount = 0;  // the module's sweep started again
    // Counted down in the pass that sets it, so 10 holds back nine passes and the tenth goes on.
    if (st.settleCount > 0) --st.settleCount;
    st.lastSpan = span;
    st.lastStart = start;
    st.lastTag = st.spectrumTag;
    return st.settleCount != 0;
}

}  // namespace kestal

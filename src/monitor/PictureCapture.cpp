/*
 * Copies one module's meter and spectrum state into an EventPicture. CaptureEventPicture fills the
 * key and the meter part on each call and hands over to CaptureSpectrum only while the spectrum
 * view is on, so the display field tells a reader which part was shown. Spectrum levels are stored
 * as whole codes before gain, with the gain beside them.
 */
#include "monitor/PictureCapture.h"

#include <algorithm>

#include "monitor/SpectrumDisplay.h"
#include "settings/SharedSettings.h"

namespace kestal {

namespace {

std::uint8_t Cells(std::int32_t cells) {
    return static_cast<std::uint8_t>(std::clamp(cells, 0, 255));
}

// The bars and templates as DrawSpectrum drew them on this pass.
void CaptureSpectrum(SpectrumPicture& p, const ModuleState& st, const SettingsBlock& s, std::int32_t mode) {
    SettingsBlock& shared = const_cast<SettingsBlock&>(s);
    p.start = SharedSettings(shared).spectrumStart().load();
    // Loaded once into a local, so the stored span, the margin and the template sampling agree
    // even if the setting changes meanwhile.
    const int span = SharedSettings(shared).spectrumSpan().load();
    p.span = static_cast<std::uint8_t>(span);
    p.gain = SharedSettings(shared).spectrumGain().load() != 0 ? 4 : 1;
    p.leftMargin =
        static_cast<std::uint16_t>(std::clamp(SpectrumLeftMargin(span, p.start), 0, PicturePoints - 1));
    p.subtracted = mode == SubtractOn;
    p.mainShown = s.showMainTemplate != 0;
    p.dynamicShown = s.showDynamicTemplate != 0;
    const TemplateSampling sampling = SamplingForSpan(span);
    for (int x = 0; x < PicturePoints; ++x) {
        const std::int32_t a = st.averagedSpectrum[x];
        // Averages carry eight fraction bits: 25600 less a reference of 5120 gives 20480, stored
        // as level 80.
        const std::int32_t v = p.subtracted ? std::max((a - st.referenceSpectrum[x]) >> 8, 0) : a >> 8;
        p.levels[x] = static_cast<std::uint8_t>(std::clamp(v, 0, 255));
        // At span 4, points 16 to 23 share byte 7, as in DrawTemplate.
        const int j = std::min(sampling.firstByte + x / sampling.pixelsPerByte, PicturePoints - 1);
        p.mainTemplate[x] = p.mainShown ? st.mainTemplate[j] : 0;
        p.dynamicTemplate[x] = p.dynamicShown ? st.dynamicTemplate[j] : 0;
    }
}

}  // namespace

void CaptureEventPicture(EventPicture& picture, const ModuleState& st, const SettingsBlock& s,
                         const MeterValues* meters, std::int32_t subtractMode, const PictureKey& key) {
    picture.key = key;
    picture.lost = meters == nullptr;
    MeterPicture& m = picture.meters;
    const int module = std::clamp(st.moduleIndex, 0, MaxModules - 1);
    m.levelDc = st.levelDc;
    m.levelAc = st.levelAc;
    m.thresholdDc = s.thresholdDc[module];
    m.thresholdAc = s.thresholdAc[module];
    m.levelScanner = st.levelScanner;
    m.levelZero = st.levelZero;
    // Without meters the scale comes from the range setting and the cell counts are zero.
    m.scale = static_cast<std::uint8_t>(meters ? meters->scale : MeterScale(s.meterRange));
    m.dcCells = meters ? Cells(meters->dcCells) : 0;
    m.acCells = meters ? Cells(meters->acCells) : 0;
    m.scannerCells = meters ? Cells(meters->scannerCells) : 0;
    const bool spectrum = SharedSettings(const_cast<SettingsBlock&>(s)).spectrumView().load() != 0;
    picture.display = spectrum ? PictureDisplay::Spectrum : PictureDisplay::Meters;
    if (spectrum) CaptureSpectrum(picture.spectrum, st, s, subtractMode);
}

}  // namespace kestal

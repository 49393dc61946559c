/*
 * Carries out the controls of the spectrum settings window. The handlers write the settings block
 * or the subtraction state directly, and those that change the range then go through
 * RecalculateInto, which pushes the window back into the band and rewrites the three frequency
 * texts. A window is a start code and a span in codes per point, so its width is the span times
 * the number of points. The span has to be stored before the recalculation, which reads it back
 * from the settings.
 */
#include "monitor/SpectrumSettings.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "link/Units.h"
#include "settings/SharedSettings.h"

namespace kestal {

namespace {

constexpr std::int32_t BandCodes = 65536;  // the whole band; 1200 MHz
constexpr int Points = static_cast<int>(SpectrumPoints);

double BandTopMHz() {
    return CodeToMHz(BandCodes);
}

std::string WholeMHz(std::int32_t code) {
    char text[32];
    std::snprintf(text, sizeof text, "%.0f", CodeToMHz(code));
    return text;
}

int BandIndexOfSpan(int span, int otherwise) {
    for (int i = 0; i < BandCount; ++i)
        if (BandSpans[i] == span) return i;
    return otherwise;
}

// The span whose window is nearest the codes asked for, at three quarters of each span.
int SpanForCodes(std::int32_t perPoint) {
    // perPoint has already lost its fraction in the division. 20000 codes over 512 points give 39,
    // below 48 but not below 24, so the span is 32; anything under 2, an empty range included,
    // gives 1.
    static constexpr struct {
        std::int32_t atLeast;
        int span;
    } steps[] = {{96, 128}, {48, 64}, {24, 32}, {12, 16}, {6, 8}, {3, 4}, {2, 2}};
    for (const auto& step : steps)
        if (perPoint >= step.atLeast) return step.span;
    return 1;
}

// The start is stored in 16 bits: 65536 would wrap to 0, so callers bring the code into 0 to 65535
// first.
void SetStart(SettingsBlock& s, std::int32_t code) {
    SharedSettings(s).spectrumStart().store(static_cast<std::uint16_t>(code));
}

void SetSpan(SettingsBlock& s, int span) {
    SharedSettings(s).spectrumSpan().store(static_cast<std::uint8_t>(span));
}

}  // namespace

double FieldNumber(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    // from_chars takes no plus sign, so it is removed here. Reading stops at the first character
    // that does not fit: "150 MHz" gives 150.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    (void)end;
    return error == std::errc() && std::isfinite(value) ? value : 0.0;
}

SpectrumDialogResult SpectrumSettings::OnInitDialog() {
    // Beginning-frequency mode keeps the recalculation from reading centerText, which it has yet
    // to fill. The decrement box is copied before that same recalculation clears
    // subtraction_.checked.
    data.freqMode = 0;
    data.bandIndex = BandIndexOfSpan(s_.spectrumSpan, data.bandIndex);
    data.gainIndex = s_.spectrumGain != 0 ? 1 : 0;
    data.showMain = s_.showMainTemplate != 0;
    data.decrement = subtraction_.checked != 0;
    data.showDynamic = s_.showDynamicTemplate != 0;
    return RecalculateRange(false);
}

void SpectrumSettings::OnShowMainTemplate() {
    s_.showMainTemplate = data.showMain ? 1 : 0;
}

void SpectrumSettings::OnShowDynamicTemplate() {
    s_.showDynamicTemplate = data.showDynamic ? 1 : 0;
}

void SpectrumSettings::OnGain(int gainIndex) {
    data.gainIndex = gainIndex != 0 ? 1 : 0;
    SharedSettings(s_).spectrumGain().store(static_cast<std::uint8_t>(data.gainIndex));
    data.decrement = false;
    subtraction_.checked = 0;
}

void SpectrumSettings::OnSetDecrement(bool checked) {
    data.decrement = checked;
    subtraction_.checked = checked ? 1 : 0;
    for (auto& mode : subtraction_.mode) mode = checked ? SubtractCapture : SubtractOff;
}

SpectrumDialogResult SpectrumSettings::OnBandwidth(int bandIndex) {
    if (bandIndex < 0 || bandIndex >= BandCount) return {};
    data.bandIndex = bandIndex;
    SetSpan(s_, BandSpans[bandIndex]);
    return RecalculateRange(false);
}

// The widest span fits only at start 0, so a window that began elsewhere is moved there without
// the range warning.
SpectrumDialogResult SpectrumSettings::OnEntireRange() {
    data.bandIndex = BandCount - 1;
    SetSpan(s_, BandSpans[BandCount - 1]);
    return RecalculateRange(true);
}

SpectrumDialogResult SpectrumSettings::RecalculateRange(bool silent) {
    SpectrumDialogResult result;
    RecalculateInto(silent, result);
    return result;
}

void SpectrumSettings::RecalculateInto(bool silent, SpectrumDialogResult& result) {
    const std::int32_t span = s_.spectrumSpan;
    // silent holds back only this warning; a centre above the band is reported either way.
    auto warn = [&] {
        if (!silent) result.notices.push_back(RangeAdjustedWarning);
    };
    if (data.freqMode == 1) {
        const double f = FieldNumber(data.centerText);
        if (f > BandTopMHz()) {
            result.notices.push_back(IncorrectFrequencyError);
        } else {
            const std::int32_t k = MHzToCode(f);
            const std::int32_t half = span * Points / 2;
            const std::int32_t start = k - half;
            // With 512 points and span 64, half is 16384: a centre at code 60000 would end at
            // 76384, so the start becomes 64 * 512 = 32768; a centre at 10000 would begin at
            // -6384, so it becomes 0. The moved window fits, so the check further down adds no
            // second warning.
            if (start < 0 || k + half > BandCodes) {
                warn();
                SetStart(s_, start < 0 ? 0 : (128 - span) * Points);
            } else {
                SetStart(s_, start);
            }
        }
    }
    if (s_.spectrumStart + Points * span > BandCodes) {
        SetStart(s_, BandCodes - Points * span);
        warn();
    }
    const std::int32_t start = s_.spectrumStart;
    data.startText = WholeMHz(start);
    data.endText = WholeMHz(start + Points * span);
    data.centerText = WholeMHz(start + Points / 2 * span);
    subtraction_.checked = 0;
    result.controlsWritten = true;
}

SpectrumDialogResult SpectrumSettings::ApplyRange() {
    SpectrumDialogResult result;
    const double startMHz = FieldNumber(data.startText);
    const double endMHz = FieldNumber(data.endText);
    // Below the band the code would be negative: refused like a frequency above it.
    const bool outside =
        startMHz > BandTopMHz() || endMHz > BandTopMHz() || startMHz < CodeToMHz(0) || endMHz < CodeToMHz(0);
    if (outside || endMHz < startMHz) {
        result.notices.push_back(IncorrectFrequencyError);
        RecalculateInto(false, result);
        return result;
    }
    const std::int32_t k = MHzToCode(startMHz);
    const int span = SpanForCodes((MHzToCode(endMHz) - k) / Points);
    data.bandIndex = BandIndexOfSpan(span, data.bandIndex);
    // 1200 MHz is one code past the 16 bits: kept at the last code, the recalculation moves it.
    SetStart(s_, std::min(k, BandCodes - 1));
    SetSpan(s_, span);
    // In centre mode a valid centerText places the window again, so the typed start and end then
    // decide only the span.
    RecalculateInto(false, result);
    return result;
}

}  // namespace kestal

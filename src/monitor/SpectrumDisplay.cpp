/*
 * Advances the running spectrum average and paints it in one pass. DrawSpectrum draws the
 * templates first, then the bars, and DrawBars has updated averagedSpectrum before the readout
 * uses it. Spectrum points are held as level times 256, while the strip values behind them in the
 * same arrays are plain pixel heights. The subtraction mode is read once per pass, and a capture
 * moves on to subtraction only after points and strip have stored their references.
 */
#include "monitor/SpectrumDisplay.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "link/Units.h"
#include "monitor/EventDetection.h"
#include "monitor/SpectrumSettling.h"

namespace kestal {

namespace {

constexpr int Points = static_cast<int>(SpectrumPoints);

// Bar and template heights: level codes at 8/6 pixel each.
int LevelPixels(std::int32_t level) {
    // Multiplying first loses only the final fraction: level 190 gives 1520 / 6 = 253 pixels.
    return level * 8 / 6;
}

// A path of every point's two lines or, at one pixel a point, one, and the move to the first.
using PlotPath = std::array<PathStep, 2 * Points + 1>;

void DrawTemplate(Canvas& canvas, const std::uint8_t* bytes, int span, int gain, int margin, Pen pen) {
    const Pen previous = canvas.SelectPen(pen);
    const TemplateSampling sampling = SamplingForSpan(span);
    const int q = sampling.pixelsPerByte;
    int j = sampling.firstByte;
    PlotPath path;
    int steps = 0;
    for (int x = 0; x < Points; x += q) {
        const int y = std::max(SpectrumBaseline - LevelPixels(bytes[j] * gain), SpectrumTopLimit);
        if (x > margin) {
            // The path starts at the right end of the first step and doubles back. At span 4 and
            // margin 0 it moves to x = 16, draws back to 8, then returns to 16 for the next step.
            if (steps == 0) path[steps++] = {x + q, y, true};
            path[steps++] = {x, y, false};
            if (q > 1) path[steps++] = {x + q, y, false};
        }
        // Advances under the margin too, so bytes stay matched to their points.
        if (j < Points - 1) ++j;
    }
    canvas.Path(path.data(), steps);
    canvas.SelectPen(previous);
}

struct Peak {
    std::int32_t level = 0;
    int x = 0;
};

// Averaging, capture, subtraction and the bars; returns the peak of the averaged spectrum.
Peak DrawBars(Canvas& canvas, ModuleState& st, int span, int margin, std::int32_t mode) {
    Peak peak;
    PlotPath bars;
    int steps = 0;
    for (int x = 0; x < Points; ++x) {
        const std::int32_t fresh = st.spectrum[x] * 256;
        std::int32_t& a = st.averagedSpectrum[x];
        // Narrow spans move a quarter of the way to the new value: 2560 towards 5120 gives 3200,
        // level 12.5. Points inside the margin are averaged too.
        a = span < 32 ? a + (fresh - a) / 4 : fresh;
        if (mode == SubtractCapture) st.referenceSpectrum[x] = a;
        std::int32_t v = a >> 8;
        if (mode == SubtractOn) v = std::max((a - st.referenceSpectrum[x]) >> 8, 0);
        if (x <= margin) continue;
        bars[steps++] = {x, SpectrumBaseline, true};
        bars[steps++] = {x, SpectrumBaseline - LevelPixels(v), false};
        // Compares the average before subtraction, so the peak readout keeps the full level; on a
        // tie the leftmost point stays.
        if (a > peak.level) peak = {a, x};
    }
    canvas.Path(bars.data(), steps);
    return peak;
}

void DrawTexts(Canvas& canvas, const ModuleState& st, const SettingsBlock& s, Peak peak, int gain) {
    const int start = s.spectrumStart;
    const int n = s.spectrumSpan;
    const int bottom = canvas.Height();
    const int cursor = CursorPoint(st.cursorX);
    char text[160];
    std::snprintf(text, sizeof text,
                  "Peak level=%.1fdB at %.1fMHz%s   cursor=%.1fdB at %.1fMHz%s   pixel=%.2fMHz",
                  LevelToDb(peak.level / 256) / gain, CodeToMHz(start + n * peak.x), "",
                  LevelToDb(st.averagedSpectrum[cursor] / 256) / gain, CodeToMHz(start + n * cursor), "",
                  (CodeToMHz(start + Points * n) - CodeToMHz(start)) / Points);
    canvas.TextOut(0, 0, text);
    const int labelX[] = {0, 226, 422};
    for (int i = 0; i < 3; ++i) {
        std::snprintf(text, sizeof text, "%.1fMHz", CodeToMHz(start + i * (Points / 2) * n));
        canvas.TextOut(labelX[i], bottom - 14, text);
    }
    canvas.TextOut(canvas.Width() - 50, bottom - 14, ">1.2GHz");
    if (IsDetecting(s)) {
        std::snprintf(text, sizeof text, "%d", st.eventsOpened);
        canvas.TextOut(522, 0, text);
    }
}

void FillStripMark(Canvas& canvas, int top, int height, Color color) {
    canvas.FillRect(StripBarLeft, top, StripBarLeft + StripBarWidth, top + height, color);
}

void DrawLevelStrip(Canvas& canvas, ModuleState& st, const SettingsBlock& s, std::int32_t mode) {
    std::int32_t* avg = st.averagedSpectrum;
    std::int32_t* ref = st.referenceSpectrum;
    // The strip's references are taken on the same pass as those of the points.
    if (mode == SubtractCapture) {
        ref[Points] = avg[Points];
        ref[Points + 1] = avg[Points + 1];
    }
    std::int32_t a = avg[Points], b = avg[Points + 1];
    if (mode == SubtractOn) {
        a = std::max(a - ref[Points], 0);
        b = std::max(b - ref[Points + 1], 0);
    }
    a = std::min(a, 255);
    b = std::min(b, 255);
    canvas.Rectangle(StripLeft, 14, StripRight, canvas.Height() - 16);
    FillStripMark(canvas, SpectrumBaseline - a, a, colors::Blue);
    FillStripMark(canvas, SpectrumBaseline - 5 - b, 5, colors::Black);
    // The third strip value is drawn without subtraction.
    if (IsDetecting(s)) FillStripMark(canvas, SpectrumBaseline - 5 - avg[Points + 2], 5, colors::Red);
}

}  // namespace

int SpectrumLeftMargin(int span, int start) {
    if (span <= 16 || start >= 32) return 0;
    // Finds the point where the code reaches 32: start -96 gives 4 at span 32, 2 at span 64 and 1
    // at span 128.
    int margin = (32 - start) / 32;
    if (span == 64) margin /= 2;
    if (span == 128) margin /= 4;
    return margin;
}

TemplateSampling SamplingForSpan(int span) {
    // In the listed cases span times pixels per byte is 32, so one template byte covers 32 codes;
    // other spans take one byte per point.
    switch (span) {
        case 1:
            return {5, 32};
        case 2:
            return {5, 16};
        case 4:
            return {5, 8};
        case 8:
            return {5, 4};
        case 16:
            return {4, 2};
        default:
            return {0, 1};
    }
}

int CursorPoint(int cursorX) {
    return std::clamp(cursorX, 0, Points - 1);
}

void DrawSpectrum(Canvas& canvas, ModuleState& st, const SettingsBlock& s, std::int32_t& subtractMode) {
    const int gain = SpectrumGain(s);
    const int span = s.spectrumSpan;
    const int margin = SpectrumLeftMargin(span, s.spectrumStart);
    const std::int32_t mode = subtractMode;

    if (s.showDynamicTemplate)
        DrawTemplate(canvas, st.dynamicTemplate, span, gain, margin, DynamicTemplatePen);
    if (s.showMainTemplate) DrawTemplate(canvas, st.mainTemplate, span, gain, margin, MainTemplatePen);
    canvas.MoveTo(margin, SpectrumAxisY);
    canvas.LineTo(SpectrumAxisRight, SpectrumAxisY);

    const Peak peak = DrawBars(canvas, st, span, margin, mode);
    const Font previousFont = canvas.SelectFont(SpectrumFont);
    DrawTexts(canvas, st, s, peak, gain);
    DrawLevelStrip(canvas, st, s, mode);
    // Changed through the reference only after the local mode has served both DrawBars and
    // DrawLevelStrip.
    if (mode == SubtractCapture) subtractMode = SubtractOn;
    canvas.SelectFont(previousFont);
}

}  // namespace kestal

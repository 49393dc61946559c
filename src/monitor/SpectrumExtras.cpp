/*
 * Wraps DrawSpectrum with holds, averaging, markers, band labels, freezing and a waterfall. Each
 * Draw records the plot into plot_, copies the levels into trace_, then updates the holds, average
 * and markers from that trace before drawing them over the plot. The canvas receives either this
 * plot or the frozen copy, but the live state and the waterfall go on advancing while frozen. A
 * new start, span or gain restarts the accumulated data, since a point then stands for another
 * frequency or scale.
 */
#include "monitor/SpectrumExtras.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "link/Units.h"
#include "monitor/BandMarks.h"
#include "monitor/EventDetection.h"
#include "monitor/LevelColours.h"
#include "monitor/SpectrumDisplay.h"
#include "monitor/SpectrumSettling.h"

namespace kestal {

namespace {

constexpr int Points = static_cast<int>(SpectrumPoints);
constexpr int MarkerHeight = 8;
constexpr int LegendLeft = StripBarLeft;
constexpr int BandLabelLines = 3;
constexpr int BandLabelCharWidth = 7;  // wide enough for the spectrum font's widest labels

int LevelY(int level) {
    return std::max(SpectrumBaseline - level * 8 / 6, SpectrumTopLimit);
}

double PointMHz(const ShownTrace& t, int x) {
    return CodeToMHz(t.start + t.span * x);
}

double LevelDb(const ShownTrace& t, int level) {
    return LevelToDb(level) / t.gain;
}

// A trace as a line through the points' levels, left to right.
template <class Level>
void DrawLevels(Canvas& canvas, Pen pen, int margin, Level level) {
    const Pen previous = canvas.SelectPen(pen);
    std::array<PathStep, Points + 1> path;
    int steps = 0;
    path[steps++] = {margin + 1, LevelY(level(margin + 1)), true};
    for (int x = margin + 2; x < Points; ++x) path[steps++] = {x, LevelY(level(x)), false};
    path[steps++] = {Points, LevelY(level(Points - 1)), false};  // lines leave out their end point
    canvas.Path(path.data(), steps);
    canvas.SelectPen(previous);
}

// A small triangle pointing down at the point, filled or in outline.
void DrawMarker(Canvas& canvas, int x, int y, bool filled) {
    // Keeps the whole triangle below the top limit: the tip is at 24 or lower and the seven rows
    // above it reach 17.
    const int tip = std::max(y - 2, SpectrumTopLimit + MarkerHeight);
    for (int row = 0; row < MarkerHeight; ++row) {
        const int half = row / 2;
        const int top = tip - row;
        // An outline still has its top row filled as the closing edge; the other rows get only
        // their two ends.
        if (filled || row == MarkerHeight - 1) {
            canvas.FillRect(x - half, top, x + half + 1, top + 1, MarkerColor);
        } else {
            canvas.FillRect(x - half, top, x - half + 1, top + 1, MarkerColor);
            canvas.FillRect(x + half, top, x + half + 1, top + 1, MarkerColor);
        }
    }
}

}  // namespace

void SpectrumExtras::Draw(Canvas& canvas, ModuleState& st, const SettingsBlock& s, std::int32_t& subtractMode,
                          const PanelAdditions& a, bool bandMarks) {
    const int history = std::clamp<int>(a.waterfallHistory, 1, 1024);
    const bool roomForWaterfall = a.waterfall && canvas.Height() >= SpectrumPlotHeight + history;
    const int plotHeight = roomForWaterfall ? canvas.Height() - history : canvas.Height();
    // DrawSpectrum may turn a capture into subtraction, and the trace must follow the mode the
    // bars were drawn with.
    const std::int32_t modeBefore = subtractMode;

    plot_.Start(canvas.Width(), plotHeight);
    DrawSpectrum(plot_, st, s, subtractMode);
    TakeTrace(st, s, modeBefore);
    UpdateHolds(a);
    // Averaging over one sweep is the trace itself, so 0 and 1 both switch it off.
    UpdateAverage(a.averageSweeps > 1 ? a.averageSweeps : 0);
    UpdateMarkers();
    const bool overlays = bandMarks || a.thresholdLine || averageCount_ > 0 || maxValid_ || minValid_ ||
                          a.peakMarker || a.deltaMarker;
    if (overlays) {
        const Font previous = plot_.SelectFont(SpectrumFont);
        if (bandMarks) DrawBandMarks(plot_);
        DrawTraces(plot_, a, s, st.moduleIndex);
        DrawMarkers(plot_, a);
        plot_.SelectFont(previous);
    }

    if (frozen_) {
        frozenPlot_.Replay(canvas);
        const Font previous = canvas.SelectFont(SpectrumFont);
        const Color text = canvas.SetTextColor(MarkerColor);
        canvas.TextOut(StripLeft + 4, SpectrumTopLimit + 2, "Frozen");
        canvas.SetTextColor(text);
        canvas.SelectFont(previous);
    } else {
        plot_.Replay(canvas);
    }

    // Rows are recorded even when the canvas is too low to show them, so the history is there once
    // it grows.
    if (a.waterfall) {
        RecordWaterfallRow(history);
        if (roomForWaterfall) DrawWaterfall(canvas, plotHeight, history);
    } else {
        // A zero history makes RecordWaterfallRow set up a blank buffer when the waterfall is
        // switched on again.
        waterfallHistory_ = 0;
        waterfall_ = {};
    }
}

void SpectrumExtras::DrawBandMarks(Canvas& plot) const {
    // Labels close together go a line lower rather than over each other (the plan is in order
    // of frequency within each line's reach).
    int labelEnd[BandLabelLines] = {};
    for (const Band& band : BandPlan) {
        const auto points = PointsOfBand(band, trace_.start, trace_.span, trace_.margin);
        if (!points) continue;
        plot.FillRect(points->first, SpectrumTopLimit, points->end, SpectrumTopLimit + 4, BandColor);
        const int x =
            std::min(points->first, Points - BandLabelCharWidth * static_cast<int>(band.label.size()));
        // Takes the first line that is clear at x. A three-letter label at 100 blocks its line up
        // to 125, so one at 110 goes a line lower; with all lines taken the label is left out but
        // its bar stays.
        for (int line = 0; line < BandLabelLines; ++line) {
            if (labelEnd[line] > x) continue;
            plot.TextOut(x, SpectrumTopLimit + 4 + 14 * line, band.label);
            labelEnd[line] = x + BandLabelCharWidth * static_cast<int>(band.label.size()) + 4;
            break;
        }
    }
}

void SpectrumExtras::TakeTrace(const ModuleState& st, const SettingsBlock& s, std::int32_t modeBefore) {
    const int start = s.spectrumStart;
    const int span = s.spectrumSpan;
    const int gain = SpectrumGain(s);
    // Holds, averages and the waterfall belong to one window: another one starts them again.
    if (trace_.valid && (trace_.start != start || trace_.span != span || trace_.gain != gain)) {
        ResetHolds();
        averageCount_ = averageNext_ = 0;
        // The ring may keep its old rows: with the count at zero, UpdateAverage overwrites them
        // without subtracting them.
        std::fill(std::begin(averageSum_), std::end(averageSum_), 0);
        std::fill(waterfall_.begin(), waterfall_.end(), Canvas::PixelOf(colors::PanelBackground));
        tracking_ = true;
    }
    trace_.valid = true;
    trace_.start = start;
    trace_.span = span;
    trace_.gain = gain;
    trace_.margin = SpectrumLeftMargin(span, start);
    const TemplateSampling sampling = SamplingForSpan(span);
    for (int x = 0; x < Points; ++x) {
        const std::int32_t avg = st.averagedSpectrum[x];
        const std::int32_t v =
            modeBefore == SubtractOn ? std::max((avg - st.referenceSpectrum[x]) >> 8, 0) : avg >> 8;
        trace_.level[x] = static_cast<std::int16_t>(std::clamp(v, 0, 32767));
        const int j = std::min(sampling.firstByte + x / sampling.pixelsPerByte, Points - 1);
        trace_.mainTemplate[x] = st.mainTemplate[j];
        trace_.dynamicTemplate[x] = st.dynamicTemplate[j];
    }
}

void SpectrumExtras::UpdateHolds(const PanelAdditions& a) {
    if (!a.maxHold) maxValid_ = false;
    if (!a.minHold) minValid_ = false;
    for (int x = 0; x < Points; ++x) {
        const std::int16_t v = trace_.level[x];
        // The valid flags are set only after the loop, so the first sweep after switching on
        // copies the trace instead of comparing with old values.
        if (a.maxHold) maxHold_[x] = maxValid_ ? std::max(maxHold_[x], v) : v;
        if (a.minHold) minHold_[x] = minValid_ ? std::min(minHold_[x], v) : v;
    }
    maxValid_ = a.maxHold != 0;
    minValid_ = a.minHold != 0;
}

void SpectrumExtras::ResetHolds() {
    maxValid_ = minValid_ = false;
}

void SpectrumExtras::UpdateAverage(int sweeps) {
    if (sweeps != averageSweeps_) {
        averageSweeps_ = sweeps;
        averageRing_.assign(static_cast<std::size_t>(sweeps) * Points, 0);
        averageCount_ = averageNext_ = 0;
        std::fill(std::begin(averageSum_), std::end(averageSum_), 0);
    }
    if (sweeps == 0) return;
    std::int16_t* slot = averageRing_.data() + static_cast<std::ptrdiff_t>(averageNext_) * Points;
    for (int x = 0; x < Points; ++x) {
        // Only a full ring holds a sweep to drop. With four sweeps of 10, 20, 30 and 40 the sum is
        // 100; a fifth of 50 replaces the 10, giving 140 and a mean of 35.
        if (averageCount_ == sweeps) averageSum_[x] -= slot[x];
        slot[x] = trace_.level[x];
        averageSum_[x] += slot[x];
    }
    averageNext_ = (averageNext_ + 1) % sweeps;
    averageCount_ = std::min(averageCount_ + 1, sweeps);
}

void SpectrumExtras::UpdateMarkers() {
    const int first = trace_.margin + 1;
    // Without tracking the marker keeps its point; one outside the drawn points is sought anew.
    if (tracking_ || markerX_ < first || markerX_ >= Points) {
        markerX_ = first;
        for (int x = first; x < Points; ++x)
            if (trace_.level[x] > trace_.level[markerX_]) markerX_ = x;
    }
    // Negative means not yet placed; the delta then starts on the marker and afterwards stays
    // independent of it.
    if (deltaX_ < 0) deltaX_ = markerX_;
    deltaX_ = std::clamp(deltaX_, first, Points - 1);
}

void SpectrumExtras::PeakSearch() {
    tracking_ = true;
}

void SpectrumExtras::NextPeak() {
    if (!trace_.valid) return;
    const int next = NextLowerPeak(trace_.level, trace_.margin + 1, Points, markerX_);
    if (next < 0) return;
    markerX_ = next;
    // Otherwise the next pass would pull the marker back to the highest level.
    tracking_ = false;
}

void SpectrumExtras::MoveDelta(int points) {
    if (deltaX_ < 0) deltaX_ = markerX_ < 0 ? Points / 2 : markerX_;
    deltaX_ = std::clamp(deltaX_ + points, trace_.margin + 1, Points - 1);
}

void SpectrumExtras::PlaceDelta(int x) {
    if (x < 0 || x >= Points) return;
    // Positions outside the plot are ignored, but one inside the margin moves to the first drawn
    // point.
    deltaX_ = std::max(x, trace_.margin + 1);
}

void SpectrumExtras::Freeze(bool frozen) {
    // Copies only on the change to frozen; a repeated call keeps the first picture.
    if (frozen && !frozen_) {
        frozenPlot_ = plot_;
        frozenTrace_ = trace_;
    }
    frozen_ = frozen;
}

void SpectrumExtras::DrawTraces(Canvas& plot, const PanelAdditions& a, const SettingsBlock& s,
                                int module) const {
    const int margin = trace_.margin;
    if (a.thresholdLine && IsDetecting(s) && module >= 0 && module < MaxModules &&
        s.thresholdDc[module] != 0) {
        // A DC hit is a level at least the margin above the threshold frozen at the switch.
        const int level = (s.thresholdDc[module] + s.detectorMarginQdb) * trace_.gain;
        // With threshold 40, detector margin 12 and gain 1 the level is 52, or 69 pixels, and y is
        // 208.
        const int y = LevelY(level);
        const Pen previous = plot.SelectPen(ThresholdPen);
        for (int x = margin + 1; x < Points; x += 8) {
            plot.MoveTo(x, y);
            plot.LineTo(std::min(x + 5, Points), y);
        }
        plot.SelectPen(previous);
        const Color text = plot.SetTextColor(ThresholdPen.color);
        plot.TextOut(Points - 78, std::max(y - 15, SpectrumTopLimit), "DC threshold");
        plot.SetTextColor(text);
    }
    // Divides by the sweeps collected so far, so a partly filled ring also gives a true mean.
    if (averageCount_ > 0)
        DrawLevels(plot, AveragePen, margin, [&](int x) { return averageSum_[x] / averageCount_; });
    if (minValid_) DrawLevels(plot, MinHoldPen, margin, [&](int x) { return int{minHold_[x]}; });
    if (maxValid_) DrawLevels(plot, MaxHoldPen, margin, [&](int x) { return int{maxHold_[x]}; });
}

void SpectrumExtras::DrawMarkers(Canvas& plot, const PanelAdditions& a) const {
    if (!a.peakMarker && !a.deltaMarker) return;
    const int bottom = plot.Height();
    const Color previous = plot.SetTextColor(MarkerColor);
    char text[96];
    const int m = markerX_;
    const int mLevel = trace_.level[m];
    if (a.peakMarker) {
        DrawMarker(plot, m, LevelY(mLevel), true);
        std::snprintf(text, sizeof text, "M %.2fMHz %.1fdB", PointMHz(trace_, m), LevelDb(trace_, mLevel));
        plot.TextOut(56, bottom - 14, text);
    }
    if (a.deltaMarker) {
        // The readings are relative to the peak marker even when that is not drawn; a weaker delta
        // point shows a minus sign.
        const int d = deltaX_;
        const int dLevel = trace_.level[d];
        DrawMarker(plot, d, LevelY(dLevel), false);
        std::snprintf(text, sizeof text, "\xce\x94 %+.2fMHz %+.1fdB",
                      PointMHz(trace_, d) - PointMHz(trace_, m),
                      LevelDb(trace_, dLevel) - LevelDb(trace_, mLevel));
        plot.TextOut(272, bottom - 14, text);
    }
    plot.SetTextColor(previous);
}

void SpectrumExtras::RecordWaterfallRow(int history) {
    const std::uint32_t background = Canvas::PixelOf(colors::PanelBackground);
    if (history != waterfallHistory_) {
        waterfallHistory_ = history;
        waterfall_.assign(2 * static_cast<std::size_t>(history) * Points, background);
        waterfallTop_ = 0;
    }
    // Moves backwards so that newer rows precede older ones: with a history of 4, row 0 is
    // followed by 3, then 2.
    waterfallTop_ = (waterfallTop_ + history - 1) % history;
    // Each sweep is stored twice, one history apart, so the rows from the top slot on are
    // contiguous: with a history of 4 and the top at 3, slots 3 to 6 hold newest to oldest.
    for (const int slot : {waterfallTop_, waterfallTop_ + history}) {
        std::uint32_t* row = waterfall_.data() + static_cast<std::ptrdiff_t>(slot) * Points;
        for (int x = 0; x < Points; ++x)
            row[x] = x > trace_.margin ? LevelColour(trace_.level[x]) : background;
    }
}

void SpectrumExtras::DrawWaterfall(Canvas& canvas, int top, int rows) {
    // Time runs down: the newest sweep on the top row.
    rows = std::min(rows, waterfallHistory_);
    canvas.DrawPixels(0, top, Points, rows,
                      waterfall_.data() + static_cast<std::ptrdiff_t>(waterfallTop_) * Points);
    // The colour scale beside it: the top of the level scale at the top.
    std::uint32_t legend[StripBarWidth];
    for (int r = 0; r < rows; ++r) {
        // Runs from 190 to 0: with 96 rows, row 19 is 190 - 38 = 152. The inner maximum avoids
        // dividing by zero with one row.
        std::fill(std::begin(legend), std::end(legend), LevelColour(190 - r * 190 / std::max(rows - 1, 1)));
        canvas.DrawPixels(LegendLeft, top + r, StripBarWidth, 1, legend);
    }
}

std::string TraceCsv(const ShownTrace& t) {
    std::string csv = "frequency_MHz,level_dB,main_template_dB,dynamic_template_dB\n";
    if (!t.valid) return csv;
    char line[96];
    for (int x = t.margin + 1; x < Points; ++x) {
        // LevelDb divides by the gain, so the template bytes, stored without it, are multiplied
        // first.
        std::snprintf(line, sizeof line, "%.4f,%.2f,%.2f,%.2f\n", PointMHz(t, x), LevelDb(t, t.level[x]),
                      LevelDb(t, t.mainTemplate[x] * t.gain), LevelDb(t, t.dynamicTemplate[x] * t.gain));
        csv += line;
    }
    return csv;
}

int NextLowerPeak(const std::int16_t* levels, int first, int end, int from) {
    if (first >= end) return -1;
    const bool fromValid = from >= first && from < end;
    // Without a valid starting point this value lies above each 16-bit level, so the search
    // returns the highest peak.
    const int fromLevel = fromValid ? levels[from] : 1 << 30;
    int best = -1;
    for (int x = first; x < end; ++x) {
        // At the left edge a point must stand above the next: a flat floor is no peak.
        const bool rises = x == first ? x + 1 < end && levels[x] > levels[x + 1] : levels[x] > levels[x - 1];
        // Equality to the right lets the left point of a flat top count: in 3, 7, 7, 2 only the
        // first 7 is a peak.
        const bool holds = x == end - 1 || levels[x] >= levels[x + 1];
        if (!rises || !holds || x == from) continue;
        // After `from` in the order of level, highest first, then of x.
        const bool after = levels[x] < fromLevel || (levels[x] == fromLevel && x > from);
        if (!after) continue;
        // The strict comparison keeps the leftmost of equals. With peaks of 50 at 10 and 40 at
        // both 30 and 60, starting from 30 gives 60.
        if (best < 0 || levels[x] > levels[best]) best = x;
    }
    return best;
}

}  // namespace kestal

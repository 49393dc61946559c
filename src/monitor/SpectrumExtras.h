// What the console adds to a panel's spectrum display: max and min hold, an average over N
// sweeps, the peak and delta markers, the detection threshold, band marks, a waterfall below the
// plot, and a frozen plot. All drawn through the canvas, after the plot the display draws; what
// the switches (PanelAdditions) leave off is not drawn at all.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "monitor/Canvas.h"
#include "monitor/CanvasRecording.h"
#include "monitor/ModuleState.h"
#include "settings/Additions.h"
#include "settings/SettingsBlock.h"

namespace kestal {

// The plot's own height; a waterfall goes below it.
constexpr int SpectrumPlotHeight = 290;

inline constexpr Pen MaxHoldPen{{200, 0, 200}, 1};
inline constexpr Pen MinHoldPen{{0, 150, 170}, 1};
inline constexpr Pen AveragePen{{230, 120, 0}, 1};
inline constexpr Pen ThresholdPen{{120, 80, 0}, 1};
inline constexpr Color MarkerColor{0, 0, 150};
inline constexpr Color BandColor{250, 236, 160};

// What one pass showed, point by point: the bars' levels (level codes, after the background
// subtraction) and the templates as they were sampled for the window.
struct ShownTrace {
    bool valid = false;
    int start = 0;
    int span = 0;
    int gain = 1;
    int margin = 0;  // points at x <= margin were not drawn
    std::int16_t level[SpectrumPoints] = {};
    std::uint8_t mainTemplate[SpectrumPoints] = {};
    std::uint8_t dynamicTemplate[SpectrumPoints] = {};
};

class SpectrumExtras {
  public:
    // The spectrum display of a pass with the additions switched on in `a`: the plot (the
    // display's own drawing, then the traces and marks) in the top SpectrumPlotHeight rows (all
    // of the canvas when it has no room for the waterfall), the waterfall below it. subtractMode
    // is the module's entry, advanced as the display advances it.
    void Draw(Canvas& canvas, ModuleState& st, const SettingsBlock& s, std::int32_t& subtractMode,
              const PanelAdditions& a, bool bandMarks);

    // Commands.
    void ResetHolds();
    void PeakSearch();  // the peak marker follows the highest point again
    void NextPeak();    // to the next lower peak, where it then stays
    void MoveDelta(int points);
    void PlaceDelta(int x);  // a point of the plot, from the mouse
    void Freeze(bool frozen);
    bool Frozen() const { return frozen_; }

    // The trace to export: the frozen one while frozen, else the last pass's.
    const ShownTrace& Trace() const { return frozen_ ? frozenTrace_ : trace_; }
    int MarkerPoint() const { return markerX_; }
    int DeltaPoint() const { return deltaX_; }

  private:
    void TakeTrace(const ModuleState& st, const SettingsBlock& s, std::int32_t modeBefore);
    void UpdateHolds(const PanelAdditions& a);
    void UpdateAverage(int sweeps);
    void UpdateMarkers();
    void DrawTraces(Canvas& plot, const PanelAdditions& a, const SettingsBlock& s, int module) const;
    void DrawMarkers(Canvas& plot, const PanelAdditions& a) const;
    void DrawBandMarks(Canvas& plot) const;
    void DrawWaterfall(Canvas& canvas, int top, int rows);
    void RecordWaterfallRow(int history);

    ShownTrace trace_;
    CanvasRecording plot_;  // this pass's plot, kept for a freeze
    bool frozen_ = false;
    CanvasRecording frozenPlot_;
    ShownTrace frozenTrace_;

    bool maxValid_ = false, minValid_ = false;
    std::int16_t maxHold_[SpectrumPoints] = {};
    std::int16_t minHold_[SpectrumPoints] = {};

    int averageSweeps_ = 0;
    int averageCount_ = 0;  // sweeps in the ring
    int averageNext_ = 0;
    std::vector<std::int16_t> averageRing_;  // averageSweeps_ sweeps
    std::int32_t averageSum_[SpectrumPoints] = {};

    bool tracking_ = true;
    int markerX_ = -1;
    int deltaX_ = -1;

    // The sweeps' rows, newest first from waterfallTop_: each is kept twice, a history apart, so
    // that the last history rows always lie one after the other and are drawn where they lie.
    int waterfallHistory_ = 0;
    int waterfallTop_ = 0;
    std::vector<std::uint32_t> waterfall_;
};

// The trace as CSV: frequency, level and both templates in dB, one line per point drawn.
std::string TraceCsv(const ShownTrace& trace);

// The next lower peak of levels[first..end) below the point `from`: a point higher than the one
// before it and not lower than the one after it (the first point: higher than the next), in the
// order of level (highest first) and then of x; -1 when there is none.
int NextLowerPeak(const std::int16_t* levels, int first, int end, int from);

}  // namespace kestal

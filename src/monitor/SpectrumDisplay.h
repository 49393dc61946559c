// The plot of the spectrum display: templates, axis, bars, readout, labels and the level strip,
// drawn by the pass once the spectrum has settled.
#pragma once

#include <cstdint>

#include "monitor/Canvas.h"
#include "monitor/ModuleState.h"
#include "settings/SettingsBlock.h"

namespace kestal {

// Background subtraction of each module, set by the spectrum settings and advanced by the passes.
enum SubtractMode : std::int32_t { SubtractOff = 0, SubtractCapture = 1, SubtractOn = 2 };

struct SpectrumSubtraction {
    std::int32_t mode[MaxModules] = {};  // spectrumSubtractMode
    std::int32_t checked = 0;            // spectrumSubtractChecked: the box's state on opening
};

// Plot coordinates, client pixels.
constexpr int SpectrumBaseline = 277;
constexpr int SpectrumTopLimit = 16;
constexpr int SpectrumAxisY = 279;
constexpr int SpectrumAxisRight = 562;
constexpr int StripLeft = 513;
constexpr int StripRight = 560;
constexpr int StripBarLeft = 528;
constexpr int StripBarWidth = 16;

// The spectrum font: "Arial Cyr", 14 pixels high, 6 wide.
inline constexpr Font SpectrumFont{"Arial Cyr", 14, 6};
inline constexpr Pen MainTemplatePen{colors::Red, 1};
inline constexpr Pen DynamicTemplatePen{colors::Green, 1};

// Points at x <= this are not drawn: the part of the window below the band's first code.
int SpectrumLeftMargin(int span, int start);

// The template sampling of a span: the first template byte used and the pixels per byte.
struct TemplateSampling {
    int firstByte;
    int pixelsPerByte;
};
TemplateSampling SamplingForSpan(int span);

// The point whose readout the cursor shows: right of the last point it stays on the last.
int CursorPoint(int cursorX);

// Steps 4 to 10 of the spectrum display; the strip values and settling come first (SettleSpectrum).
// subtractMode is this module's entry: a capture becomes a subtraction after this pass.
void DrawSpectrum(Canvas& canvas, ModuleState& st, const SettingsBlock& s, std::int32_t& subtractMode);

}  // namespace kestal

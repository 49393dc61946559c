/*
 * Draws the standard panel's elements from the module's state and the settings, each function on
 * its own, at places taken mostly from the panel geometry. Nothing is erased here: UpdatePanel
 * clears the canvas first, so an element that blinks is just left out in the off phase.
 * SmoothBattery is the one function that changes the module's state, and it has to run before
 * DrawAdditionalInfo, which reads the smoothed code.
 */
#include "monitor/StandardDisplay.h"

#include <algorithm>
#include <cstdio>

namespace kestal {

namespace {

// last is inclusive: 0 fills one cell and -1 fills none.
void FillCells(Canvas& canvas, const PanelGeometry& g, int last, int top, int bottom, Color color) {
    for (int i = 0; i <= last; ++i) canvas.FillRect(g.CellLeft(i), top, g.CellRight(i), bottom, color);
}

// Threshold marker position: the margin on the meter's scale, within the meter.
int MarkerPosition(std::uint8_t meterRange, int marginQdb) {
    // The scale is divided before it is multiplied, so its remainder below 16 is lost. A scale of
    // 64 with a margin of 40 gives 4 * 40 / 16 = 10; the lower limit keeps a marker for a margin
    // of 0.
    const int t = MeterScale(meterRange) / 16 * marginQdb / 16;
    return std::clamp(t, 1, 16);
}

void DrawMarker(Canvas& canvas, const PanelGeometry& g, int t, int top, int bottom) {
    canvas.FillRect(g.MarkerLeft(t), top, g.MarkerRight(t), bottom, colors::Red);
}

}  // namespace

void DrawLostModuleCross(Canvas& canvas, const PanelGeometry& g, const Pen& framePen) {
    const Pen previous = canvas.SelectPen(framePen);
    canvas.MoveTo(g.x0, g.y0);
    canvas.LineTo(g.right, g.bottom);
    canvas.MoveTo(g.right, g.y0);
    canvas.LineTo(g.x0, g.bottom);
    canvas.SelectPen(previous);
}

void DrawEventCount(Canvas& canvas, const PanelGeometry& g, std::int32_t eventsOpened) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", eventsOpened);
    canvas.TextOut(g.right - 50, g.bottom - 14, text);
}

void DrawMeters(Canvas& canvas, const PanelGeometry& g, const ModuleState& st, const SettingsBlock& s,
                const MeterValues& meters) {
    const int m = st.moduleIndex;
    // UpdatePanel leaves for the cross at 20 missed reports, so from there the red meters stand
    // for 8 to 19 of them.
    if (st.missedReports > 7) {  // a module that has stopped answering
        canvas.FillRect(g.meterLeft, g.top1, g.meterRight, g.bottom1, colors::Red);
        canvas.FillRect(g.meterLeft, g.top2, g.meterRight, g.bottom2, colors::Red);
        return;
    }
    const bool thresholds = s.thresholdDc[m] != 0 || s.thresholdAc[m] != 0;
    canvas.Rectangle(g.meterLeft, g.top1, g.meterRight, g.bottom1);
    FillCells(canvas, g, meters.dcCells, g.top1, g.bottom1, colors::Blue);
    // One black cell for the AC level goes over the blue DC bar, and the threshold marker over
    // both, so the order matters.
    canvas.FillRect(g.CellLeft(meters.acCells), g.top1, g.CellRight(meters.acCells), g.bottom1,
                    colors::Black);
    if (thresholds)
        DrawMarker(canvas, g, MarkerPosition(s.meterRange, s.detectorMarginQdb), g.top1, g.bottom1);
    canvas.Rectangle(g.meterLeft, g.top2, g.meterRight, g.bottom2);
    FillCells(canvas, g, meters.scannerCells, g.top2, g.bottom2, colors::Blue);
    if (thresholds)
        DrawMarker(canvas, g, MarkerPosition(s.meterRange, s.receiverMarginQdb), g.top2, g.bottom2);
}

void DrawIdentifiedSignal(Canvas& canvas, const PanelGeometry& g, const ModuleState& st,
                          const SettingsBlock& s) {
    // The type is also the index into SignalTypeNames, so a value from SignalTypeCount up has no
    // name to draw.
    if (!s.showDigitalSignals[st.moduleIndex] || st.confirmedSignalType >= SignalTypeCount) return;
    const Color previous = canvas.SetTextColor(colors::Red);
    canvas.TextOut(g.x0, g.bottom2 + 16, SignalTypeNames[st.confirmedSignalType]);
    canvas.SetTextColor(previous);
}

void DrawZeroLevel(Canvas& canvas, const PanelGeometry& g, const ModuleState& st, const SettingsBlock& s,
                   bool blinkPhase) {
    const int m = st.moduleIndex;
    if (!s.showZeroLevel[m]) return;
    const bool detecting = IsDetecting(s);
    const std::int32_t a = detecting ? s.thresholdDc[m] : st.levelDc;
    const std::int32_t b = detecting ? s.thresholdAc[m] : st.levelAc;
    char text[96];
    // The values are in quarters of a dB; adding 2 rounds to the nearest whole one from 0 up, so 9
    // shows 02 and 10 shows 03.
    std::snprintf(text, sizeof text, "%02d (%02d)дБ", (a + 2) / 4, (b + 2) / 4);
    canvas.TextOut(g.x0, g.y0 - 2, text);
    // The fill level blinks while an adaptation is still filling.
    if (!s.adaptTrack[m].steady && !blinkPhase) return;
    // 65536 stands for full: 16384 shows 25.00%.
    std::snprintf(text, sizeof text, "%.2f%%%s", st.fillFraction * 100.0 / 65536.0,
                  s.excludeRangesOn ? "*" : "");
    canvas.TextOut(g.x0, g.top2 - 2, text);
}

// UpdatePanel sets frequencyMHz just before this call, with 0 for no frequency, which shows
// nothing. The raw values, when switched on, take the same place instead.
void DrawFrequency(Canvas& canvas, const PanelGeometry& g, const ModuleState& st, const SettingsBlock& s,
                   const MeterValues& meters) {
    char text[192];
    if (s.showSpectrumData) {
        std::snprintf(text, sizeof text,
                      "freq=%d levelSP=%d lev1=%d lev2=%d cnt=%d al_off=%d levelADC=%d cnt_on=%d cnt_off=%d",
                      st.frequencyCode, meters.scannerCells, st.levelScanner, st.levelZero, st.widthCode,
                      st.alarmOffFreq, st.eventsOpened, st.eventsClosed, st.persistCount);
        canvas.TextOut(g.x0, g.bottom2, text);
    } else if (s.showFrequency[st.moduleIndex] && st.frequencyMHz > 0 && st.frequencyMHz < 1250) {
        std::snprintf(text, sizeof text, "%.0fMHz", st.frequencyMHz);
        canvas.TextOut(g.x0, g.bottom2, text);
    }
}

void DrawEventBox(Canvas& canvas, const PanelGeometry& g, const ModuleState& st, bool spectrumView,
                  bool blinkPhase) {
    if (st.eventsOpened <= st.eventsClosed || !blinkPhase) return;
    if (spectrumView)
        canvas.FillRect(513, g.y0 - 1, 560, g.y0 + 13, colors::Red);
    else
        canvas.FillRect(g.x0 + 2 * g.w / 3, g.bottom2 + 3, g.right, g.bottom, colors::Red);
}

int BatteryCells(std::int32_t batteryFiltered) {
    // Widened to 64 bits so that the product cannot overflow. The division rounds toward zero: 134
    // to 136 give 0 cells, 137 gives 1, 151 and above give 8, and 133 gives -1.
    return std::min(8, static_cast<int>((static_cast<std::int64_t>(batteryFiltered) * 8 - 1080) / 16));
}

void SmoothBattery(ModuleState& st) {
    if (st.powerCode == PowerMains) {
        st.batteryFiltered = 0;
        return;
    }
    // The first code on battery is taken whole, since 0 means no value yet. Each pass then moves
    // by a quarter of the difference, 140 towards 160 giving 145; a difference below 4 moves
    // nothing.
    if (st.batteryFiltered == 0) st.batteryFiltered = st.powerCode;
    st.batteryFiltered += (st.powerCode - st.batteryFiltered) / 4;
}

void DrawAdditionalInfo(Canvas& canvas, const PanelGeometry& g, const ModuleState& st, bool blinkPhase) {
    const double u2 = g.w / 32;
    const int stripTop = g.bottom - g.h / 8;
    for (int i = 0; i < st.barCells; ++i) {
        const int left = static_cast<int>(i * u2 + g.x0);
        canvas.FillRect(left, stripTop, static_cast<int>(left + u2 / 2), g.bottom, colors::Brown);
    }
    const int w3 = g.w / 3;
    const int batteryLeft = g.x0 + w3;
    if (st.powerCode == PowerMains) {
        canvas.TextOut(batteryLeft, g.bottom - 16, "220B");
        return;
    }
    int n = BatteryCells(st.batteryFiltered);
    if (n == 0) {
        // While goodReports is below 5, a zero still shows one steady cell.
        if (st.goodReports < 5)
            n = 1;
        else if (!blinkPhase)
            return;  // an empty battery blinks
    }
    const double u3 = g.w / 64;
    const int top3 = g.bottom - g.h / 6;
    const int right3 = static_cast<int>(8 * u3 + g.x0 + w3);
    canvas.Rectangle(batteryLeft, top3, right3, g.bottom);
    canvas.Rectangle(right3 - 1, top3 + g.h / 40, right3 + g.w / 40, g.bottom - g.h / 40);
    for (int i = 0; i < n; ++i) {
        const int left = static_cast<int>(i * u3 + g.x0 + w3);
        canvas.FillRect(left, top3, static_cast<int>(left + u3), g.bottom, colors::Green);
    }
    // Reached only in the lit phase of an empty battery: the outline is struck through.
    if (n == 0) {
        canvas.MoveTo(batteryLeft, g.bottom + 2);
        canvas.LineTo(right3 + 2, top3 - 2);
    }
}

}  // namespace kestal

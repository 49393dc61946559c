/*
 * Computes meter, cell and marker positions in whole pixels from the client size. The cell and
 * marker methods need the pitch and left edge that MakePanelGeometry sets.
 */
#include "monitor/PanelGeometry.h"

namespace kestal {

PanelGeometry MakePanelGeometry(int clientWidth, int clientHeight, int originX, int originY) {
    PanelGeometry g;
    g.x0 = originX;
    g.y0 = originY;
    g.right = clientWidth - 3;
    g.bottom = clientHeight - 3;
    g.w = g.right - g.x0;
    g.h = g.bottom - g.y0;
    g.meterLeft = g.x0 + MeterTextMargin;
    // The division is done in integers, so the pitch is whole: width 240 gives w = 234 and 164 /
    // 17 = 9.
    g.pitch = static_cast<double>((g.w - MeterTextMargin) / MeterCells);
    g.meterRight = static_cast<int>(MeterCells * g.pitch + g.meterLeft);
    g.top1 = g.y0;
    g.bottom1 = g.y0 + g.h / 6;
    g.top2 = g.y0 + g.h / 6 + g.h / 24;
    g.bottom2 = g.y0 + 2 * (g.h / 6) + g.h / 24;
    return g;
}

int PanelGeometry::CellLeft(int i) const {
    return static_cast<int>(i * pitch + meterLeft);
}
int PanelGeometry::CellRight(int i) const {
    return static_cast<int>(CellLeft(i) + 2 * pitch / 3);
}
int PanelGeometry::MarkerLeft(int t) const {
    // A marker fills the gap left of its cell: with pitch 9 and meterLeft 73, cell 1 ends at 88,
    // marker 2 spans 88 to 91, and cell 2 starts at 91.
    return static_cast<int>(t * pitch + meterLeft - pitch / 3);
}
int PanelGeometry::MarkerRight(int t) const {
    return static_cast<int>(MarkerLeft(t) + pitch / 3);
}

Rect ApplyPanelMinimumSize(const Rect& windowRect) {
    Rect r = windowRect;
    if (r.bottom - r.top < MinPanelHeight) r.bottom = r.top + MinPanelHeight;
    if (r.right - r.left < MinPanelWidth) r.right = r.left + MinPanelWidth;
    return r;
}

}  // namespace kestal

// Where the standard display puts its meters, cells and markers in a panel's client area.
#pragma once

#include "settings/SettingsBlock.h"

namespace kestal {

struct PanelGeometry {
    int x0 = 3, y0 = 3;  // originX, originY
    int right = 0;       // R = drawRight
    int bottom = 0;      // B = drawBottom
    int w = 0, h = 0;
    int meterLeft = 0;          // L: the text margin is left of it
    double pitch = 0;           // u: cell pitch
    int meterRight = 0;         // E
    int top1 = 0, bottom1 = 0;  // upper meter
    int top2 = 0, bottom2 = 0;  // lower meter

    int CellLeft(int i) const;
    int CellRight(int i) const;
    int MarkerLeft(int t) const;
    int MarkerRight(int t) const;
};

constexpr int MeterTextMargin = 70;
constexpr int MeterCells = 17;

PanelGeometry MakePanelGeometry(int clientWidth, int clientHeight, int originX = 3, int originY = 3);

// The smallest outer size of a panel of the standard display.
constexpr int MinPanelWidth = 170;
constexpr int MinPanelHeight = 90;
// A panel's window rectangle after a size message: raised to the minimum, top-left kept.
Rect ApplyPanelMinimumSize(const Rect& windowRect);

}  // namespace kestal

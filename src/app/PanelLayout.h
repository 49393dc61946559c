// Where panels and windows go when the console places them itself: the arrange command's grid,
// a panel kept within the view, and a restored window fitted to the screen. Rectangles are
// screen coordinates with exclusive right and bottom edges.
#pragma once

#include <span>

#include "settings/SettingsBlock.h"

namespace kestal {

// Panels of width x height laid out in columns, top to bottom then left to right, filling out
// in the order given. fixedSize (the spectrum display): the size stays, and rows that do not
// fit overlap, each still showing its top. Otherwise the panels shrink, no smaller than the
// minimum, to the largest size whose grid fits, in as few columns as that allows.
void ArrangePanelRects(std::span<Rect> out, const Rect& view, int width, int height, bool fixedSize);

// A panel that shows less than a corner's worth of itself in the view is moved into it; any
// other stays where it is.
Rect KeptInView(const Rect& panel, const Rect& view);

// A window no larger than the screen's available area, moved so that all of it is on it.
Rect FittedToScreen(const Rect& window, const Rect& screen);

}  // namespace kestal

#include "app/PanelLayout.h"

#include <algorithm>

#include "monitor/PanelGeometry.h"

namespace kestal {

namespace {

// Overlapping rows and columns still show this much of every panel: its caption.
constexpr int MinStep = 24;
// Less of a panel than this in each direction does not count as showing it.
constexpr int MinShown = 24;

int Width(const Rect& r) {
    return r.right - r.left;
}
int Height(const Rect& r) {
    return r.bottom - r.top;
}

// The step between n panels of size each in room: the size when they fit, else as much as
// lets the last one end at the edge, but never below the caption's height.
int Step(int n, int size, int room) {
    if (n <= 1 || n * size <= room) return size;
    return std::max(MinStep, (room - size) / (n - 1));
}

// Moves [start, start + size) into [low, high), the start first when it does not fit.
int Into(int start, int size, int low, int high) {
    return std::max(low, std::min(start, high - size));
}

}  // namespace

void ArrangePanelRects(std::span<Rect> out, const Rect& view, int width, int height, bool fixedSize) {
    const int n = static_cast<int>(out.size());
    if (n == 0 || width <= 0 || height <= 0) return;
    const int roomX = std::max(1, Width(view)), roomY = std::max(1, Height(view));

    int columns = std::clamp(roomX / width, 1, n);
    int w = width, h = height;
    if (!fixedSize) {
        // The largest panels whose grid fits; where the minimum size keeps every grid from
        // fitting, the largest panels all the same.
        double best = -1.0;
        bool bestFits = false;
        for (int c = 1; c <= n; ++c) {
            const int rows = (n + c - 1) / c;
            const double scale =
                std::min({1.0, double(roomX) / (c * width), double(roomY) / (rows * height)});
            const int cw = std::max(MinPanelWidth, static_cast<int>(width * scale));
            const int ch = std::max(MinPanelHeight, static_cast<int>(height * scale));
            const bool fits = c * cw <= roomX && rows * ch <= roomY;
            if ((fits && !bestFits) || (fits == bestFits && scale > best)) {  // fewer columns win a tie
                best = scale;
                bestFits = fits;
                columns = c;
                w = cw;
                h = ch;
            }
        }
    }
    const int rows = (n + columns - 1) / columns;
    const int stepX = Step(columns, w, roomX), stepY = Step(rows, h, roomY);
    for (int k = 0; k < n; ++k) {
        const int left = view.left + (k / rows) * stepX, top = view.top + (k % rows) * stepY;
        out[static_cast<std::size_t>(k)] = Rect{left, top, left + w, top + h};
    }
}

Rect KeptInView(const Rect& panel, const Rect& view) {
    const int shownX = std::min(panel.right, view.right) - std::max(panel.left, view.left);
    const int shownY = std::min(panel.bottom, view.bottom) - std::max(panel.top, view.top);
    const int w = Width(panel), h = Height(panel);
    if (shownX >= std::min(MinShown, w) && shownY >= std::min(MinShown, h)) return panel;
    const int left = Into(panel.left, w, view.left, view.right);
    const int top = Into(panel.top, h, view.top, view.bottom);
    return Rect{left, top, left + w, top + h};
}

Rect FittedToScreen(const Rect& window, const Rect& screen) {
    const int w = std::min(Width(window), Width(screen)), h = std::min(Height(window), Height(screen));
    const int left = Into(window.left, w, screen.left, screen.right);
    const int top = Into(window.top, h, screen.top, screen.bottom);
    return Rect{left, top, left + w, top + h};
}

}  // namespace kestal

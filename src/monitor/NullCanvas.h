// A canvas that draws nothing: passes without a window still compute everything.
#pragma once

#include <utility>

#include "monitor/Canvas.h"

namespace kestal {

// Reports a size and remembers the selected text colour, pen and font, so layout and
// save-and-restore code behave as on a real canvas.
class NullCanvas : public Canvas {
  public:
    // Layout is computed from this size, so it decides the coordinates that drawing code works
    // out.
    NullCanvas(int width = 240, int height = 100) : width_(width), height_(height) {}
    int Width() const override { return width_; }
    int Height() const override { return height_; }
    void FillRect(int, int, int, int, Color) override {}
    void Rectangle(int, int, int, int) override {}
    void MoveTo(int, int) override {}
    void LineTo(int, int) override {}
    void Path(const PathStep*, int) override {}
    void TextOut(int, int, std::string_view) override {}
    // The setters return the previous value, which callers hand back to restore it.
    Color SetTextColor(Color c) override { return std::exchange(text_, c); }
    Pen SelectPen(Pen p) override { return std::exchange(pen_, p); }
    Font SelectFont(Font f) override { return std::exchange(font_, f); }

  private:
    int width_, height_;
    Color text_;
    Pen pen_;
    Font font_;
};

}  // namespace kestal

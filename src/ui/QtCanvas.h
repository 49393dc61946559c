// Canvas over a QPainter, with the semantics the panel and view drawing assume: right and bottom
// edges exclusive, Rectangle outlined with the current pen over a white fill, lines that leave out
// their end point, text on an opaque white cell. Everything it paints is opaque, so its solid spans
// are gathered by colour and painted when another colour or a text comes, or when the canvas goes
// (which must be before its painter ends).
#pragma once

#include <QFont>
#include <QPainter>
#include <QRegion>

#include "monitor/Canvas.h"
#include "monitor/CanvasRecording.h"
#include "ui/FillBatch.h"

namespace kestal {

// The Qt font that stands for a face and pixel size the drawing code asks for.
QFont QtFontFor(const Font& font);

class QtCanvas final : public Canvas {
  public:
    QtCanvas(QPainter& painter, int width, int height);
    // Painting only what lies within clip, which the caller keeps while the canvas lives: the
    // rest of the painter's device is left as it was.
    QtCanvas(QPainter& painter, int width, int height, const ChangedArea& clip);
    ~QtCanvas() override;
    QtCanvas(const QtCanvas&) = delete;
    QtCanvas& operator=(const QtCanvas&) = delete;

    int Width() const override { return width_; }
    int Height() const override { return height_; }
    void FillRect(int left, int top, int right, int bottom, Color color) override;
    void Rectangle(int left, int top, int right, int bottom) override;
    void MoveTo(int x, int y) override;
    void LineTo(int x, int y) override;
    void Path(const PathStep* steps, int count) override;
    void TextOut(int x, int y, std::string_view utf8) override;
    Color SetTextColor(Color color) override;
    Pen SelectPen(Pen pen) override;
    Font SelectFont(Font font) override;
    void DrawPixels(int x, int y, int width, int height, const std::uint32_t* pixels) override;

  private:
    // Paints through QPainter what only it draws (glyphs, wide lines, blocks), within box: cut
    // to the clip where the clip does not hold all of box.
    template <typename Draw>
    void PaintWithin(const ChangedArea::Box& box, Draw draw);

    QPainter& painter_;
    const ChangedArea* clip_ = nullptr;
    int width_;
    int height_;
    FillBatch fills_{painter_, width_, height_};
    Color textColor_ = colors::Black;
    Pen pen_{};
    Font font_{};
    QFont qfont_;
    int penX_ = 0;
    int penY_ = 0;
};

// Where after, painted by a QtCanvas, may differ from before: changed starts again over after's area.
void FindChanges(const CanvasRecording& before, const CanvasRecording& after, ChangedArea& changed,
                 std::size_t sameFirstCalls = 0);
// The part of the screen that shows changed: its bands' bounds widened to blocks of columns, so
// that neighbouring bands join into few rectangles.
QRegion ScreenRegion(const ChangedArea& changed);

// A recorded drawing on painter over the recording's area, white where the drawing leaves it.
void PaintRecording(QPainter& painter, const CanvasRecording& drawing);
// The same within clip only; the rest of painter's device is left as it was.
void PaintRecording(QPainter& painter, const CanvasRecording& drawing, const ChangedArea& clip);

}  // namespace kestal

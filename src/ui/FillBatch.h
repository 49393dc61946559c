// Solid spans of one colour, painted in few QPainter calls: a panel's pass draws hundreds of bars
// and step segments, and what QPainter costs is its calls and its rows, not its pixels. Into a
// plain image of the painter's, spans narrower than a few pixels are written straight, a store a
// pixel, as they come; wider ones are gathered for QPainter, whose fills are vectorised. On any
// other device a span that continues the last one along the same rows or columns joins it, and
// spans one pixel wide that follow each other from left to right, such as the spectrum's bars,
// are painted as the bands of rows that cover the same pixels: a row of a band is one run, where
// a column costs a call a row.
#pragma once

#include <QImage>
#include <QPainter>
#include <vector>

#include "monitor/Canvas.h"
#include "monitor/ChangedArea.h"

namespace kestal {

// The pixels of the image a painter paints on, where a pixel written into them is what the
// painter would paint: 32 bits a pixel, not shared (a write would part it from the painter's), no
// clip set, no blending, moved by whole pixels only (a widget painted into its window's store).
struct PainterPixels {
    QRgb* bits = nullptr;                            // the image's first pixel
    qsizetype stride = 0;                            // pixels from one row to the next
    QImage::Format format = QImage::Format_Invalid;  // the image's
    int dx = 0, dy = 0;                              // where the painter's (0, 0) lies in the image
    // The painter's columns and rows that may be written: in the image, and in the area asked for.
    int left = 0, top = 0, right = 0, bottom = 0;

    explicit operator bool() const { return bits != nullptr; }
    // The pixel at the painter's (x, y), which lies within the limits.
    QRgb* At(int x, int y) const { return bits + (y + dy) * stride + (x + dx); }
};
// The pixels of the painter's [0, width) x [0, height); none when they cannot be written straight.
PainterPixels PixelsOf(QPainter& painter, int width, int height);

class FillBatch {
  public:
    // Paints within [0, width) x [0, height) of the painter.
    FillBatch(QPainter& painter, int width, int height);
    FillBatch(const FillBatch&) = delete;
    FillBatch& operator=(const FillBatch&) = delete;

    // From now on only the pixels within area are painted: a span is cut to it. The area is
    // kept by the caller while the batch lives.
    void ClipTo(const ChangedArea& area);
    // Whether any of the span lies where the batch paints (anywhere, when it is not clipped).
    bool Touches(int left, int top, int right, int bottom) const;
    // Right and bottom exclusive; an empty span adds nothing. Another colour paints the batch first.
    void Add(int left, int top, int right, int bottom, Color color);
    // The same for a span one column wide, rows [top, bottom): a bar, a step of a template.
    void AddColumn(int x, int top, int bottom, Color color) {
        if (bottom <= top || (clip_ && !clip_->AnyDown(x, top, bottom))) return;
        if (!(color == color_)) Paint();
        color_ = color;
        AddColumnWithin(x, top, bottom);
    }
    // Paints what was gathered and empties the batch.
    void Paint();
    // The painter's pixels, where they are written straight.
    const PainterPixels& Pixels() const { return pixels_; }

  private:
    struct Span {
        int left, top, right, bottom;
    };
    // Rows [top, bottom) covered by every column since start.
    struct Band {
        int top, bottom, start;
    };
    static constexpr int Capacity = 512;

    // Joins the span to the last of list when the two make one rectangle: along a column, or
    // also along a row.
    static bool Joined(Span* list, int count, const Span& span, bool alongRows);
    // A span within the clip, of the batch's colour.
    void AddWithin(int left, int top, int right, int bottom);
    // A column of the batch's colour, cut to the clip.
    void AddColumnWithin(int x, int top, int bottom);
    void Write(int left, int top, int right, int bottom);
    void PaintSpans();
    void PaintColumnsAsBands();
    void PaintRects(const QRect* rects, int count);

    QPainter& painter_;
    const ChangedArea* clip_ = nullptr;
    // The painter's pixels, when spans may be written into them straight.
    PainterPixels pixels_;
    Color color_{};
    int spanCount_ = 0;
    int columnCount_ = 0;
    Span spans_[Capacity];
    Span columns_[Capacity];        // one pixel wide, each right of the one before
    Band bands_[2 * Capacity + 1];  // open bands, top to bottom, around the middle
};

}  // namespace kestal

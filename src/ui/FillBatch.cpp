/*
 * Gathers rectangles of one colour and paints them with few QPainter calls, or writes them
 * straight into the target image where that gives the same pixels. Add cuts a fill to the clip;
 * AddWithin then writes it at once or keeps it in columns_ or spans_. Paint empties both lists,
 * and runs when Add gets a new colour or a list is full. Within one colour the painting order does
 * not matter, which is what allows joining and regrouping. Right and bottom edges are exclusive
 * throughout.
 */
#include "ui/FillBatch.h"

#include <QPaintEngine>
#include <algorithm>
#include <climits>
#include <cmath>

namespace kestal {

namespace {

constexpr int RectsPerCall = 128;
// QPainter fills a rectangle row by row, a call a row: right for wide rows, costly for the narrow
// columns of bars and steps, which go straight into the image where they can.
constexpr int NarrowestForPainter = 16;
// Spans this narrow are cut to the clip column by column, wider ones band by band.
constexpr int NarrowColumns = 2;

}  // namespace

// Gives direct access only where a plain store equals what the painter would do: a 32-bit image,
// no clipping, a shift by whole pixels at most, and source-over at full opacity. Otherwise the
// result is empty and fills go through QPainter.
PainterPixels PixelsOf(QPainter& painter, int width, int height) {
    QPaintEngine* engine = painter.paintEngine();
    QPaintDevice* device = engine ? engine->paintDevice() : nullptr;
    if (!device || device->devType() != QInternal::Image) return {};
    auto* image = static_cast<QImage*>(device);
    const QImage::Format format = image->format();
    const bool opaque32 = format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
                          format == QImage::Format_ARGB32_Premultiplied;
    const QTransform move = painter.deviceTransform();
    const bool plain = !painter.hasClipping() && move.type() <= QTransform::TxTranslate &&
                       move.dx() == std::round(move.dx()) && move.dy() == std::round(move.dy()) &&
                       painter.compositionMode() == QPainter::CompositionMode_SourceOver &&
                       painter.opacity() == 1.0;
    // bits() makes a shared QImage copy its pixels first, so only an unshared image is taken.
    if (!opaque32 || !plain || !image->isDetached()) return {};
    const int dx = static_cast<int>(move.dx()), dy = static_cast<int>(move.dy());
    // The stride is counted in pixels, and the last four values are limits in painter coordinates.
    // With dx = -5, an image 100 wide and width 200, columns 5 to 105 may be written, which are
    // image columns 0 to 100.
    return {reinterpret_cast<QRgb*>(image->bits()),
            image->bytesPerLine() / 4,
            format,
            dx,
            dy,
            std::max(0, -dx),
            std::max(0, -dy),
            std::min(width, image->width() - dx),
            std::min(height, image->height() - dy)};
}

// pixels_ is worked out once, here. The painter's transform, clipping, opacity and composition
// mode and the image itself must stay as they are while the batch is in use.
FillBatch::FillBatch(QPainter& painter, int width, int height)
    : painter_(painter), pixels_(PixelsOf(painter, width, height)) {}

// Tries only the newest entry and grows it if both together form an exact rectangle; touching is
// enough. Rows 0 to 10 and 10 to 20 over the same columns become 0 to 20. alongRows is false for
// columns_, whose entries must stay one pixel wide.
bool FillBatch::Joined(Span* list, int count, const Span& span, bool alongRows) {
    if (count == 0) return false;
    Span& last = list[count - 1];
    if (span.left == last.left && span.right == last.right && span.top <= last.bottom &&
        span.bottom >= last.top) {
        last.top = std::min(last.top, span.top);
        last.bottom = std::max(last.bottom, span.bottom);
        return true;
    }
    if (alongRows && span.top == last.top && span.bottom == last.bottom && span.left <= last.right &&
        span.right >= last.left) {
        last.left = std::min(last.left, span.left);
        last.right = std::max(last.right, span.right);
        return true;
    }
    return false;
}

// Keeps a pointer, so area must outlive its use here. Fills are cut when they are added; those
// already held are not cut again.
void FillBatch::ClipTo(const ChangedArea& area) {
    clip_ = &area;
}

bool FillBatch::Touches(int left, int top, int right, int bottom) const {
    if (right <= left || bottom <= top) return false;
    if (!clip_) return true;
    top = std::max(top, 0);
    bottom = std::min(bottom, clip_->Height());
    if (right - left <= NarrowColumns) {
        for (int x = left; x < right; ++x)
            if (clip_->AnyDown(x, top, bottom)) return true;
        return false;
    }
    // bottom is exclusive, so the last band is that of row bottom - 1. The cut above may have left
    // no rows, hence top < bottom in the condition.
    for (int band = clip_->BandOf(top), last = clip_->BandOf(bottom - 1); top < bottom && band <= last;
         ++band)
        if (clip_->AnyIn(band, left, right)) return true;
    return false;
}

void FillBatch::Add(int left, int top, int right, int bottom, Color color) {
    if (right - left == 1) {  // a column: passed over at once where the clip has none of it
        AddColumn(left, top, bottom, color);
        return;
    }
    if (right <= left || bottom <= top) return;
    // Held spans carry no colour of their own and are painted in color_, so they must go out
    // before it changes.
    if (!(color == color_)) Paint();
    color_ = color;
    if (!clip_) {
        AddWithin(left, top, right, bottom);
        return;
    }
    top = std::max(top, 0);
    bottom = std::min(bottom, clip_->Height());
    if (bottom <= top) return;
    if (right - left <= NarrowColumns) {
        for (int x = left; x < right; ++x) AddColumnWithin(x, top, bottom);
        return;
    }
    // Band by band, run by run; a run that continues the one above makes one piece with it.
    int pieceTop = 0, pieceBottom = 0, pieceLeft = 0, pieceRight = 0;
    for (int band = clip_->BandOf(top), last = clip_->BandOf(bottom - 1); band <= last; ++band) {
        const int t = std::max(top, band * ChangedArea::BandRows);
        const int b = std::min(bottom, (band + 1) * ChangedArea::BandRows);
        clip_->ForEachRun(band, left, right, [&](int l, int r) {
            // Only the latest piece can grow. A run from 10 to 40 repeated in the next band
            // extends it, but after a band with two runs the piece is the second one, and the
            // first run of the next band starts afresh.
            if (l == pieceLeft && r == pieceRight && t == pieceBottom) {
                pieceBottom = b;
                return;
            }
            AddWithin(pieceLeft, pieceTop, pieceRight, pieceBottom);
            pieceTop = t;
            pieceBottom = b;
            pieceLeft = l;
            pieceRight = r;
        });
    }
    // The last piece is still open here. If no run was found it is all zeros, and AddWithin drops
    // it as empty, as it does with the starting piece.
    AddWithin(pieceLeft, pieceTop, pieceRight, pieceBottom);
}

// Takes its colour from color_, which must be set before the call.
void FillBatch::AddColumnWithin(int x, int top, int bottom) {
    if (!pixels_) {
        const auto add = [&](int t, int b) { AddWithin(x, t, x + 1, b); };
        if (clip_)
            clip_->ForEachRunDown(x, top, bottom, add);
        else
            add(top, bottom);
        return;
    }
    // Straight into the image, run by run: most of a pass's bars and steps are such columns.
    if (x < pixels_.left || x >= pixels_.right) return;
    top = std::max(top, pixels_.top);
    bottom = std::min(bottom, pixels_.bottom);
    if (bottom <= top) return;
    const QRgb pixel = qRgb(color_.r, color_.g, color_.b);
    const qsizetype stride = pixels_.stride;
    // Taken after the cut, so first is the pixel in row top and each run is measured from there.
    // end lies whole strides away, so p meets it exactly.
    QRgb* const first = pixels_.At(x, top);
    const auto write = [&](int t, int b) {
        for (QRgb *p = first + (t - top) * stride, *end = first + (b - top) * stride; p != end; p += stride)
            *p = pixel;
    };
    if (clip_)
        clip_->ForEachRunDown(x, top, bottom, write);
    else
        write(top, bottom);
}

void FillBatch::AddWithin(int left, int top, int right, int bottom) {
    if (right <= left || bottom <= top) return;
    if (pixels_ && right - left < NarrowestForPainter) {
        Write(left, top, right, bottom);
        return;
    }
    const Span span{left, top, right, bottom};
    // With no column held this is left - 1, so any column can be the first.
    const int lastColumn = columnCount_ > 0 ? columns_[columnCount_ - 1].left : left - 1;
    // columns_ keeps rising x with one entry per x, as PaintColumnsAsBands requires. If the last
    // one is x 7, rows 0 to 5, then x 8 is appended, while x 6, or x 7 with rows 8 to 9, goes to
    // spans_.
    if (right - left == 1 && left >= lastColumn) {
        if (Joined(columns_, columnCount_, span, false)) return;  // the same column, longer
        if (left > lastColumn) {
            if (columnCount_ == Capacity) Paint();
            columns_[columnCount_++] = span;
            return;
        }
    }
    if (Joined(spans_, spanCount_, span, true)) return;
    if (spanCount_ == Capacity) Paint();
    spans_[spanCount_++] = span;
}

void FillBatch::Write(int left, int top, int right, int bottom) {
    left = std::max(left, pixels_.left);
    top = std::max(top, pixels_.top);
    right = std::min(right, pixels_.right);
    bottom = std::min(bottom, pixels_.bottom);
    if (right <= left || bottom <= top) return;
    // qRgb sets alpha to 255, so the value is the same pixel in all three accepted formats,
    // premultiplied or not.
    const QRgb pixel = qRgb(color_.r, color_.g, color_.b);
    const qsizetype stride = pixels_.stride;
    QRgb* row = pixels_.At(left, top);
    const int width = right - left;
    if (width == 1) {
        for (int y = top; y < bottom; ++y, row += stride) *row = pixel;
        return;
    }
    for (int y = top; y < bottom; ++y, row += stride)
        for (int x = 0; x < width; ++x) row[x] = pixel;
}

void FillBatch::Paint() {
    if (columnCount_ > 0) PaintColumnsAsBands();
    if (spanCount_ > 0) PaintSpans();
    spanCount_ = columnCount_ = 0;
}

void FillBatch::PaintSpans() {
    QRect rects[RectsPerCall];
    for (int done = 0; done < spanCount_;) {
        // 300 spans go out as 128, 128 and 44.
        const int n = std::min(spanCount_ - done, RectsPerCall);
        for (int i = 0; i < n; ++i) {
            const Span& s = spans_[done + i];
            rects[i] = QRect(s.left, s.top, s.right - s.left, s.bottom - s.top);
        }
        PaintRects(rects, n);
        done += n;
    }
}

// Sweeps the columns from left to right. The rows open are those of the last column, in bands
// by the column where they began; a row the next column leaves closes its band's part there.
void FillBatch::PaintColumnsAsBands() {
    QRect rects[RectsPerCall];
    int n = 0;
    const auto close = [&](const Band& band, int top, int bottom, int end) {
        if (n == RectsPerCall) {
            PaintRects(rects, n);
            n = 0;
        }
        rects[n++] = QRect(band.start, top, end - band.start, bottom - top);
    };
    // Bands are added at both ends, so the list starts in the middle. From top to bottom they join
    // without gaps and cover exactly the rows of the last column.
    int head = Capacity, tail = Capacity;  // bands_[head, tail)
    // Makes the first column count as a neighbour, not as a gap.
    int previous = columns_[0].left - 1;
    for (int i = 0; i < columnCount_; ++i) {
        const Span& column = columns_[i];
        const int x = column.left;
        if (x != previous + 1) {  // a gap closes every band
            for (; head < tail; ++head)
                close(bands_[head], bands_[head].top, bands_[head].bottom, previous + 1);
        }
        // Ends the rows above the new column: a band wholly above is closed and dropped, one that
        // straddles the edge is closed only down to column.top. With x 4 over rows 0 to 10 and x 5
        // over 3 to 12, rows 0 to 3 are closed one pixel wide, rows 3 to 10 stay open from x 4,
        // and rows 10 to 12 open at x 5.
        while (head < tail && bands_[head].top < column.top) {
            Band& band = bands_[head];
            if (band.bottom > column.top) {
                close(band, band.top, column.top, x);
                band.top = column.top;
                break;
            }
            close(band, band.top, band.bottom, x);
            ++head;
        }
        while (head < tail && bands_[tail - 1].bottom > column.bottom) {
            Band& band = bands_[tail - 1];
            if (band.top < column.bottom) {
                close(band, column.bottom, band.bottom, x);
                band.bottom = column.bottom;
                break;
            }
            close(band, band.top, band.bottom, x);
            --tail;
        }
        // Nothing is open after a gap or when the column shares no row with the last one; the list
        // then starts again from the middle.
        if (head == tail) {
            head = Capacity;
            tail = Capacity + 1;
            bands_[head] = Band{column.top, column.bottom, x};
        } else {
            // What the column has beyond the open rows becomes new bands starting at x, at most
            // one above and one below.
            if (column.top < bands_[head].top) {
                --head;
                bands_[head] = Band{column.top, bands_[head + 1].top, x};
            }
            if (column.bottom > bands_[tail - 1].bottom) {
                bands_[tail] = Band{bands_[tail - 1].bottom, column.bottom, x};
                ++tail;
            }
        }
        previous = x;
    }
    for (; head < tail; ++head) close(bands_[head], bands_[head].top, bands_[head].bottom, previous + 1);
    PaintRects(rects, n);
}

// Drawing several rectangles leaves the painter's pen and brush changed, so later drawing must set
// its own.
void FillBatch::PaintRects(const QRect* rects, int count) {
    const QColor color(color_.r, color_.g, color_.b);
    if (count == 1) {
        painter_.fillRect(rects[0], color);
    } else if (count > 1) {
        painter_.setPen(Qt::NoPen);  // a filled QRect without a pen covers exactly its pixels
        painter_.setBrush(color);
        painter_.drawRects(rects, count);
    }
}

}  // namespace kestal

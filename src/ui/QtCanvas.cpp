#include "ui/QtCanvas.h"

#include <QFontMetrics>
#include <QGlyphRun>
#include <QString>
#include <algorithm>
#include <cstdlib>
#include <map>
#include <tuple>
#include <vector>

#include "ui/ShapedText.h"

namespace kestal {

namespace {

QColor ToQColor(Color c) {
    return QColor(c.r, c.g, c.b);
}

constexpr int SystemFontPixels = 13;

// A font asked for with a character width is stretched (or condensed) so that its average
// character is that wide, as the drawing code's text positions assume. Window thread only.
int StretchForAverageWidth(const QFont& font, int width) {
    static std::map<std::tuple<QString, int, bool, int>, int> known;
    const auto key = std::tuple{font.families().join(','), font.pixelSize(), font.bold(), width};
    if (const auto it = known.find(key); it != known.end()) return it->second;
    const qreal natural = QFontMetricsF(font).averageCharWidth();
    const int stretch = natural > 0 ? std::clamp(qRound(100 * width / natural), 50, 200) : 100;
    known.emplace(key, stretch);
    return stretch;
}

// Where a text written again paints otherwise. In the same place, font and colour: the glyphs
// that are not the same glyph in the same place, in either text, and the end of the longer white
// cell; the glyphs that stay are drawn in the same order, so their pixels stay too.
void AddTextChange(const CanvasRecording::PlacedText& before, const CanvasRecording::PlacedText& after,
                   ChangedArea& changed) {
    MakeRoomForTexts(2);
    const auto addCell = [&](const CanvasRecording::PlacedText& t) {
        if (!t.utf8.empty()) changed.Add(CellWithGlyphs(t.x, t.y, Shaped(t.font, nullptr, t.utf8)));
    };
    if (before.x != after.x || before.y != after.y || !(before.font == after.font) ||
        !(before.color == after.color) || before.utf8.empty() || after.utf8.empty()) {
        addCell(before);
        addCell(after);
        return;
    }
    const ShapedText& was = Shaped(before.font, nullptr, before.utf8);
    const ShapedText& now = Shaped(after.font, nullptr, after.utf8);
    const int x = after.x, y = after.y;
    const auto same = [&](const ShapedText::Glyph& a, const ShapedText::Glyph& b) {
        return a.index == b.index && a.position.x() == b.position.x() && a.position.y() == b.position.y() &&
               was.faceNumbers[static_cast<std::size_t>(a.run)] ==
                   now.faceNumbers[static_cast<std::size_t>(b.run)];
    };
    const std::vector<ShapedText::Glyph>&o = was.glyphs, &n = now.glyphs;
    std::size_t head = 0, tail = 0;
    while (head < o.size() && head < n.size() && same(o[head], n[head])) ++head;
    while (tail < o.size() - head && tail < n.size() - head &&
           same(o[o.size() - 1 - tail], n[n.size() - 1 - tail]))
        ++tail;
    const std::size_t oldEnd = o.size() - tail, newEnd = n.size() - tail;
    if (oldEnd - head == newEnd - head) {
        // As many glyphs between: figures of a fixed width, compared one by one.
        for (std::size_t i = head; i < oldEnd; ++i) {
            if (same(o[i], n[i])) continue;
            changed.Add(GlyphBox(x, y, was, o[i]));
            changed.Add(GlyphBox(x, y, now, n[i]));
        }
    } else {
        for (std::size_t i = head; i < oldEnd; ++i) changed.Add(GlyphBox(x, y, was, o[i]));
        for (std::size_t i = head; i < newEnd; ++i) changed.Add(GlyphBox(x, y, now, n[i]));
    }
    if (was.advance != now.advance)
        changed.Add({x + std::min(was.advance, now.advance), y, x + std::max(was.advance, now.advance),
                     y + now.height});
}

}  // namespace

QFont QtFontFor(const Font& font) {
    QFont f;
    if (font.face.empty()) {
        f.setFamilies({QStringLiteral("DejaVu Sans")});
        f.setPixelSize(SystemFontPixels);
    } else {
        // "Arial Cyr" is metric-compatible with Liberation Sans; dialog faces take DejaVu Sans.
        const bool arial = font.face.starts_with("Arial");
        f.setFamilies(arial ? QStringList{"Liberation Sans", "DejaVu Sans"}
                            : QStringList{"DejaVu Sans", "Liberation Sans"});
        f.setPixelSize(font.height > 0 ? font.height : SystemFontPixels);
    }
    f.setBold(font.bold);
    f.setStyleHint(QFont::SansSerif);
    // A font asked for by its average character width is narrowed (or widened) to it.
    if (font.width > 0) f.setStretch(StretchForAverageWidth(f, font.width));
    return f;
}

QtCanvas::QtCanvas(QPainter& painter, int width, int height)
    : painter_(painter), width_(width), height_(height), qfont_(QtFontFor(font_)) {
    painter_.setRenderHint(QPainter::Antialiasing, false);
    painter_.setFont(qfont_);
}

QtCanvas::QtCanvas(QPainter& painter, int width, int height, const ChangedArea& clip)
    : QtCanvas(painter, width, height) {
    clip_ = &clip;
    fills_.ClipTo(clip);
}

template <typename Draw>
void QtCanvas::PaintWithin(const ChangedArea::Box& box, Draw draw) {
    fills_.Paint();  // what came before lies under it
    if (!clip_ || clip_->Covers(box)) {
        draw();
        return;
    }
    QRegion within;
    for (const ChangedArea::Box& b : clip_->Boxes(box))
        within += QRect(b.left, b.top, b.right - b.left, b.bottom - b.top);
    painter_.save();
    painter_.setClipRegion(within, Qt::IntersectClip);
    draw();
    painter_.restore();
}

QtCanvas::~QtCanvas() {
    fills_.Paint();
}

void QtCanvas::FillRect(int left, int top, int right, int bottom, Color color) {
    fills_.Add(left, top, right, bottom, color);
}

void QtCanvas::Rectangle(int left, int top, int right, int bottom) {
    if (right <= left || bottom <= top) return;
    const int w = pen_.width < 1 ? 1 : pen_.width;
    fills_.Add(left, top, right, bottom, colors::White);
    // The outline lies inside the box, w pixels thick on each side.
    fills_.Add(left, top, right, top + w, pen_.color);
    fills_.Add(left, bottom - w, right, bottom, pen_.color);
    fills_.Add(left, top, left + w, bottom, pen_.color);
    fills_.Add(right - w, top, right, bottom, pen_.color);
}

void QtCanvas::MoveTo(int x, int y) {
    penX_ = x;
    penY_ = y;
}

void QtCanvas::LineTo(int x, int y) {
    const int reach = pen_.width <= 1 ? 0 : pen_.width;
    // The batch cuts spans to where the canvas paints; other lines are skipped whole when they
    // lie outside it.
    if (pen_.width <= 1 && x == penX_) {
        // Along a column, from the current point to the one before the end: a bar.
        if (y > penY_)
            fills_.AddColumn(x, penY_, y, pen_.color);
        else if (y < penY_)
            fills_.AddColumn(x, y + 1, penY_ + 1, pen_.color);
    } else if (pen_.width <= 1 && y == penY_) {
        // Along a row: one span.
        const int lastX = x - (x > penX_) + (x < penX_);
        fills_.Add(std::min(penX_, lastX), y, std::max(penX_, lastX) + 1, y + 1, pen_.color);
    } else if (pen_.width <= 1 && std::abs(x - penX_) == 1 && std::abs(y - penY_) == 1) {
        // A diagonal step: Bresenham's one pixel, the current point.
        fills_.AddColumn(penX_, penY_, penY_ + 1, pen_.color);
    } else if (pen_.width <= 1 && std::abs(x - penX_) == 1 && std::abs(y - penY_) >= 2) {
        // A step to the next column, as the templates' lines at one pixel a byte are: Bresenham's
        // steps put the first half of the rows, rounded up, in the first column, the rest in the
        // second.
        const int rows = std::abs(y - penY_), sy = y > penY_ ? 1 : -1, first = (rows + 1) / 2;
        const int firstEnd = penY_ + sy * (first - 1), secondStart = penY_ + sy * first, last = y - sy;
        fills_.AddColumn(penX_, std::min(penY_, firstEnd), std::max(penY_, firstEnd) + 1, pen_.color);
        fills_.AddColumn(x, std::min(secondStart, last), std::max(secondStart, last) + 1, pen_.color);
    } else if (!fills_.Touches(std::min(penX_, x) - reach, std::min(penY_, y) - reach,
                               std::max(penX_, x) + 1 + reach, std::max(penY_, y) + 1 + reach)) {
        // Nothing of it lies where the canvas paints.
    } else if (pen_.width <= 1) {
        // Bresenham from the current point, the end point left out, in runs along the line's
        // longer direction.
        int cx = penX_, cy = penY_;
        const int dx = std::abs(x - cx), sx = cx < x ? 1 : -1;
        const int dy = -std::abs(y - cy), sy = cy < y ? 1 : -1;
        const bool steep = -dy > dx;
        int err = dx + dy;
        int runX = cx, runY = cy;
        while (cx != x || cy != y) {
            const int px = cx, py = cy;
            const int e2 = 2 * err;
            if (e2 >= dy) {
                err += dy;
                cx += sx;
            }
            if (e2 <= dx) {
                err += dx;
                cy += sy;
            }
            if ((cx == x && cy == y) || (steep ? cx != px : cy != py)) {
                fills_.Add(std::min(runX, px), std::min(runY, py), std::max(runX, px) + 1,
                           std::max(runY, py) + 1, pen_.color);
                runX = cx;
                runY = cy;
            }
        }
    } else {
        PaintWithin({std::min(penX_, x) - reach, std::min(penY_, y) - reach, std::max(penX_, x) + 1 + reach,
                     std::max(penY_, y) + 1 + reach},
                    [&] {
                        painter_.setPen(QPen(ToQColor(pen_.color), pen_.width, Qt::SolidLine, Qt::RoundCap,
                                             Qt::RoundJoin));
                        painter_.drawLine(penX_, penY_, x, y);
                    });
    }
    penX_ = x;
    penY_ = y;
}

void QtCanvas::Path(const PathStep* steps, int count) {
    // Canvas::Path's steps, called here without a virtual call each: the class is final.
    for (int i = 0; i < count; ++i) {
        if (steps[i].move)
            MoveTo(steps[i].x, steps[i].y);
        else
            LineTo(steps[i].x, steps[i].y);
    }
}

void QtCanvas::TextOut(int x, int y, std::string_view utf8) {
    if (utf8.empty()) return;
    MakeRoomForTexts(1);
    const ShapedText& text = Shaped(font_, &qfont_, utf8);
    const ChangedArea::Box reach = CellWithGlyphs(x, y, text);
    if (!fills_.Touches(reach.left, reach.top, reach.right, reach.bottom)) return;
    fills_.Add(x, y, x + text.advance, y + text.height, colors::White);
    if (fills_.Pixels()) {
        fills_.Paint();  // the cell lies under the glyphs
        if (WriteGlyphs(fills_.Pixels(), clip_, x, y, text, qRgb(textColor_.r, textColor_.g, textColor_.b)))
            return;
    }
    const QPointF origin(x, y);
    if (!clip_ || clip_->Covers(reach)) {
        PaintWithin(reach, [&] {
            painter_.setPen(ToQColor(textColor_));
            for (const QGlyphRun& run : text.runs) painter_.drawGlyphRun(origin, run);
        });
        return;
    }
    // Only the glyphs that reach into the clip: of a readout, the figures that changed.
    struct Part {
        QList<quint32> indexes;
        QList<QPointF> positions;
    };
    std::vector<Part> parts(static_cast<std::size_t>(text.runs.size()));
    ChangedArea::Box drawn{reach.right, reach.top, reach.left, reach.bottom};
    for (const ShapedText::Glyph& glyph : text.glyphs) {
        const ChangedArea::Box box = GlyphBox(x, y, text, glyph);
        if (!fills_.Touches(box.left, box.top, box.right, box.bottom)) continue;
        Part& part = parts[static_cast<std::size_t>(glyph.run)];
        part.indexes.append(glyph.index);
        part.positions.append(glyph.position);
        drawn.left = std::min(drawn.left, box.left);
        drawn.right = std::max(drawn.right, box.right);
    }
    if (drawn.right <= drawn.left) return;
    PaintWithin(drawn, [&] {
        painter_.setPen(ToQColor(textColor_));
        for (std::size_t r = 0; r < parts.size(); ++r) {
            if (parts[r].indexes.isEmpty()) continue;
            QGlyphRun run = text.runs[static_cast<qsizetype>(r)];
            run.setGlyphIndexes(parts[r].indexes);
            run.setPositions(parts[r].positions);
            painter_.drawGlyphRun(origin, run);
        }
    });
}

Color QtCanvas::SetTextColor(Color color) {
    const Color previous = textColor_;
    textColor_ = color;
    return previous;
}

Pen QtCanvas::SelectPen(Pen pen) {
    const Pen previous = pen_;
    pen_ = pen;
    return previous;
}

Font QtCanvas::SelectFont(Font font) {
    const Font previous = font_;
    font_ = font;
    qfont_ = QtFontFor(font_);
    painter_.setFont(qfont_);
    return previous;
}

void QtCanvas::DrawPixels(int x, int y, int width, int height, const std::uint32_t* pixels) {
    if (width <= 0 || height <= 0 || !fills_.Touches(x, y, x + width, y + height)) return;
    PaintWithin({x, y, x + width, y + height}, [&] {
        const QImage block(reinterpret_cast<const uchar*>(pixels), width, height, width * 4,
                           QImage::Format_RGB32);
        painter_.drawImage(QPoint(x, y), block);
    });
}

void FindChanges(const CanvasRecording& before, const CanvasRecording& after, ChangedArea& changed,
                 std::size_t sameFirstCalls) {
    changed.Start(after.Width(), after.Height());
    after.AddChangesSince(before, AddTextChange, changed, sameFirstCalls);
}

QRegion ScreenRegion(const ChangedArea& changed) {
    if (changed.Whole()) return QRegion(0, 0, changed.Width(), changed.Height());
    // Every rectangle costs a request to the X server of its own, every pixel a write into the
    // window's store (the costlier, from memory not in the cache): runs are widened to half cache
    // lines of the store's rows, and runs one of those apart join.
    constexpr int JoinedGap = 2 * ChangedArea::BlockColumns;
    std::vector<QRect> rects;
    for (int band = 0; band < changed.Bands(); ++band) {
        const int top = band * ChangedArea::BandRows;
        const int height = std::min(ChangedArea::BandRows, changed.Height() - top);
        int left = 0, right = 0;
        const auto close = [&] {
            if (right > left) rects.emplace_back(left, top, right - left, height);
        };
        changed.ForEachBlockRun(band, [&](int l, int r) {
            if (right + JoinedGap >= l && right > left) {
                right = std::max(right, r);
                return;
            }
            close();
            left = l;
            right = r;
        });
        close();
    }
    QRegion region;
    region.setRects(rects.data(), static_cast<int>(rects.size()));
    return region;
}

namespace {

void Paint(QtCanvas& canvas, const CanvasRecording& drawing) {
    // A pass begins by filling the whole panel; only a drawing that does not leaves white showing.
    if (!drawing.CoversWholeArea()) canvas.FillRect(0, 0, drawing.Width(), drawing.Height(), colors::White);
    drawing.Replay(canvas);
}

}  // namespace

void PaintRecording(QPainter& painter, const CanvasRecording& drawing) {
    QtCanvas canvas(painter, drawing.Width(), drawing.Height());
    Paint(canvas, drawing);
}

void PaintRecording(QPainter& painter, const CanvasRecording& drawing, const ChangedArea& clip) {
    QtCanvas canvas(painter, drawing.Width(), drawing.Height(), clip);
    Paint(canvas, drawing);
}

}  // namespace kestal

/*
 * Keeps the pixels of a panel's leading calls, so that a pass writes them as plain colours and
 * draws only what comes after. Follow decides whether those calls are steady and has Make turn
 * them into vertical runs; Paint writes the runs, then replays the rest. A calls_ of zero means no
 * layer, and Paint then draws everything. Paint relies on that count, so Follow must have seen the
 * drawing first.
 */
#include "ui/SteadyLayer.h"

#include <QImage>
#include <algorithm>
#include <limits>
#include <unordered_map>

#include "ui/FillBatch.h"
#include "ui/QtCanvas.h"

namespace kestal {

namespace {

constexpr std::size_t MostRunsPerColumn = 8;

}  // namespace

// On false runs_ may be left half filled; Follow empties it. Runs hold their rows as int16_t,
// hence the limit on height.
bool SteadyLayer::Make(const CanvasRecording& drawing, std::size_t calls) {
    width_ = drawing.Width();
    height_ = drawing.Height();
    if (width_ <= 0 || height_ <= 0 || height_ > std::numeric_limits<std::int16_t>::max()) return false;
    QImage image(width_, height_, QImage::Format_RGB32);
    {
        QPainter painter(&image);
        QtCanvas canvas(painter, width_, height_);
        // A new QImage starts with undefined pixels, so what the drawing may leave bare is filled
        // first.
        if (!drawing.CoversWholeArea()) canvas.FillRect(0, 0, width_, height_, colors::White);
        drawing.Replay(canvas, 0, calls);
    }
    const auto pixel = [&](int x, int y) { return reinterpret_cast<const QRgb*>(image.constScanLine(y))[x]; };
    std::unordered_map<QRgb, int> counts;
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) ++counts[pixel(x, y)];
    background_ = std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                      return a.second < b.second;
                  })->first;
    runs_.clear();
    // Column x has the runs from columnRuns_[x] up to columnRuns_[x + 1]: columns with 2, 0 and 1
    // runs give 0, 2, 2, 3.
    columnRuns_.assign(1, 0);
    for (int x = 0; x < width_; ++x) {
        for (int y = 0; y < height_;) {
            const QRgb colour = pixel(x, y);
            int end = y + 1;
            while (end < height_ && pixel(x, end) == colour) ++end;
            if (colour != background_)
                runs_.push_back({static_cast<std::int16_t>(y), static_cast<std::int16_t>(end), colour});
            y = end;
        }
        // The limit is on the total, not on one column: a width of 100 allows 800 runs.
        if (runs_.size() > MostRunsPerColumn * static_cast<std::size_t>(width_)) return false;
        columnRuns_.push_back(static_cast<std::uint32_t>(runs_.size()));
    }
    return true;
}

void SteadyLayer::Follow(const CanvasRecording& next, std::size_t same) {
    if (calls_ > same) calls_ = 0;
    // Counts of 40 and 40 make the layer; 40 and then 38 wait for another 38.
    if (calls_ == 0 && same > 0 && same == lastSame_ && next.StepsOfFirstCalls(same) >= StepsWorthKeeping)
        calls_ = Make(next, same) ? same : 0;
    if (calls_ == 0) {
        runs_ = {};
        columnRuns_ = {};
    }
    lastSame_ = same;
}

void SteadyLayer::PaintBox(const PainterPixels& pixels, ChangedArea::Box box) const {
    box.left = std::max(box.left, pixels.left);
    box.top = std::max(box.top, pixels.top);
    box.right = std::min(box.right, pixels.right);
    box.bottom = std::min(box.bottom, pixels.bottom);
    if (box.right <= box.left || box.bottom <= box.top) return;
    // Column by column, each pixel written once: the boxes a pass changed are mostly a column or
    // two of a band's rows.
    for (int x = box.left; x < box.right; ++x) {
        const auto column = static_cast<std::size_t>(x);
        QRgb* p = pixels.At(x, box.top);
        int y = box.top;
        // y is the next row to write. With box rows [10, 20) and runs [5, 12) and [15, 30), rows
        // 10 and 11 take the first run's colour, 12 to 14 the background, 15 to 19 the second's.
        for (std::uint32_t i = columnRuns_[column]; i < columnRuns_[column + 1]; ++i) {
            const Run& run = runs_[i];
            if (run.top >= box.bottom) break;
            if (run.bottom <= y) continue;
            for (; y < run.top; ++y, p += pixels.stride) *p = background_;
            for (const int end = std::min<int>(run.bottom, box.bottom); y < end; ++y, p += pixels.stride)
                *p = run.colour;
        }
        for (; y < box.bottom; ++y, p += pixels.stride) *p = background_;
    }
}

void SteadyLayer::Paint(QPainter& painter, const CanvasRecording& drawing, const ChangedArea* clip) const {
    const PainterPixels pixels =
        calls_ > 0 ? PixelsOf(painter, drawing.Width(), drawing.Height()) : PainterPixels{};
    // PaintBox indexes columnRuns_ by column, so a drawing of another width must not get there.
    if (!pixels || width_ != drawing.Width() || height_ != drawing.Height()) {
        if (clip)
            PaintRecording(painter, drawing, *clip);
        else
            PaintRecording(painter, drawing);
        return;
    }
    if (clip) {
        // Every box is written before the replay, because the later calls paint over the layer.
        for (const ChangedArea::Box& box : clip->Boxes()) PaintBox(pixels, box);
        QtCanvas canvas(painter, drawing.Width(), drawing.Height(), *clip);
        drawing.Replay(canvas, calls_, drawing.Calls());
    } else {
        PaintBox(pixels, {0, 0, width_, height_});
        QtCanvas canvas(painter, drawing.Width(), drawing.Height());
        drawing.Replay(canvas, calls_, drawing.Calls());
    }
}

}  // namespace kestal

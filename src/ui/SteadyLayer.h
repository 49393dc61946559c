// The pixels of a panel's first calls while they stay the same from pass to pass. A spectrum's
// templates are a thousand steps and more that the station sends again unchanged; where the bars
// over them changed they are written from here instead of being drawn again.
#pragma once

#include <QPainter>
#include <QRgb>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "monitor/CanvasRecording.h"
#include "monitor/ChangedArea.h"
#include "ui/FillBatch.h"

namespace kestal {

class SteadyLayer {
  public:
    // Path steps the first calls must draw for their pixels to be worth keeping.
    static constexpr std::size_t StepsWorthKeeping = 256;

    // After each pass, with the pass before it: the layer is kept while its calls stay the same,
    // dropped when one of them changes, and made once the same first calls, steps enough among
    // them, were drawn by three passes in a row.
    void Follow(const CanvasRecording& last, const CanvasRecording& next) {
        Follow(next, next.SameFirstCalls(last));
    }
    // The same, with the first calls next has the same as the pass before it.
    void Follow(const CanvasRecording& next, std::size_t same);
    // The pass last followed on painter (whole, or within clip): the layer's pixels, then the calls
    // after them. Without a layer, or where the painter's pixels cannot be written straight, all
    // the calls, as PaintRecording paints them.
    void Paint(QPainter& painter, const CanvasRecording& drawing, const ChangedArea* clip = nullptr) const;
    // The first calls the layer holds; none while there is no layer.
    std::size_t Calls() const { return calls_; }

  private:
    // Rows [top, bottom) of a column in one colour.
    struct Run {
        std::int16_t top, bottom;
        QRgb colour;
    };

    // Made of the first calls of drawing; false when they paint too many runs to be worth it.
    bool Make(const CanvasRecording& drawing, std::size_t calls);
    void PaintBox(const PainterPixels& pixels, ChangedArea::Box box) const;

    // The layer is its background and, column by column, the runs of other colours: a few a
    // column (the templates' lines, the axis), close together for the columns a pass changed.
    QRgb background_ = 0;
    std::vector<Run> runs_;
    std::vector<std::uint32_t> columnRuns_;  // each column's first run, and the end
    int width_ = 0;
    int height_ = 0;
    std::size_t calls_ = 0;
    std::size_t lastSame_ = 0;  // the first calls the last two passes had the same
};

}  // namespace kestal

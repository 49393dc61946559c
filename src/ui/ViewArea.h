// The main view: the area behind the panels. The frame draws it through a canvas, and the
// digit keys typed while it has the focus go to the frame's key sequences.
#pragma once

#include <QMdiArea>

#include "monitor/CanvasRecording.h"
#include "ui/FrameSlot.h"

namespace kestal {

class ViewArea : public QMdiArea {
    Q_OBJECT
  public:
    explicit ViewArea(FrameSlot& slot, QWidget* parent = nullptr);

    // The frame's periodic redraw: repaints (and with it every panel in front) only when the
    // view would draw something else than it shows.
    void Refresh();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void Record(CanvasRecording& drawing);

    FrameSlot& slot_;
    CanvasRecording shown_;
    CanvasRecording next_;
};

}  // namespace kestal

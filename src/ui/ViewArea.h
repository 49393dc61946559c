// The main view: the area behind the panels. The frame draws it through a canvas, and the
// digit keys typed while it has the focus go to the frame's key sequences.
#pragma once

#include <QMdiArea>

#include "ui/FrameSlot.h"

namespace kestal {

class ViewArea : public QMdiArea {
    Q_OBJECT
  public:
    explicit ViewArea(FrameSlot& slot, QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    FrameSlot& slot_;
};

}  // namespace kestal

#include "ui/ViewArea.h"

#include <QKeyEvent>
#include <QPainter>

#include "app/CMainFrame.h"
#include "ui/QtCanvas.h"

namespace kestal {

ViewArea::ViewArea(FrameSlot& slot, QWidget* parent) : QMdiArea(parent), slot_(slot) {
    setBackground(Qt::white);
    setFrameShape(QFrame::NoFrame);  // the viewport starts where the area starts
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
}

void ViewArea::Record(CanvasRecording& drawing) {
    drawing.Start(viewport()->width(), viewport()->height());
    if (CMainFrame* frame = slot_.frame) frame->DrawView(drawing);
}

void ViewArea::Refresh() {
    Record(next_);
    if (!next_.SameAs(shown_)) viewport()->update();
}

void ViewArea::paintEvent(QPaintEvent* event) {
    Record(shown_);
    QPainter painter(viewport());
    painter.fillRect(event->rect(), Qt::white);
    QtCanvas canvas(painter, shown_.Width(), shown_.Height());
    shown_.Replay(canvas);
}

void ViewArea::keyPressEvent(QKeyEvent* event) {
    CMainFrame* frame = slot_.frame;
    const QString text = event->text();
    if (frame && text.size() == 1 && text[0].isDigit()) {
        frame->OnViewKey(text[0].toLatin1());
        return;
    }
    QMdiArea::keyPressEvent(event);
}

}  // namespace kestal

// Its meta-object lives beside it, so that a program linking one window takes no other.
#include "moc_ViewArea.cpp"

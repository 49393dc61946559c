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

void ViewArea::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    painter.fillRect(event->rect(), Qt::white);
    if (CMainFrame* frame = slot_.frame) {
        QtCanvas canvas(painter, viewport()->width(), viewport()->height());
        frame->DrawView(canvas);
    }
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

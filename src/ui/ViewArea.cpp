#include "ui/ViewArea.h"

#include <QKeyEvent>
#include <QPainter>
#include <utility>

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
    if (next_.SameAs(shown_)) return;
    std::swap(shown_, next_);
    viewport()->update();
}

void ViewArea::paintEvent(QPaintEvent* event) {
    // A paint shows what the last refresh recorded: recording here, for a clipped exposure,
    // would make the next refresh see no change while most of the view still shows the old.
    if (shown_.Width() != viewport()->width() || shown_.Height() != viewport()->height()) Record(shown_);
    QPainter painter(viewport());
    painter.fillRect(event->rect(), Qt::white);
    QtCanvas canvas(painter, shown_.Width(), shown_.Height());
    shown_.Replay(canvas);
}

void ViewArea::keyPressEvent(QKeyEvent* event) {
    CMainFrame* frame = slot_.frame;
    // Every character typed counts for the key sequences, so that a wrong one starts them anew.
    const QString text = event->text();
    if (frame && text.size() == 1 && text[0].isPrint()) {
        frame->OnViewKey(text[0].toLatin1());
        if (text[0].isDigit()) return;
    }
    QMdiArea::keyPressEvent(event);
}

}  // namespace kestal

// Its meta-object lives beside it, so that a program linking one window takes no other.
#include "moc_ViewArea.cpp"

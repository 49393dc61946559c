/*
 * Watches the main window and the view through one event filter and makes two corrections from it.
 * The frame asked for is applied again when the measured margins differ from those last used, and
 * the panels are shifted against any movement of the view's screen origin. Both work by comparing
 * with a remembered value, so events that change nothing have no effect.
 */
#include "ui/WindowPlacement.h"

#include <QEvent>
#include <QWidget>

namespace kestal {

namespace {

QMargins FrameMargins(const QWidget& window) {
    const QRect frame = window.frameGeometry();
    const QRect client = window.geometry();
    return {client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
            frame.bottom() - client.bottom()};
}

constexpr Qt::WindowStates NotNormal = Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized;

}  // namespace

WindowPlacement::WindowPlacement(QWidget& window, QWidget& view, std::function<void(QPoint)> movePanels)
    : window_(window), view_(view), movePanels_(std::move(movePanels)) {
    viewOrigin_ = ToScreen(QPoint(0, 0));
    window_.installEventFilter(this);
    view_.installEventFilter(this);
}

QPoint WindowPlacement::ToScreen(QPoint viewPoint) const {
    return view_.mapToGlobal(viewPoint);
}

QPoint WindowPlacement::FromScreen(QPoint screenPoint) const {
    return view_.mapFromGlobal(screenPoint);
}

void WindowPlacement::PlaceFrame(const QRect& frame) {
    window_.setWindowState(window_.windowState() & ~NotNormal);
    wantedFrame_ = frame;
    ApplyFrame();
}

void WindowPlacement::ApplyFrame() {
    // Noted before the resize and move, whose events come back through eventFilter: with the
    // margins already equal, they do not start another ApplyFrame. For a wanted frame of 800 x 600
    // and margins of 4, 24, 4 and 4, the client becomes 792 x 572.
    appliedMargins_ = FrameMargins(window_);
    // move() places the frame's corner; the size is the client's, so the frame is taken off.
    window_.resize(wantedFrame_->size().shrunkBy(appliedMargins_));
    window_.move(wantedFrame_->topLeft());
    KeepPanelScreenPlaces();
}

void WindowPlacement::Maximise() {
    window_.setWindowState(window_.windowState() | Qt::WindowMaximized);
}

// Relies on shown_, which the filter sets at the window's first Show event and which is not
// cleared when the window is hidden.
std::optional<QRect> WindowPlacement::FrameRect() const {
    if (!shown_) return std::nullopt;
    return window_.frameGeometry();
}

bool WindowPlacement::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show ||
        type == QEvent::WindowStateChange) {
        if (watched == &window_ && type == QEvent::Show) shown_ = true;
        // The window manager has told its frame since the place was applied.
        if (wantedFrame_ && !(window_.windowState() & NotNormal) && FrameMargins(window_) != appliedMargins_)
            ApplyFrame();
        KeepPanelScreenPlaces();
    }
    return QObject::eventFilter(watched, event);
}

void WindowPlacement::KeepPanelScreenPlaces() {
    const QPoint origin = ToScreen(QPoint(0, 0));
    const QPoint shift = viewOrigin_ - origin;
    // Stored before the callback, so that a nested call finds no shift left. If the origin goes
    // from (100, 100) to (104, 124), the panels move by (-4, -24) in the view and stay put on the
    // screen.
    viewOrigin_ = origin;
    if (!shift.isNull()) movePanels_(shift);
}

}  // namespace kestal

#include "ui/PanelWindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <utility>

#include "app/CMainFrame.h"
#include "monitor/PanelMenu.h"
#include "ui/FillBatch.h"
#include "ui/QtCanvas.h"

namespace kestal {

namespace {

constexpr Qt::WindowFlags PanelFlags = Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
// Where the keyboard opens the panel's menu: near the client area's top-left corner.
constexpr QPoint KeyboardMenuPoint{8, 8};

std::uint64_t arrangement = 0;

// The image a panel paints into where it cannot write into the window's store (partly covered,
// grabbed, on a screen of more device pixels than pixels): one at a time, on the window thread,
// so one image, as large as the largest panel, serves them all and stays in the cache. Only
// what lies within the panel is copied from it.
QImage& SharedPixels(QSize size, qreal ratio) {
    static QImage pixels;
    static const bool emptiedWithTheApplication = [] {
        qAddPostRoutine([] { pixels = QImage(); });
        return true;
    }();
    (void)emptiedWithTheApplication;
    if (pixels.width() < size.width() || pixels.height() < size.height() ||
        pixels.devicePixelRatio() != ratio) {
        pixels = QImage(size.expandedTo(pixels.size()), QImage::Format_RGB32);
        pixels.setDevicePixelRatio(ratio);
    }
    return pixels;
}

// The engine's name of a key: letters in upper case, the arrows of the delta marker.
int PanelKeyOf(int key) {
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return 'A' + (key - Qt::Key_A);
    if (key == Qt::Key_Left) return PanelKeyLeft;
    if (key == Qt::Key_Right) return PanelKeyRight;
    return 0;
}

}  // namespace

PanelView::PanelView(FrameSlot& slot, int module, QWidget* parent)
    : QWidget(parent), slot_(slot), module_(module) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
}

void PanelView::RequestPass() {
    if (!isVisible()) {  // hidden or minimised: the pass waits until the panel is shown
        passDue_ = true;
        return;
    }
    Request(RunPass());
}

void PanelView::Request(const QRegion& region) {
    if (region.isEmpty()) return;
    update(region);
    requested_ += region;
}

QRegion PanelView::RunPass() {
    passDue_ = false;
    next_.Start(width(), height());
    if (CMainFrame* frame = slot_.frame) {
        frame->PaintPanel(module_, next_);
        ++passCount_;
    }
    std::swap(shown_, next_);
    // The first calls that stay (the templates, the axis) are compared once, for both.
    const std::size_t same = shown_.SameFirstCalls(next_);
    FindChanges(next_, shown_, changed_, same);
    unpainted_.Add(changed_);
    steady_.Follow(shown_, same);
    return changed_.Empty() ? QRegion() : ScreenRegion(changed_);
}

QImage PanelView::LastPass() const {
    QImage image(shown_.Width(), shown_.Height(), QImage::Format_RGB32);
    QPainter painter(&image);
    PaintRecording(painter, shown_);
    return image;
}

void PanelView::paintEvent(QPaintEvent* event) {
    const QRegion exposed = event->region() & rect();
    if (passDue_ || shown_.Width() != width() || shown_.Height() != height()) {
        // What the pass changed beyond what is being painted is painted next.
        Request(RunPass() - exposed);
    }
    if (shown_.Width() <= 0 || shown_.Height() <= 0 || exposed.isEmpty()) return;
    // The panel's own writes keep to it, so straight into the store only while none of it is
    // covered. There, where it was in full view at the last paint too, the store holds its last
    // pixels: of a region it asked for, only what the passes changed is painted.
    QPainter painter(this);
    const bool whollyVisible = visibleRegion() == QRegion(rect());
    const bool straight = whollyVisible && PixelsOf(painter, width(), height());
    const bool onlyChanges = straight && wasWhollyVisible_ &&
                             arrangementPainted_ == PanelWindow::Arrangement() && exposed == requested_ &&
                             !unpainted_.Whole();
    const auto paint = [&](QPainter& target) {
        if (onlyChanges) {
            steady_.Paint(target, shown_, &unpainted_);
        } else if (exposed == QRegion(rect())) {
            steady_.Paint(target, shown_);
        } else {
            exposedArea_.Start(shown_.Width(), shown_.Height());
            for (const QRect& part : exposed)
                exposedArea_.Add({part.left(), part.top(), part.right() + 1, part.bottom() + 1});
            steady_.Paint(target, shown_, &exposedArea_);
        }
    };
    if (straight) {
        paint(painter);
    } else {
        // Elsewhere (a panel partly covered, a picture of the panel, a screen of more device
        // pixels than pixels) into an image the canvas can write into, copied after.
        const qreal ratio = devicePixelRatioF();
        QImage& pixels = SharedPixels(QSize(shown_.Width(), shown_.Height()) * ratio, ratio);
        {
            QPainter imagePainter(&pixels);
            paint(imagePainter);
        }
        for (const QRect& part : exposed)
            painter.drawImage(
                part, pixels,
                QRectF(part.x() * ratio, part.y() * ratio, part.width() * ratio, part.height() * ratio));
    }
    wasWhollyVisible_ = whollyVisible;
    arrangementPainted_ = PanelWindow::Arrangement();
    if ((requested_ - exposed).isEmpty()) {
        requested_ = QRegion();
        unpainted_.Start(shown_.Width(), shown_.Height());
    } else {
        requested_ -= exposed;
    }
}

void PanelView::resizeEvent(QResizeEvent* event) {
    passDue_ = true;
    QWidget::resizeEvent(event);
}

void PanelView::keyPressEvent(QKeyEvent* event) {
    CMainFrame* frame = slot_.frame;
    const int key = event->key();
    if (frame && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
        frame->OnPanelOK(module_);
    } else if (frame && key == Qt::Key_Escape) {
        frame->OnPanelCancel(module_);
    } else if (frame &&
               (key == Qt::Key_Menu || (key == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier))) {
        // The panel's menu from the keyboard, as a right click would open it.
        frame->OnPanelRightButton(module_, KeyboardMenuPoint.x(), KeyboardMenuPoint.y());
    } else if (frame && (event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) == 0 &&
               frame->OnPanelKey(module_, PanelKeyOf(key), (event->modifiers() & Qt::ShiftModifier) != 0)) {
        // One of the spectrum display's additions.
    } else {
        QWidget::keyPressEvent(event);
    }
}

void PanelView::mousePressEvent(QMouseEvent* event) {
    CMainFrame* frame = slot_.frame;
    if (frame && event->button() == Qt::LeftButton)
        frame->OnPanelPlotClick(module_, event->position().toPoint().x());
    if (frame && event->button() == Qt::RightButton) {
        const QPoint p = event->position().toPoint();
        frame->OnPanelRightButton(module_, p.x(), p.y());
        return;
    }
    QWidget::mousePressEvent(event);
}

void PanelView::mouseMoveEvent(QMouseEvent* event) {
    if (CMainFrame* frame = slot_.frame) frame->OnPanelMouseMove(module_, event->position().toPoint().x());
    QWidget::mouseMoveEvent(event);
}

PanelWindow::PanelWindow(FrameSlot& slot, int module, QWidget* parent)
    : QMdiSubWindow(parent, PanelFlags), view_(new PanelView(slot, module)) {
    setWidget(view_);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setSystemMenu(nullptr);  // a panel's caption offers nothing: its commands are the panel's menu
    setMinimumSize(PanelMinimumSize);
}

QSize PanelWindow::OuterSize(QSize client) {
    RefreshSizeLimits();  // the frame's margins are known once the area holds the sub-window
    const QMargins m = contentsMargins();
    return client.grownBy(m);
}

void PanelWindow::RefreshSizeLimits() {
    // The sub-window takes its sizing limits for mouse drags from its own layout request,
    // which a change of the minimum or maximum size alone does not post.
    QEvent request(QEvent::LayoutRequest);
    event(&request);
}

void PanelWindow::SetSpectrumLayout(bool spectrum) {
    if (spectrum == spectrum_) return;
    spectrum_ = spectrum;
    const bool wasVisible = isVisible();
    setWindowFlags(PanelFlags);  // a fixed-size hint would bring in the window icon and close box
    if (spectrum) {
        setFixedSize(SpectrumSize());
    } else {
        setMinimumSize(PanelMinimumSize);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
    RefreshSizeLimits();
    setVisible(wasVisible);
}

QSize PanelWindow::SpectrumSize() {
    return OuterSize(SpectrumClientSize + QSize(0, waterfallRows_));
}

void PanelWindow::SetWaterfallRows(int rows) {
    rows = std::max(rows, 0);
    if (rows == waterfallRows_) return;
    waterfallRows_ = rows;
    if (!spectrum_) return;
    setFixedSize(SpectrumSize());
    RefreshSizeLimits();
}

std::uint64_t PanelWindow::Arrangement() {
    return arrangement;
}

bool PanelWindow::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ZOrderChange:
            ++arrangement;
            break;
        default:
            break;
    }
    return QMdiSubWindow::event(event);
}

void PanelWindow::closeEvent(QCloseEvent* event) {
    event->ignore();  // panels leave only through Enter, Escape and the frame's commands
}

}  // namespace kestal

// Its meta-object lives beside it, so that a program linking one window takes no other.
#include "moc_PanelWindow.cpp"

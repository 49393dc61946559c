// Where the main window and the panels in it stand on the screen. The stored rectangles are
// screen coordinates of the outer frame (title bar and borders included), as the window
// system shows them; the panels are sub-windows of the main view, placed by screen position.
//
// The window manager tells the frame's size only once the window is mapped, and it moves the
// window as it maps, maximises or restores it: the frame rectangle asked for is applied again
// once the frame is known, and the panels keep their screen places whenever the view moves
// under them, as windows of their own would.
#pragma once

#include <QObject>
#include <QPoint>
#include <QRect>
#include <functional>
#include <optional>

class QWidget;

namespace kestal {

class WindowPlacement : public QObject {
  public:
    // window: the main window; view: the widget behind the panels; movePanels shifts every
    // panel by the given offset in view coordinates.
    WindowPlacement(QWidget& window, QWidget& view, std::function<void(QPoint)> movePanels);

    // Normal state with the outer frame at frame (screen coordinates).
    void PlaceFrame(const QRect& frame);
    void Maximise();
    // The outer frame's rectangle; none until the window has been shown.
    std::optional<QRect> FrameRect() const;

    QPoint ToScreen(QPoint viewPoint) const;
    QPoint FromScreen(QPoint screenPoint) const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void ApplyFrame();
    void KeepPanelScreenPlaces();

    QWidget& window_;
    QWidget& view_;
    std::function<void(QPoint)> movePanels_;
    QPoint viewOrigin_;                 // the view's screen origin the panels were placed for
    std::optional<QRect> wantedFrame_;  // the normal place last asked for
    QMargins appliedMargins_;           // the frame it was applied with
    bool shown_ = false;
};

}  // namespace kestal

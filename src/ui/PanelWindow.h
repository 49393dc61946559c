// A module panel inside the main window: a sub-window titled by the frame, without a close box,
// whose client area the frame's update pass draws.
#pragma once

#include <QImage>
#include <QMdiSubWindow>
#include <QRegion>
#include <QWidget>
#include <cstdint>

#include "monitor/CanvasRecording.h"
#include "monitor/ChangedArea.h"
#include "ui/FrameSlot.h"
#include "ui/SteadyLayer.h"

namespace kestal {

inline constexpr QSize PanelMinimumSize{170, 90};
// The spectrum display's drawing needs this client area (its strip ends at x = 560); the outer
// size follows from the sub-window's frame.
inline constexpr QSize SpectrumClientSize{560, 290};

// The client area. One update pass runs per repaint the worker asks for while the panel is shown
// (and when the area is first shown or changes size); any other paint shows the last pass's
// drawing again, so that hovers and activations never advance the detection. A pass repaints
// only where its drawing differs from the last one's (nothing, when it draws the same); a
// covered panel's pixels Qt does not paint. A panel in full view paints straight into the
// window's store, and of a region it asked for, only what the passes changed; one partly covered
// paints into an image all panels share and copies the part Qt asked for from it.
class PanelView : public QWidget {
    Q_OBJECT
  public:
    PanelView(FrameSlot& slot, int module, QWidget* parent = nullptr);

    void RequestPass();
    int PassCount() const { return passCount_; }
    // What the last pass drew, as the panel shows it.
    QImage LastPass() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

  private:
    // Returns where the drawing differs from the last pass's.
    QRegion RunPass();
    // Asks Qt to repaint a region the passes changed.
    void Request(const QRegion& region);

    FrameSlot& slot_;
    int module_;
    CanvasRecording shown_;  // the last pass's drawing
    CanvasRecording next_;
    ChangedArea changed_;      // where the last pass differs from the one before
    ChangedArea exposedArea_;  // what a paint event paints
    SteadyLayer steady_;       // the pixels of the calls the last passes had the same
    // Where the passes changed since the panel was painted there, and the region asked of Qt for
    // it: wider, in few rectangles for the X server, where the window's store holds this panel's
    // last pixels already.
    ChangedArea unpainted_;
    QRegion requested_;
    bool wasWhollyVisible_ = false;         // at the last paint
    std::uint64_t arrangementPainted_ = 0;  // the panels' arrangement then
    bool passDue_ = true;
    int passCount_ = 0;
};

class PanelWindow : public QMdiSubWindow {
    Q_OBJECT
  public:
    PanelWindow(FrameSlot& slot, int module, QWidget* parent = nullptr);

    PanelView& View() { return *view_; }
    // Spectrum layout: a fixed size with the 560 x 290 client area; otherwise sizable down to
    // the 170 x 90 minimum.
    void SetSpectrumLayout(bool spectrum);
    bool SpectrumLayout() const { return spectrum_; }
    // Rows below the spectrum display's plot for its waterfall: the fixed size grows by them.
    void SetWaterfallRows(int rows);

    // Counts the panels' moves, resizes, restackings, showings and hidings: any of them may have
    // put one panel's pixels where another showed.
    static std::uint64_t Arrangement();

  protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    QSize OuterSize(QSize client);
    void RefreshSizeLimits();

    QSize SpectrumSize();

    PanelView* view_;
    bool spectrum_ = false;
    int waterfallRows_ = 0;
};

}  // namespace kestal

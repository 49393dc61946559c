// A module panel inside the main window: a sub-window titled by the frame, without a close box,
// whose client area the frame's update pass draws.
#pragma once

#include <QImage>
#include <QMdiSubWindow>
#include <QWidget>

#include "ui/FrameSlot.h"

namespace kestal {

inline constexpr QSize PanelMinimumSize{170, 90};
inline constexpr QSize SpectrumPanelSize{566, 316};

// The client area. One update pass runs per repaint the worker asks for (and when the area is
// first shown or changes size); any other paint shows the image of the last pass, so that hovers
// and activations never advance the detection.
class PanelView : public QWidget {
    Q_OBJECT
  public:
    PanelView(FrameSlot& slot, int module, QWidget* parent = nullptr);

    void RequestPass();
    int PassCount() const { return passCount_; }
    const QImage& LastPass() const { return image_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

  private:
    void RunPass();

    FrameSlot& slot_;
    int module_;
    QImage image_;
    bool passDue_ = true;
    int passCount_ = 0;
};

class PanelWindow : public QMdiSubWindow {
    Q_OBJECT
  public:
    PanelWindow(FrameSlot& slot, int module, QWidget* parent = nullptr);

    PanelView& View() { return *view_; }
    // Spectrum layout: the fixed 566 x 316 without a sizing border; otherwise sizable down to
    // the 170 x 90 minimum.
    void SetSpectrumLayout(bool spectrum);
    bool SpectrumLayout() const { return spectrum_; }

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    PanelView* view_;
    bool spectrum_ = false;
};

}  // namespace kestal

// The scan progress dialog: on top, no buttons, no close box; it ends by itself after 5 s.
// Enter ends it at once; Escape does nothing.
#pragma once

#include <QDialog>
#include <QTimer>
#include <chrono>

namespace kestal {

class CDlgProc : public QDialog {
    Q_OBJECT
  public:
    static constexpr std::chrono::milliseconds ScanWait{5000};

    explicit CDlgProc(QWidget* parent = nullptr, std::chrono::milliseconds duration = ScanWait);

    void reject() override {}  // Escape and the window manager's close do nothing

  protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    QTimer timer_;
};

}  // namespace kestal

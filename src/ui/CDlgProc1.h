// The link-error dialog. Shown without blocking; it looks at the link state every 500 ms and
// closes itself with OK once polling runs. "Abort  program" (or Escape) ends it with Cancel.
#pragma once

#include <QDialog>
#include <QTimer>
#include <cstdint>
#include <functional>

namespace kestal {

class CDlgProc1 : public QDialog {
    Q_OBJECT
  public:
    static constexpr int CheckIntervalMs = 500;
    static constexpr std::int32_t LinkPolling = 2;

    explicit CDlgProc1(std::function<std::int32_t()> linkState, QWidget* parent = nullptr);

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void CheckLink();

    std::function<std::int32_t()> linkState_;
    QTimer timer_;
};

}  // namespace kestal

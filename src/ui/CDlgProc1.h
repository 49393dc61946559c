// The link-error dialog. Shown without blocking; it looks at the link now and then and closes
// itself with OK once the link is back. "Abort  program" (or Escape) ends it with Cancel.
#pragma once

#include <QDialog>
#include <QTimer>
#include <cstdint>
#include <functional>

#include "app/ShellForms.h"

namespace kestal {

class CDlgProc1 : public QDialog {
    Q_OBJECT
  public:
    // linkBack: whether the link is back, asked every LinkErrorCheckMs.
    CDlgProc1(const LinkErrorForm& form, std::function<bool()> linkBack, QWidget* parent = nullptr);

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void CheckLink();

    std::function<bool()> linkBack_;
    QTimer timer_;
};

}  // namespace kestal

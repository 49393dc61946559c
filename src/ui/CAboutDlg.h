// The about box.
#pragma once

#include <QDialog>

#include "app/ShellForms.h"

namespace kestal {

class CAboutDlg : public QDialog {
    Q_OBJECT
  public:
    explicit CAboutDlg(const AboutForm& form, QWidget* parent = nullptr);
};

}  // namespace kestal

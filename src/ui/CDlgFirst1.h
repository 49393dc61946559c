// The date warning of the log windows' upper bound, with "Do not show this window again".
#pragma once

#include <QCheckBox>
#include <QDialog>
#include <cstdint>

namespace kestal {

class CDlgFirst1 : public QDialog {
    Q_OBJECT
  public:
    // Every click on the check box stores its state into noDateWarning at once.
    CDlgFirst1(std::int32_t& noDateWarning, QWidget* parent = nullptr);
    QCheckBox& NoShowBox() { return *noShow_; }

  private:
    QCheckBox* noShow_;
};

}  // namespace kestal

// The first-run dialog: the number of modules, and whether to ask again at the next start.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>

#include "app/HostPort.h"

namespace kestal {

class CDlgFirst : public QDialog {
    Q_OBJECT
  public:
    explicit CDlgFirst(const FirstRunChoice& initial, QWidget* parent = nullptr);

    // What the operator chose; meaningful after OK.
    FirstRunChoice Choice() const;

    QComboBox& ModuleList() { return *moduleList_; }
    QCheckBox& NoShowBox() { return *noShow_; }

  private:
    QComboBox* moduleList_;
    QCheckBox* noShow_;
};

}  // namespace kestal

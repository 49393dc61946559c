// "Enter name": a module's new name. OK checks it and stays open on a name that does not fit.
#pragma once

#include <QDialog>
#include <QLineEdit>

#include "monitor/NameForm.h"

namespace kestal {

class CDlgName : public QDialog {
    Q_OBJECT
  public:
    explicit CDlgName(const NameForm& form, QWidget* parent = nullptr);

    NameForm Form() const;
    QLineEdit& Edit() { return *edit_; }

  private:
    void OnOK();

    QLineEdit* edit_;
};

}  // namespace kestal

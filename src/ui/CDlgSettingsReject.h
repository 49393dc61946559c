// The excluded-ranges dialog: ten rows of a tick and two bounds. There is no Cancel: Esc and the
// close box store nothing. Controls are named by their ids (ticks "1070".., bounds "1050".. and
// "1060"..).
#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <array>
#include <functional>

#include "settings/ExcludedRangesForm.h"

namespace kestal {

class CDlgSettingsReject : public QDialog {
    Q_OBJECT
  public:
    // onOK gets the form at OK, before the dialog closes.
    explicit CDlgSettingsReject(const ExcludedRangesForm& form,
                                std::function<void(const ExcludedRangesForm&)> onOK = {},
                                QWidget* parent = nullptr);

    ExcludedRangesForm Form() const;

  private:
    struct Row {
        QCheckBox* checked;
        QLineEdit* from;
        QLineEdit* to;
    };
    std::array<Row, ExcludedRangeCount> rows_{};
    std::function<void(const ExcludedRangesForm&)> onOK_;
};

}  // namespace kestal

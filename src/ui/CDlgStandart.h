// "Display": the five display switches for all modules. OK only; Escape changes nothing.
#pragma once

#include <QCheckBox>
#include <QDialog>
#include <array>

#include "monitor/DisplayOptionsForm.h"

namespace kestal {

class CDlgStandart : public QDialog {
    Q_OBJECT
  public:
    explicit CDlgStandart(const DisplayOptionsForm& form, QWidget* parent = nullptr);

    DisplayOptionsForm Form() const;
    // The boxes in their order: meter, zero level, digital signals, frequency, additional information.
    QCheckBox& Box(int i) { return *boxes_[static_cast<std::size_t>(i)]; }

  private:
    std::array<QCheckBox*, 5> boxes_{};
};

}  // namespace kestal

// "Spectrum settings": the modeless window of the spectrum display. Each control forwards to its
// handler in the frame's SpectrumSettings and shows what that holds afterwards.
#pragma once

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <functional>

#include "monitor/SpectrumSettings.h"

namespace kestal {

class CDlgSpectrum : public QDialog {
    Q_OBJECT
  public:
    // rules: the frame's SpectrumSettings, or null once the frame is gone.
    explicit CDlgSpectrum(std::function<SpectrumSettings*()> rules, QWidget* parent = nullptr);

    // Shows the members in the controls.
    void WriteControls();

    QButtonGroup& GainGroup() { return *gain_; }
    QButtonGroup& BandGroup() { return *band_; }
    QButtonGroup& ModeGroup() { return *mode_; }
    QLineEdit& StartEdit() { return *start_; }
    QLineEdit& EndEdit() { return *end_; }
    QLineEdit& CenterEdit() { return *center_; }
    QCheckBox& ShowMainBox() { return *showMain_; }
    QCheckBox& DecrementBox() { return *decrement_; }
    QCheckBox& ShowDynamicBox() { return *showDynamic_; }
    QPushButton& ApplyButton() { return *apply_; }
    QPushButton& EntireRangeButton() { return *entire_; }

  private:
    void ReadControls(SpectrumDialogData& data) const;
    // Runs a handler that reads the controls first, then shows its boxes and members.
    void Handle(bool readFirst, const std::function<SpectrumDialogResult(SpectrumSettings&)>& handler);
    void BuildLayout();

    std::function<SpectrumSettings*()> rules_;
    QButtonGroup* gain_;
    QButtonGroup* band_;
    QButtonGroup* mode_;
    QLineEdit* start_;
    QLineEdit* end_;
    QLineEdit* center_;
    QCheckBox* showMain_;
    QCheckBox* decrement_;
    QCheckBox* showDynamic_;
    QPushButton* apply_;
    QPushButton* entire_;
};

}  // namespace kestal

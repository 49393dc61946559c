// The "Settings" dialog: maps SettingsForm to its controls and back. There is no Cancel: Esc and
// the close box discard every change. Controls are named by their ids ("1001").
#pragma once

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <functional>

#include "settings/SettingsForm.h"
#include "ui/TickedSlider.h"

namespace kestal {

class CDlgSet : public QDialog {
    Q_OBJECT
  public:
    // openExcludedRanges runs the excluded-ranges dialog while this one stays open; onOK gets
    // the form at OK, once the fields passed their checks, before the dialog closes.
    CDlgSet(const SettingsForm& form, std::function<void()> openExcludedRanges,
            std::function<void(const SettingsForm&)> onOK = {}, QWidget* parent = nullptr);

    // What the controls hold.
    SettingsForm Form() const;

  private:
    void OnOK();
    QCheckBox* NewCheck(int id, const char* text, bool checked);
    QLineEdit* Edit(int id) const;

    std::function<void()> openExcludedRanges_;
    std::function<void(const SettingsForm&)> onOK_;
    QLineEdit* moduleCount_;
    QLineEdit* scanPeriod_;
    QLineEdit* detectorMargin_;
    QLineEdit* receiverMargin_;
    QCheckBox* scanAtLaunch_;
    QCheckBox* periodicScan_;
    QCheckBox* visualAlarm_;
    QCheckBox* auralAlarm_;
    QCheckBox* alarmOnPulse_;
    QCheckBox* alarmOnIdentified_;
    QCheckBox* autoResetAlarm_;
    QCheckBox* autoDetect_;
    TickedSlider* identSensitivity_;
    TickedSlider* adaptationLength_;
    QButtonGroup meterRange_;
    QButtonGroup excludeRanges_;
};

}  // namespace kestal

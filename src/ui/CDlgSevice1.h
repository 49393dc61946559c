// The additional settings ("Дополнительные настройки"), opened by the second key sequence of
// the main view: the service menu's timings and the live log, with OK only.
#pragma once

#include <QCheckBox>
#include <QDialog>
#include <memory>

#include "settings/ServiceForms.h"
#include "ui/ServiceTimingRows.h"

namespace kestal {

class CDlgSevice1 : public QDialog {
    Q_OBJECT
  public:
    explicit CDlgSevice1(const AdditionalSettingsForm& form, QWidget* parent = nullptr);

    AdditionalSettingsForm Form() const;

  private:
    void OnOK();

    std::unique_ptr<ServiceTimingRows> timings_;
    QCheckBox* showLiveLog_;
};

}  // namespace kestal

// The service menu ("Служебное меню"), opened by the first key sequence of the main view.
// Its request button asks the modules for their correction response at once, whether the
// dialog then ends with OK or Cancel.
#pragma once

#include <QCheckBox>
#include <QDialog>
#include <functional>
#include <memory>

#include "settings/ServiceForms.h"
#include "ui/ServiceTimingRows.h"

namespace kestal {

class CDlgService : public QDialog {
    Q_OBJECT
  public:
    CDlgService(const ServiceMenuForm& form, std::function<void()> requestCorrection,
                QWidget* parent = nullptr);

    ServiceMenuForm Form() const;

  private:
    void OnOK();

    std::function<void()> requestCorrection_;
    std::unique_ptr<ServiceTimingRows> timings_;
    QCheckBox* showLiveLog_;
    QCheckBox* showSpectrumData_;
    QCheckBox* showCorrectionData_;
};

}  // namespace kestal

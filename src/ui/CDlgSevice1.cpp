/*
 * Shows the service timings and the live-log tick, and closes through OK once the entered values
 * are accepted. The timing fields are reached through ServiceTimingRows, both to read them and to
 * find one by its id, while the live-log box is held here directly. Form joins the two into one
 * value, which OnOK validates before it closes the dialog.
 */
#include "ui/CDlgSevice1.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/FormDialog.h"

namespace kestal {

namespace {
constexpr int WidthDu = 321, HeightDu = 90;
}  // namespace

CDlgSevice1::CDlgSevice1(const AdditionalSettingsForm& form, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QString::fromUtf8("Дополнительные настройки"));

    auto* grid = new QGridLayout;
    timings_ = std::make_unique<ServiceTimingRows>(
        *this, *grid, form.timings,
        ServiceTimingLabels{"Задержка на включение индетифицикации сигнала (GSM, DECT...)",
                            "Задержка на выключение индетифицикации сигнала (GSM, DECT...)", "*0.5 сек"});
    showLiveLog_ = new QCheckBox(QString::fromUtf8("Показывать протокол в реальном времени"));
    showLiveLog_->setObjectName(QStringLiteral("1007"));
    showLiveLog_->setChecked(form.showLiveLog);

    auto* ok = new QPushButton(QStringLiteral("OK"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &CDlgSevice1::OnOK);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(showLiveLog_);
    buttons->addStretch();
    buttons->addWidget(ok);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addStretch();
    layout->addLayout(buttons);
    ResizeToDialogUnits(*this, WidthDu, HeightDu);
}

AdditionalSettingsForm CDlgSevice1::Form() const {
    return {timings_->Timings(), showLiveLog_->isChecked()};
}

void CDlgSevice1::OnOK() {
    // The lambda lets AcceptField find an edit by its control id. accept runs only when
    // AcceptField returns true; otherwise the dialog stays open.
    if (AcceptField(*this, ValidateAdditionalSettingsForm(Form()),
                    [this](int id) { return timings_->Edit(id); }))
        accept();
}

}  // namespace kestal

// Its meta-object lives beside it, so that a program linking one window takes no other.
#include "moc_CDlgSevice1.cpp"

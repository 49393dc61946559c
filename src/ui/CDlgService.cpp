#include "ui/CDlgService.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/FormDialog.h"

namespace kestal {

namespace {

constexpr int WidthDu = 306, HeightDu = 146;

QCheckBox* NewCheck(int id, const char* text, bool checked) {
    auto* box = new QCheckBox(QString::fromUtf8(text));
    box->setObjectName(QString::number(id));
    box->setChecked(checked);
    return box;
}

}  // namespace

CDlgService::CDlgService(const ServiceMenuForm& form, std::function<void()> requestCorrection,
                         QWidget* parent)
    : QDialog(parent), requestCorrection_(std::move(requestCorrection)) {
    setWindowTitle(QString::fromUtf8("Служебное меню"));

    auto* grid = new QGridLayout;
    timings_ = std::make_unique<ServiceTimingRows>(
        *this, *grid, form.timings,
        ServiceTimingLabels{"Задержка на включение индетифицированного сигнала",
                            "Задержка на выключение индетифицированного сигнала", "0.5*сек"});
    showLiveLog_ = NewCheck(1007, "Показывать протокол в реальном времени", form.showLiveLog);
    showSpectrumData_ = NewCheck(1008, "Показывать числовые данные по спектру", form.showSpectrumData);
    showCorrectionData_ =
        NewCheck(1009, "Показывать числовые данные по корректирующей ЧХ", form.showCorrectionData);

    auto* request = new QPushButton(QString::fromUtf8("Запрос корректирующей ЧХ"));
    request->setObjectName(QStringLiteral("1017"));
    request->setAutoDefault(false);
    connect(request, &QPushButton::clicked, this, [this] {
        if (requestCorrection_) requestCorrection_();
    });
    auto* ok = new QPushButton(QStringLiteral("OK"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &CDlgService::OnOK);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(request);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(showLiveLog_);
    layout->addWidget(showSpectrumData_);
    layout->addWidget(showCorrectionData_);
    layout->addStretch();
    layout->addLayout(buttons);
    ResizeToDialogUnits(*this, WidthDu, HeightDu);
}

ServiceMenuForm CDlgService::Form() const {
    return {timings_->Timings(), showLiveLog_->isChecked(), showSpectrumData_->isChecked(),
            showCorrectionData_->isChecked()};
}

void CDlgService::OnOK() {
    if (AcceptField(*this, ValidateServiceMenuForm(Form()), [this](int id) { return timings_->Edit(id); }))
        accept();
}

}  // namespace kestal

// Its meta-object lives beside it, so that a program linking one window takes no other.
#include "moc_CDlgService.cpp"

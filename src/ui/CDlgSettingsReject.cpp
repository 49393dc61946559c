/*
 * Lays out an ExcludedRangesForm as a grid of ticks and text fields and turns the same widgets
 * back into a form. The constructor keeps each row's widgets in rows_, and Form reads them by the
 * same index whenever it is called. OK is the one path that hands a form to the callback, and it
 * does so before accept.
 */
#include "ui/CDlgSettingsReject.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/FormDialog.h"

namespace kestal {

namespace {
constexpr int WidthDu = 151, HeightDu = 183;
// Row k is named base + k, so row 2 has 1072, 1052 and 1062. The bases lie ten apart: the from
// field of an eleventh row would be named 1060, like the first to field.
constexpr int FirstCheckId = 1070, FirstFromId = 1050, FirstToId = 1060;
}  // namespace

CDlgSettingsReject::CDlgSettingsReject(const ExcludedRangesForm& form,
                                       std::function<void(const ExcludedRangesForm&)> onOK, QWidget* parent)
    : QDialog(parent), onOK_(std::move(onOK)) {
    setWindowTitle(QString::fromUtf8("Игнорируемые диапазоны частот"));

    auto* grid = new QGridLayout;
    for (int k = 0; k < ExcludedRangeCount; ++k) {
        const ExcludedRangeRow& row = form.rows[k];
        Row& r = rows_[k];
        r.checked = new QCheckBox(QString::number(k + 1));
        r.checked->setChecked(row.checked);
        r.checked->setObjectName(QString::number(FirstCheckId + k));
        r.from = NewEdit(row.fromMHz, 6);
        r.from->setObjectName(QString::number(FirstFromId + k));
        r.to = NewEdit(row.toMHz, 6);
        r.to->setObjectName(QString::number(FirstToId + k));
        grid->addWidget(r.checked, k, 0);
        grid->addWidget(r.from, k, 1);
        grid->addWidget(new QLabel(QStringLiteral("->")), k, 2);
        grid->addWidget(r.to, k, 3);
        grid->addWidget(new QLabel(QStringLiteral("MHz")), k, 4);
    }
    // Column 5 holds no widget. It takes the spare width, so the five filled columns stay together
    // at the left.
    grid->setColumnStretch(5, 1);

    auto* ok = new QPushButton(QStringLiteral("OK"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, [this] {
        if (onOK_) onOK_(Form());  // its message comes over the dialog, which then closes
        accept();
    });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);

    auto* layout = new QVBoxLayout(this);
    // layout already belongs to the dialog, so adding the grid gives the grid's widgets the dialog
    // as parent.
    layout->addLayout(grid);
    layout->addWidget(new QLabel(QString::fromUtf8("пример: 890 -> 920 MHz")));
    layout->addWidget(new QLabel(QString::fromUtf8("(допустимый диапазон 70 - 1200 MHz)")));
    layout->addLayout(buttons);
    ResizeToDialogUnits(*this, WidthDu, HeightDu);
}

ExcludedRangesForm CDlgSettingsReject::Form() const {
    ExcludedRangesForm form;
    for (int k = 0; k < ExcludedRangeCount; ++k)
        form.rows[k] = {rows_[k].checked->isChecked(), EngineText(rows_[k].from->text()),
                        EngineText(rows_[k].to->text())};
    return form;
}

}  // namespace kestal

// Its meta-object lives beside it, so that a program linking one window takes no other.
#include "moc_CDlgSettingsReject.cpp"

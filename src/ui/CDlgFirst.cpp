/*
 * Asks for the number of modules and whether to show the dialog again. The constructor fills the
 * controls from a FirstRunChoice, and Choice reads them back into one; nothing is stored here, so
 * the caller applies the result after OK.
 */
#include "ui/CDlgFirst.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "settings/SettingsBlock.h"

namespace kestal {

CDlgFirst::CDlgFirst(const FirstRunChoice& initial, QWidget* parent)
    : QDialog(parent), moduleList_(new QComboBox(this)), noShow_(new QCheckBox(this)) {
    setWindowTitle(QStringLiteral("RM 417"));

    auto* intro = new QLabel(QStringLiteral(
        "Before working with the RM 417 software, indicate the number of modules in your system (the "
        "default is two modules). You can change this number at a later time in the Settings menu."));
    intro->setWordWrap(true);

    // The list starts at 2, so entry 0 means 2 modules and entry 30 means 32. Choices carry the
    // entry, not the count.
    for (int count = 2; count <= MaxModules; ++count) moduleList_->addItem(QString::number(count));
    // An entry outside the list selects nothing instead of a wrong count.
    const bool listed = initial.selectedEntry >= 0 && initial.selectedEntry < moduleList_->count();
    moduleList_->setCurrentIndex(listed ? initial.selectedEntry : -1);

    noShow_->setText(QStringLiteral("Do not show this window again"));
    noShow_->setChecked(initial.noShow);

    auto* ok = new QPushButton(QStringLiteral("OK"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* countRow = new QHBoxLayout;
    countRow->addWidget(new QLabel(QStringLiteral("Number of modules:")));
    countRow->addWidget(moduleList_);
    countRow->addStretch();

    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    buttonRow->addWidget(ok);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addLayout(countRow);
    layout->addWidget(noShow_);
    layout->addLayout(buttonRow);
    setMinimumWidth(420);
}

// selectedEntry is -1 while nothing is selected, so check it before adding 2 to get the count.
FirstRunChoice CDlgFirst::Choice() const {
    return FirstRunChoice{moduleList_->currentIndex(), noShow_->isChecked()};
}

}  // namespace kestal

// Its meta-object lives beside it, so that a program linking one window takes no other.
#include "moc_CDlgFirst.cpp"

/*
 * Shows a date warning with a check box bound to the caller's setting. The box starts from that
 * value and writes each click straight back, so OK only closes the dialog.
 */
#include "ui/CDlgFirst1.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestal {

// The click handler keeps a reference to noDateWarning, so the variable must outlive the dialog.
CDlgFirst1::CDlgFirst1(std::int32_t& noDateWarning, QWidget* parent)
    : QDialog(parent), noShow_(new QCheckBox(this)) {
    setWindowTitle(QStringLiteral("Warning!"));
    auto* text = new QLabel(QStringLiteral(
        "Warning! If the date and time are older than the current date and time when choosing this "
        "option, new logs will not be displayed."));
    text->setWordWrap(true);
    noShow_->setText(QStringLiteral("Do not show this window again"));
    noShow_->setChecked(noDateWarning != 0);
    // clicked, unlike toggled, is not emitted by setChecked, so only clicks write the setting. A
    // tick stays stored even when the window is closed without OK.
    connect(noShow_, &QCheckBox::clicked, this,
            [&noDateWarning](bool ticked) { noDateWarning = ticked ? 1 : 0; });
    auto* ok = new QPushButton(QStringLiteral("OK"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(noShow_);
    bottom->addStretch();
    bottom->addWidget(ok);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addLayout(bottom);
    setMinimumWidth(380);
}

}  // namespace kestal

#include "moc_CDlgFirst1.cpp"

#include "ui/CDlgProc1.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestal {

CDlgProc1::CDlgProc1(const LinkErrorForm& form, std::function<bool()> linkBack, QWidget* parent)
    : QDialog(parent), linkBack_(std::move(linkBack)) {
    setWindowTitle(QString::fromStdString(form.caption));
    setModal(true);

    auto* abort = new QPushButton(QString::fromStdString(form.abortButton));
    connect(abort, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(abort);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QString::fromStdString(form.line1)));
    layout->addWidget(new QLabel(QString::fromStdString(form.line2)));
    layout->addLayout(buttons);

    timer_.setInterval(LinkErrorCheckMs);
    connect(&timer_, &QTimer::timeout, this, &CDlgProc1::CheckLink);
    connect(this, &QDialog::finished, &timer_, &QTimer::stop);
}

void CDlgProc1::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    timer_.start();
}

void CDlgProc1::CheckLink() {
    if (linkBack_()) accept();
}

}  // namespace kestal

// Its meta-object lives beside it, so that a program linking one window takes no other.
#include "moc_CDlgProc1.cpp"

#include "ui/CDlgProc1.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "link/LinkSupervision.h"

namespace kestal {

CDlgProc1::CDlgProc1(std::function<std::int32_t()> linkState, QWidget* parent)
    : QDialog(parent), linkState_(std::move(linkState)) {
    setWindowTitle(QStringLiteral("Error!"));
    setModal(true);

    auto* abort = new QPushButton(QStringLiteral("Abort  program"));
    connect(abort, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(abort);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QString::fromUtf8(LinkErrorLine1)));
    layout->addWidget(new QLabel(QString::fromUtf8(LinkErrorLine2)));
    layout->addLayout(buttons);

    timer_.setInterval(CheckIntervalMs);
    connect(&timer_, &QTimer::timeout, this, &CDlgProc1::CheckLink);
    connect(this, &QDialog::finished, &timer_, &QTimer::stop);
}

void CDlgProc1::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    timer_.start();
}

void CDlgProc1::CheckLink() {
    if (linkState_() == LinkPolling) accept();
}

}  // namespace kestal

// Its meta-object lives beside it, so that a program linking one window takes no other.
#include "moc_CDlgProc1.cpp"

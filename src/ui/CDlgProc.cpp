#include "ui/CDlgProc.h"

#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace kestal {

CDlgProc::CDlgProc(QWidget* parent, std::chrono::milliseconds duration) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Executing"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Scanning available modules. Please wait 5 sec...")));

    timer_.setSingleShot(true);
    timer_.setInterval(duration);
    connect(&timer_, &QTimer::timeout, this, &QDialog::accept);
    connect(this, &QDialog::finished, &timer_, &QTimer::stop);
}

void CDlgProc::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    timer_.start();
}

void CDlgProc::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        accept();
        return;
    }
    if (event->key() == Qt::Key_Escape) return;
    QDialog::keyPressEvent(event);
}

}  // namespace kestal

// Its meta-object lives beside it, so that a program linking one window takes no other.
#include "moc_CDlgProc.cpp"

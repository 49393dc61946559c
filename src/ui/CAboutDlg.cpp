/*
 * Builds a modal-style box from the texts in an AboutForm, with a picture beside them and an OK
 * button that accepts the dialog.
 */
#include "ui/CAboutDlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/Commands.h"
#include "ui/TrayPictures.h"

namespace kestal {

CAboutDlg::CAboutDlg(const AboutForm& form, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QString::fromStdString(form.caption));

    auto* icon = new QLabel;
    // The picture comes from the tray set as a QImage; a label needs it as a QPixmap.
    icon->setPixmap(QPixmap::fromImage(TrayPicture(TrayAdapting)));

    auto* product = new QLabel(QString::fromStdString(form.product));
    auto* contact = new QLabel(QString::fromStdString(form.contact));

    auto* ok = new QPushButton(QStringLiteral("OK"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* text = new QVBoxLayout;
    text->addWidget(product);
    text->addWidget(contact);
    auto* top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addLayout(text);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    // Installing the layout on the dialog makes it the parent of the widgets created without one,
    // so they are deleted with it.
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);
}

}  // namespace kestal

// Its meta-object lives beside it, so that a program linking one window takes no other.
#include "moc_CAboutDlg.cpp"

#include "ui/CSystemTray.h"

#include <QCursor>

#include "ui/TrayPictures.h"

namespace kestal {

namespace {
constexpr const char* TrayTip = "RM 417";
}

CSystemTray::CSystemTray(QMenu& menu, std::function<void()> beforeMenu, QObject* parent)
    : QObject(parent), tray_(this), menu_(menu), beforeMenu_(std::move(beforeMenu)) {
    tray_.setToolTip(QString::fromLatin1(TrayTip));
    if (!menu_.actions().isEmpty()) {
        QAction* first = menu_.actions().first();
        menu_.setDefaultAction(first);
        QFont bold = first->font();
        bold.setBold(true);
        first->setFont(bold);
    }
    connect(&tray_, &QSystemTrayIcon::activated, this, &CSystemTray::HandleActivation);
}

bool CSystemTray::AddTrayIcon(int icon) {
    SetTrayIcon(icon);
    if (!QSystemTrayIcon::isSystemTrayAvailable()) return false;
    tray_.show();
    shown_ = true;
    return true;
}

void CSystemTray::SetTrayIcon(int icon) {
    if (icon == icon_) return;
    icon_ = icon;
    tray_.setIcon(QIcon(QPixmap::fromImage(TrayPicture(icon))));
}

void CSystemTray::RemoveTrayIcon() {
    if (!shown_) return;
    tray_.hide();
    shown_ = false;
}

void CSystemTray::HandleActivation(QSystemTrayIcon::ActivationReason reason) {
    // A double click follows a Trigger, which has already opened the menu.
    if (reason != QSystemTrayIcon::Trigger && reason != QSystemTrayIcon::Context) return;
    if (beforeMenu_) beforeMenu_();
    menu_.popup(QCursor::pos());
}

}  // namespace kestal

// Its meta-object lives beside it, so that a program linking one window takes no other.
#include "moc_CSystemTray.cpp"

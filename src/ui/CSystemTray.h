// The tray icon: its picture follows the frame's choice, its tip is "RM 417", and a left or a
// right click opens the tray menu, whose first item is the default one.
#pragma once

#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>
#include <functional>

namespace kestal {

class CSystemTray : public QObject {
    Q_OBJECT
  public:
    // menu: the tray menu (not owned); beforeMenu: brings the main window forward.
    CSystemTray(QMenu& menu, std::function<void()> beforeMenu, QObject* parent = nullptr);

    // False when the desktop has no notification area; the console then runs without the icon.
    bool AddTrayIcon(int icon);
    void SetTrayIcon(int icon);
    void RemoveTrayIcon();

    int CurrentIcon() const { return icon_; }
    bool IsShown() const { return shown_; }
    QSystemTrayIcon& Icon() { return tray_; }

    // What a click on the icon does: left and right clicks open the menu, anything else nothing.
    void HandleActivation(QSystemTrayIcon::ActivationReason reason);

  private:
    QSystemTrayIcon tray_;
    QMenu& menu_;
    std::function<void()> beforeMenu_;
    int icon_ = 0;
    bool shown_ = false;
};

}  // namespace kestal

// New alarms as desktop notifications over D-Bus (org.freedesktop.Notifications on the session
// bus). Calls are asynchronous: a notification server that is slow or missing never holds up the
// window thread. A click on a notification (its "default" action) is reported with the panels
// it told of.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <map>
#include <vector>

#include "app/AlarmNotices.h"

namespace kestal {

class DesktopNotifier : public QObject {
    Q_OBJECT
  public:
    inline static const QString Service = QStringLiteral("org.freedesktop.Notifications");
    inline static const QString Path = QStringLiteral("/org/freedesktop/Notifications");

    explicit DesktopNotifier(QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);

    void Notify(const AlarmNotice& notice);
    // Notifications the server has answered and not closed yet.
    std::size_t Shown() const { return modules_.size(); }

  Q_SIGNALS:
    void clicked(const std::vector<int>& modules);
    // The server refused or was not there (its error's text), for the status bar.
    void failed(const QString& error);

  private Q_SLOTS:
    void OnActionInvoked(uint id, const QString& action);
    void OnClosed(uint id, uint reason);

  private:
    QDBusConnection bus_;
    std::map<uint, std::vector<int>> modules_;  // by notification id
};

}  // namespace kestal

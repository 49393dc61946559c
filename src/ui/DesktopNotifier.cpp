/*
 * Sends alarm notices to the desktop's notification server and reports clicks on them. Notify
 * starts the call and returns; the reply brings the id under which modules_ remembers the panels.
 * ActionInvoked looks that id up, and NotificationClosed removes it.
 */
#include "ui/DesktopNotifier.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace kestal {

namespace {

constexpr uchar UrgencyCritical = 2;
constexpr int ServerDefaultTimeout = -1;

}  // namespace

DesktopNotifier::DesktopNotifier(QDBusConnection bus, QObject* parent) : QObject(parent), bus_(bus) {
    // The server's signals can also concern notifications of other programs, so both slots must
    // cope with ids that are not in modules_.
    bus_.connect(Service, Path, Service, QStringLiteral("ActionInvoked"), this,
                 SLOT(OnActionInvoked(uint, QString)));
    bus_.connect(Service, Path, Service, QStringLiteral("NotificationClosed"), this,
                 SLOT(OnClosed(uint, uint)));
}

void DesktopNotifier::Notify(const AlarmNotice& notice) {
    QDBusMessage call = QDBusMessage::createMethodCall(Service, Path, Service, QStringLiteral("Notify"));
    QVariantMap hints;
    // The urgency hint has to travel as a D-Bus byte, hence the uchar constant wrapped by
    // fromValue.
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(UrgencyCritical));
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("kestal"));
    // The argument order is fixed by the Notify method. The 0 asks for a new notification instead
    // of replacing one, and the actions are a flat list of key and label pairs.
    call << QStringLiteral("Kestal") << uint(0) << QStringLiteral("dialog-warning")
         << QString::fromStdString(notice.summary) << QString::fromStdString(notice.body)
         << QStringList{QStringLiteral("default"), QStringLiteral("Show")} << hints << ServerDefaultTimeout;
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    // modules is copied because the reply arrives after Notify has returned. An error stores
    // nothing.
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, modules = notice.modules](QDBusPendingCallWatcher* w) {
                const QDBusPendingReply<uint> reply = *w;
                w->deleteLater();
                if (reply.isError()) {
                    Q_EMIT failed(reply.error().message());
                    return;
                }
                modules_[reply.value()] = modules;
            });
}

void DesktopNotifier::OnActionInvoked(uint id, const QString& action) {
    const auto found = modules_.find(id);
    if (found == modules_.end() || action != QStringLiteral("default")) return;
    Q_EMIT clicked(found->second);
}

void DesktopNotifier::OnClosed(uint id, uint) {
    modules_.erase(id);
}

}  // namespace kestal

// The desktop notification against a notification server of the test's own on a private
// session bus: what the console sends, and a click on it bringing the panel forward.
#include <signal.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QMdiArea>
#include <QMutex>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <cstdio>
#include <cstdlib>

#include "app/CMainFrame.h"
#include "log/EventLog.h"
#include "settings/ConfigFile.h"
#include "settings/FactorySettings.h"
#include "ui/Console.h"
#include "ui/DesktopNotifier.h"

using namespace kestal;

namespace {

// StartBus fills both before anything else runs. A busPid above 0 is the sign that the bus is up;
// the test case skips itself without it.
QString busAddress;
pid_t busPid = 0;

// The private bus, started before the application so that its session bus is this one.
bool StartBus() {
    FILE* out = ::popen("dbus-daemon --session --fork --print-address=1 --print-pid=1", "r");
    if (!out) return false;
    char address[512] = {}, pid[32] = {};
    // The address is read first and the pid second, so the daemon has to print them in that order.
    // With --fork the command ends at once and leaves the daemon running, so pclose does not wait
    // for the bus to end.
    const bool read = std::fgets(address, sizeof address, out) && std::fgets(pid, sizeof pid, out);
    ::pclose(out);
    if (!read) return false;
    busAddress = QString::fromLatin1(address).trimmed();
    busPid = static_cast<pid_t>(std::atoi(pid));
    ::setenv("DBUS_SESSION_BUS_ADDRESS", busAddress.toLatin1().constData(), 1);
    // atoi gives 0 for text that is no number, so a garbled pid counts as no bus.
    return busPid > 0;
}

// Records every Notify and answers with ids from 1. It runs on a thread of its own, with its
// own connection, as a separate server would.
class NotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
  public:
    struct Call {
        QString app, icon, summary, body;
        uint replaces;
        QStringList actions;
        QVariantMap hints;
        int timeout;
    };

    bool Start() {
        // From here on, calls queued to this object, and its D-Bus slots, run on thread_, so the
        // test's thread can wait for the notifier without holding up the answers.
        moveToThread(&thread_);
        thread_.start();
        bool registered = false;
        // Blocking until the lambda has run keeps the captured local alive while it is written,
        // and means the service name is taken before a notifier looks for it. Calling this from
        // the server's own thread would deadlock.
        QMetaObject::invokeMethod(
            this,
            [this, &registered] {
                bus_ = std::make_unique<QDBusConnection>(
                    QDBusConnection::connectToBus(busAddress, QStringLiteral("server")));
                registered =
                    bus_->registerService(DesktopNotifier::Service) &&
                    bus_->registerObject(DesktopNotifier::Path, this, QDBusConnection::ExportAllSlots);
            },
            Qt::BlockingQueuedConnection);
        return registered;
    }
    void Stop() {
        // The connection is dropped on the thread that uses it, and before quit(), because a
        // queued call needs that thread's event loop still running.
        QMetaObject::invokeMethod(
            this, [this] { bus_.reset(); }, Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait();
    }
    void Invoke(uint id, const QString& action) {
        // Called from the test's thread, this is queued and returns before the signal is sent, so
        // tests have to wait for its effect. Successive calls keep their order.
        QMetaObject::invokeMethod(this, [this, id, action] {
            QDBusMessage signal = QDBusMessage::createSignal(DesktopNotifier::Path, DesktopNotifier::Service,
                                                             QStringLiteral("ActionInvoked"));
            signal << id << action;
            bus_->send(signal);
        });
    }
    std::vector<Call> Calls() {
        // The copy is made under the lock, since Notify may be appending on the server's thread
        // meanwhile.
        QMutexLocker lock(&mutex_);
        return calls_;
    }
    void Clear() {
        QMutexLocker lock(&mutex_);
        // Ids come from the size of this list, so clearing it also restarts them at 1. Tests that
        // invoke id 1 depend on clearing first.
        calls_.clear();
    }

  public Q_SLOTS:
    uint Notify(const QString& app, uint replaces, const QString& icon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int timeout) {
        QMutexLocker lock(&mutex_);
        // The values follow the order of Call's fields, not that of the parameters: replaces comes
        // third from the bus but goes fifth here.
        calls_.push_back({app, icon, summary, body, replaces, actions, hints, timeout});
        return static_cast<uint>(calls_.size());
    }

  private:
    QThread thread_;
    std::unique_ptr<QDBusConnection> bus_;
    QMutex mutex_;
    std::vector<Call> calls_;
};

AlarmNotice Notice(std::vector<int> modules) {
    return {"Kestal: new alarm", "Module 3 Hall: detector level", std::move(modules)};
}

}  // namespace

class NotificationTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase() {
        // A skip in initTestCase skips the tests as well.
        if (busPid <= 0) QSKIP("no dbus-daemon to run a private session bus");
        QVERIFY(server.Start());
    }
    void cleanupTestCase() {
        // Without a bus the server's thread was never started, and the blocking call in Stop would
        // never return.
        if (busPid <= 0) return;
        server.Stop();
        ::kill(busPid, SIGTERM);
    }

    void TheNoticeReachesTheServerAndOnlyItsDefaultActionClicks() {
        server.Clear();
        DesktopNotifier notifier;
        QSignalSpy clicks(&notifier, &DesktopNotifier::clicked);
        notifier.Notify(Notice({2, 5}));
        // Polling runs the event loop, so replies from the bus can reach the notifier meanwhile.
        QTRY_COMPARE(notifier.Shown(), std::size_t(1));
        QCOMPARE(server.Calls().size(), std::size_t(1));
        const NotificationServer::Call call = server.Calls()[0];
        QCOMPARE(call.app, QStringLiteral("Kestal"));
        QCOMPARE(call.summary, QStringLiteral("Kestal: new alarm"));
        QCOMPARE(call.body, QStringLiteral("Module 3 Hall: detector level"));
        // In the desktop notification standard "default" is the action of a click on the
        // notification itself, and urgency 2 is critical.
        QVERIFY(call.actions.contains(QStringLiteral("default")));
        QCOMPARE(call.hints.value(QStringLiteral("urgency")).toInt(), 2);

        // The bus keeps one sender's order, so the two signals to be ignored arrive ahead of the
        // one that counts.
        server.Invoke(1, QStringLiteral("other"));    // not the click
        server.Invoke(7, QStringLiteral("default"));  // not ours
        server.Invoke(1, QStringLiteral("default"));
        QTRY_COMPARE(clicks.size(), 1);
        QCOMPARE(clicks[0][0].value<std::vector<int>>(), (std::vector<int>{2, 5}));
    }

    void ANewAlarmIsNotifiedOnceAndTheClickBringsItsPanelForward() {
        server.Clear();
        QTemporaryDir dir;
        SettingsBlock s{};
        FactorySettings(s, 768, [] {});
        s.firstRunDone = s.firstRunNoShow = 1;
        // Four modules cover the indexes 0 and 2 used below. Indexes start at 0 while texts count
        // from 1, so module 2 is announced as "Module 3".
        s.moduleCount = 4;
        QVERIFY(WriteSettingsFile(dir.filePath("current.cfg").toStdString(), s));
        Console console;
        console.Frame().TurnOnNotifications();
        QVERIFY(console.Start(dir.path().toStdString()));
        console.Host().StopTimers();
        console.Host().ShowPanel(0, true);
        console.Host().ShowPanel(2, true);

        EventRecord r{};
        r.module = 2;
        r.startTime = 1'700'000'000;
        r.alarmKinds[DetectorDc] = 1;
        console.Frame().Log().QueueEventRecord(r);
        console.Frame().Log().QueueEventRecord(r);  // within the interval: gathered, not sent
        QTRY_COMPARE(server.Calls().size(), std::size_t(1));
        QVERIFY(server.Calls()[0].body.startsWith(QStringLiteral("Module 3")));

        PanelWindow* panel = console.Host().Panel(2);
        QVERIFY(panel && panel->mdiArea());
        // Another panel is made active and panel 2 hidden first, so that both conditions checked
        // after the click start out false.
        console.Host().Panel(0)->mdiArea()->setActiveSubWindow(console.Host().Panel(0));
        console.Host().ShowPanel(2, false);
        server.Invoke(1, QStringLiteral("default"));
        QTRY_VERIFY(panel->isVisible());
        QTRY_COMPARE(panel->mdiArea()->activeSubWindow(), panel);
        // Checked again at the end: by now a second notification for the repeated record would
        // have had time to arrive.
        QCOMPARE(server.Calls().size(), std::size_t(1));
        console.Frame().OnClose();
    }

  private:
    NotificationServer server;
};

int main(int argc, char** argv) {
    // The result can be dropped, as initTestCase looks at busPid. QTEST_MAIN would not do here,
    // because it creates the application with no room for this step before it.
    StartBus();
    QApplication app(argc, argv);
    NotificationTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "NotificationTest.moc"

// One console per user: a second start finds the first and asks it to come forward.
#include <QtTest>

#include "ui/SingleInstance.h"

using namespace kestal;

namespace {
QString TestName() {
    return QStringLiteral("kestal-test-%1").arg(QCoreApplication::applicationPid());
}
}  // namespace

class SingleInstanceTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void secondStartAsksTheFirstToComeForward() {
        SingleInstance first(TestName());
        QVERIFY(first.BecomePrimary());
        QSignalSpy raised(&first, &SingleInstance::raiseRequested);

        SingleInstance second(TestName());
        QVERIFY(!second.BecomePrimary());
        QTRY_COMPARE_WITH_TIMEOUT(raised.count(), 1, 5000);

        SingleInstance third(TestName());
        QVERIFY(!third.BecomePrimary());
        QTRY_COMPARE_WITH_TIMEOUT(raised.count(), 2, 5000);
    }

    void aStartAfterTheFirstEndedBecomesPrimary() {
        {
            SingleInstance first(TestName());
            QVERIFY(first.BecomePrimary());
        }
        SingleInstance next(TestName());
        QVERIFY(next.BecomePrimary());
    }

    void theNameIsPerUser() {
        QVERIFY(SingleInstance::DefaultName().startsWith("kestal-console-"));
        QVERIFY(SingleInstance::DefaultName().size() > QString("kestal-console-").size());
    }
};

QTEST_MAIN(SingleInstanceTest)
#include "SingleInstanceTest.moc"

// CDlgPrt and CDlgFirst1 over a real LogWindow and log file, offscreen: the controls show the
// engine's state, the list fills it and follows the window's size, clicks reach the handlers.
#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdlib>

#include "app/LogWindow.h"
#include "app/TestHost.h"
#include "ui/CDlgFirst1.h"
#include "ui/CDlgPrt.h"

using namespace kestal;

namespace {

// A filled log and an engine that has already read it. Member order matters: the engine is built
// from the settings, log and host above it and is destroyed before them. The log's clock captures
// this, so a Rig must stay where it was built.
struct Rig {
    Rig() {
        ::setenv("TZ", "UTC", 1);
        ::tzset();
        settings.logSortColumn = 2;
        settings.logOffDelay = 30;
        // The records last 50 s and so pass this minimum of 10 s.
        settings.logFilter[0].minDurationSec = 10;
        for (int c = 0; c < LogColumnCount; ++c) settings.logColumnWidth[c] = 80;
        log.SetPath(dir.filePath("protocol.dat").toStdString());
        for (int i = 0; i < 3; ++i) {
            EventRecord r{};
            // Modules fall (2, 1, 0) while start times rise, so sorting by time and by module
            // gives opposite orders. The list shows the module plus one: "3 " comes first by time,
            // "1 " first by module.
            r.module = static_cast<std::uint8_t>(2 - i);
            r.startTime = now - 100 + i;
            r.duration = 50;
            r.alarmKinds[DetectorDc] = 1;
            r.levelDc = 40;
            log.QueueEventRecord(r);
        }
        // Queued records are flushed before the engine makes its query.
        log.FlushEventLog();
        engine.Create(now);
        // Starts the refill, which the loop below drives to its end by hand, as no event loop runs
        // yet. Each test therefore begins with a complete list.
        engine.OnTimer2();
        while (engine.Busy()) engine.ContinueRefill();
    }
    // Comes first so that the directory is removed only after the log and the engine are gone.
    QTemporaryDir dir;
    test::TestHost host;
    SettingsBlock settings{};
    std::int64_t now = 1'700'000'000;
    EventLog log{settings, [this] { return now; }};
    LogWindow engine{0, {settings, log, host, {}}};
};

}  // namespace

class LogWindowUiTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void theControlsAndTheListShowTheEngine() {
        Rig rig;
        CDlgPrt window(rig.engine);
        window.show();
        QCOMPARE(window.windowTitle(), QStringLiteral("Log (window 1)"));
        QVERIFY(static_cast<QRadioButton*>(window.Control(1015))->isChecked());
        QVERIFY(!window.Control(1030)->isEnabled());
        QCOMPARE(static_cast<QLineEdit*>(window.Control(1002))->text(), QStringLiteral("10"));
        QCOMPARE(static_cast<QLineEdit*>(window.Control(1001))->text(), QStringLiteral("3"));
        QTreeWidget& list = window.List();
        QCOMPARE(list.topLevelItemCount(), 3);
        QCOMPARE(list.headerItem()->text(2), QStringLiteral("^ Time"));
        QCOMPARE(list.topLevelItem(0)->text(1), QStringLiteral("3 "));
        QCOMPARE(list.topLevelItem(0)->foreground(8).color(), QColor(0xff, 0, 0));  // red as in the report
        QCOMPARE(list.columnWidth(4), 80);

        // Emitting the header's signal stands in for a mouse click. The rows are read straight
        // afterwards, so a small log must be sorted again before the emit returns.
        list.header()->sectionClicked(1);  // sort by module
        QCOMPARE(list.headerItem()->text(1), QStringLiteral("^ Module"));
        QCOMPARE(list.headerItem()->text(2), QStringLiteral("Time"));
        QCOMPARE(list.topLevelItem(0)->text(1), QStringLiteral("1 "));

        static_cast<QRadioButton*>(window.Control(1014))->click();  // full list
        QVERIFY(!window.Control(1007)->isEnabled());
        QVERIFY(rig.engine.FiltersChanged());
    }

    void theListFillsTheWindowAsItIsResized() {
        Rig rig;
        CDlgPrt window(rig.engine);
        window.show();
        // Growing comes first, then shrinking, so the list must follow in both directions.
        for (const QSize size : {QSize(1200, 800), QSize(700, 500)}) {
            window.resize(size);
            // Lets pending resize and layout events take effect before the geometry is read.
            QCoreApplication::processEvents();
            const QRect list = window.List().geometry();
            // QRect::right() is left + width - 1, hence the extra 1. A list from x = 10 with width
            // 1180 in a 1200 window has right() 1189 and leaves 10, equal to the left margin.
            QCOMPARE(window.width() - list.right() - 1, list.left());
            QCOMPARE(window.height() - list.bottom() - 1, 10);
        }
    }

    void closingFromTheCaptionStoresTheWidthsButEscapeDoesNot() {
        Rig rig;
        CDlgPrt window(rig.engine);
        window.show();
        window.List().setColumnWidth(3, 123);
        QTest::keyClick(&window, Qt::Key_Escape);
        QVERIFY(!window.isVisible());
        // Escape hides the window but leaves the stored width at the 80 set by the rig.
        QCOMPARE(int(rig.settings.logColumnWidth[3]), 80);
        window.show();
        window.List().setColumnWidth(3, 400);
        window.close();
        QVERIFY(!window.isVisible());
        // A width of 400 is stored as 255, the upper limit, and not cut down to its low byte,
        // which would be 144.
        QCOMPARE(int(rig.settings.logColumnWidth[3]), 255);
        QCOMPARE(window.List().topLevelItemCount(), 3);  // kept while hidden
    }

    void aQueryOverAHugeFileRunsInSlicesWhileTheWindowStaysResponsive() {
        Rig rig;
        // Six slices' worth of records, so that one pass cannot finish the query.
        std::vector<EventRecord> records(6 * LogQuery::SliceRecords);
        for (std::size_t i = 0; i < records.size(); ++i) {
            records[i].startTime = rig.now - 1000;
            records[i].duration = 5;  // too short: the query reads the whole file
        }
        // Appends the raw structs straight to the log file, bypassing the queue; the file holds
        // records in their memory layout.
        FILE* f = std::fopen(rig.log.LogPath().c_str(), "ab");
        std::fwrite(records.data(), sizeof(EventRecord), records.size(), f);
        std::fclose(f);
        CDlgPrt window(rig.engine);
        window.show();
        // The text is set to "11" and the last digit typed as a real key press, which makes
        // QLineEdit emit textEdited; setText does not. At 110 s the rig's own 50 s records drop
        // out too.
        static_cast<QLineEdit*>(window.Control(1002))->setText(QStringLiteral("11"));
        QTest::keyClicks(window.Control(1002), QStringLiteral("0"));  // "110": a refill within a second
        QElapsedTimer clock;
        // The refill starts some time after the edit, so events are pumped until the engine is
        // busy, for at most 5 s.
        clock.start();
        while (!rig.engine.Busy() && clock.elapsed() < 5000) QCoreApplication::processEvents();
        QVERIFY(rig.engine.Busy());
        QCOMPARE(window.cursor().shape(), Qt::BusyCursor);
        int turns = 0;  // the event loop runs between the slices
        for (; rig.engine.Busy() && clock.elapsed() < 10000; ++turns) QCoreApplication::processEvents();
        QVERIFY(!rig.engine.Busy());
        // Two or more turns show that control came back to the event loop before the query was
        // done.
        QVERIFY(turns >= 2);
        QCOMPARE(window.cursor().shape(), Qt::ArrowCursor);
        QCOMPARE(window.List().topLevelItemCount(), 2);  // "No events"
        QCOMPARE(window.List().topLevelItem(1)->text(2), QStringLiteral("No events"));
    }

    void theDateWarningStoresItsCheckBoxAtEveryClick() {
        std::int32_t noWarning = 0;
        // The dialog writes through to the caller's variable, which changes at each click without
        // the dialog being closed or even shown.
        CDlgFirst1 dialog(noWarning);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Warning!"));
        dialog.NoShowBox().click();
        QCOMPARE(noWarning, 1);
        dialog.NoShowBox().click();
        QCOMPARE(noWarning, 0);
    }
};

// Creates the QApplication that widgets need, then runs the slots. The moc include below is
// required because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(LogWindowUiTest)
#include "LogWindowUiTest.moc"

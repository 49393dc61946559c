// The shell's dialogs: their texts, what they return and how they end.
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>
#include <atomic>

#include "ui/CAboutDlg.h"
#include "ui/CDlgFirst.h"
#include "ui/CDlgProc.h"
#include "ui/CDlgProc1.h"
#include "ui/MessageBoxes.h"

using namespace kestal;
using namespace std::chrono_literals;

namespace {

// Collects texts from every QLabel below the widget at any depth, since findChildren is recursive
// by default. Callers look for a whole string in the result, so a changed word or space in a
// dialog fails the check.
QStringList Labels(const QWidget& w) {
    QStringList out;
    for (const QLabel* l : w.findChildren<QLabel*>())
        if (!l->text().isEmpty()) out << l->text();
    return out;
}

// Matches the full button text and returns the first hit, or null when none fits. A caller that
// clicks the result at once depends on the text being exact.
QPushButton* Button(const QWidget& w, const QString& text) {
    for (QPushButton* b : w.findChildren<QPushButton*>())
        if (b->text() == text) return b;
    return nullptr;
}

// Answers the next modal box with the given button once it is up.
void AnswerNextBox(QMessageBox::StandardButton button, QString* caption, QMessageBox::Icon* icon) {
    // A zero timer fires only when an event loop runs, and here that is the loop of the blocking
    // box. So this must be called before the box is opened. The pointers are copied into the
    // lambda, so the caller's variables must outlive the box.
    QTimer::singleShot(0, [=] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        *caption = box->windowTitle();
        *icon = box->icon();
        // Clicking comes last because it ends the box; caption and icon have to be read while it
        // is still up.
        box->button(button)->click();
    });
}

}  // namespace

// Qt Test runs each private slot as a test of its own, and a slot ending in _data feeds rows to
// its namesake. Blocking dialogs are driven by zero timers queued before exec(), modeless ones by
// show() and waiting.
class DialogsTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void firstRunDialogShowsTheCountAndTheCheckBox() {
        // The choice holds a list index, not a module count. Entries start at "2", so index 3
        // shows "5" and the last index, 30, shows "32".
        CDlgFirst dlg(FirstRunChoice{3, true});
        QCOMPARE(dlg.windowTitle(), QString("RM 417"));
        QCOMPARE(dlg.ModuleList().count(), 31);
        QCOMPARE(dlg.ModuleList().itemText(0), QString("2"));
        QCOMPARE(dlg.ModuleList().itemText(30), QString("32"));
        QCOMPARE(dlg.ModuleList().currentText(), QString("5"));
        QVERIFY(dlg.NoShowBox().isChecked());
        QCOMPARE(dlg.NoShowBox().text(), QString("Do not show this window again"));
        QVERIFY(Labels(dlg).contains("Number of modules:"));
        QVERIFY(Labels(dlg).contains(
            "Before working with the RM 417 software, indicate the number of modules in your system (the "
            "default "
            "is two modules). You can change this number at a later time in the Settings menu."));
    }

    void firstRunDialogWithoutAListedCountSelectsNothing_data() {
        QTest::addColumn<int>("entry");
        QTest::newRow("count 1") << -1;
        // Valid indexes run from 0 to 30, so 31 is the first one past the end.
        QTest::newRow("beyond the list") << 31;
    }
    void firstRunDialogWithoutAListedCountSelectsNothing() {
        QFETCH(int, entry);
        CDlgFirst dlg(FirstRunChoice{entry, false});
        QCOMPARE(dlg.ModuleList().currentIndex(), -1);
        // An index outside the list is not handed back: 31 goes in and -1 comes out.
        QCOMPARE(dlg.Choice().selectedEntry, -1);
    }

    void firstRunDialogReturnsTheChoiceOnOK() {
        CDlgFirst dlg(FirstRunChoice{0, false});
        // Queued before exec() because exec() blocks until the dialog ends. The steps then run
        // inside the dialog's own loop.
        QTimer::singleShot(0, &dlg, [&] {
            dlg.ModuleList().setCurrentIndex(3);
            dlg.NoShowBox().setChecked(true);
            Button(dlg, "OK")->click();
        });
        QCOMPARE(dlg.exec(), int(QDialog::Accepted));
        // The dialog was opened with entry 0 and the box clear, so 3 and a set flag can only come
        // from the controls.
        QCOMPARE(dlg.Choice().selectedEntry, 3);
        QVERIFY(dlg.Choice().noShow);
    }

    void firstRunDialogClosedWithEscapeIsNotOK() {
        CDlgFirst dlg(FirstRunChoice{0, false});
        QTimer::singleShot(0, &dlg, [&] { QTest::keyClick(&dlg, Qt::Key_Escape); });
        QCOMPARE(dlg.exec(), int(QDialog::Rejected));
    }

    void aboutBoxTexts() {
        CAboutDlg dlg(LoadAboutForm());
        QCOMPARE(dlg.windowTitle(), QString("About RM 417 ..."));
        QVERIFY(Labels(dlg).contains("RM417 Multi-Zonal Remote Radiomonitoring System Version 2.51"));
        QVERIFY(Button(dlg, "OK"));
    }

    void scanProgressEndsByItselfAndOnEnterButNotOnEscape() {
        // The short wait replaces the usual one to keep the run fast. The label still says 5 sec,
        // as its text does not depend on the wait passed in.
        CDlgProc dlg(nullptr, 300ms);
        QCOMPARE(dlg.windowTitle(), QString("Executing"));
        QVERIFY(Labels(dlg).contains("Scanning available modules. Please wait 5 sec..."));
        QVERIFY(dlg.windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(!(dlg.windowFlags() & Qt::WindowCloseButtonHint));
        QVERIFY(dlg.findChildren<QPushButton*>().isEmpty());

        bool openAfterEscape = false;
        QTimer::singleShot(0, &dlg, [&] {
            QTest::keyClick(&dlg, Qt::Key_Escape);
            // Visibility is noted right after the key press and checked once exec() has returned,
            // when the dialog is closed in any case.
            openAfterEscape = dlg.isVisible();
        });
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(dlg.exec(), int(QDialog::Accepted));
        QVERIFY(openAfterEscape);
        // The limit lies below the 300 ms wait to allow for a timer that fires slightly early.
        QVERIFY(clock.elapsed() >= 250);  // it waited for its timer

        // With a 60 s timer, an end within 30 s can only come from the Return key.
        CDlgProc quick(nullptr, 60s);
        QTimer::singleShot(0, &quick, [&] { QTest::keyClick(&quick, Qt::Key_Return); });
        clock.restart();
        QCOMPARE(quick.exec(), int(QDialog::Accepted));
        QVERIFY(clock.elapsed() < 30000);
        QCOMPARE(int(std::chrono::milliseconds(CDlgProc::ScanWait).count()), 5000);
    }

    void linkErrorDialogClosesItselfOncePollingRuns() {
        // Declared before the dialog, so it outlives the predicate that reads it by reference. Of
        // the values used here, 0 and 1 keep the dialog open and 2 closes it.
        std::atomic<std::int32_t> linkState{0};
        CDlgProc1 dlg(LoadLinkErrorForm(), [&] { return LinkErrorResolved(linkState.load()); });
        QCOMPARE(dlg.windowTitle(), QString("Error!"));
        QVERIFY(Labels(dlg).contains(
            "The RM 417 base station is not connected or the USB driver is not installed."));
        QVERIFY(Labels(dlg).contains("Make sure the modules are connected and/or install the USB driver."));
        QSignalSpy finished(&dlg, &QDialog::finished);
        dlg.show();  // does not block
        // qWait keeps the event loop running, so the dialog can check the link during these two
        // periods.
        QTest::qWait(2 * LinkErrorCheckMs);
        QVERIFY(dlg.isVisible());  // link still closed
        linkState = 1;
        QTest::qWait(2 * LinkErrorCheckMs);
        QVERIFY(dlg.isVisible());  // opened but not yet polling
        linkState = 2;
        // Polls for up to 3 s and goes on as soon as the signal has arrived, so the exact moment
        // of the check does not matter.
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 3000);
        QCOMPARE(finished.at(0).at(0).toInt(), int(QDialog::Accepted));
        QVERIFY(!dlg.isVisible());
    }

    void linkErrorDialogAbortEndsWithCancel() {
        // The predicate never reports a restored link, so only the button can end this dialog.
        CDlgProc1 dlg(LoadLinkErrorForm(), [] { return false; });
        QSignalSpy finished(&dlg, &QDialog::finished);
        dlg.show();
        // The caption has two spaces between its words, and the lookup is exact.
        QPushButton* abort = Button(dlg, "Abort  program");
        QVERIFY(abort);
        abort->click();
        // No event loop runs between the click and this line, so finished must be emitted within
        // click() itself.
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toInt(), int(QDialog::Rejected));
    }

    void messageBoxesCarryCaptionIconAndButtons() {
        QString caption;
        QMessageBox::Icon icon{};
        // Each answer is armed before its box opens, because RunMessageBox returns only after the
        // box is answered.
        AnswerNextBox(QMessageBox::Ok, &caption, &icon);
        QCOMPARE(RunMessageBox(nullptr, "Link lost", "", MessageButtons::Ok, MessageIcon::Exclamation),
                 Answer::Ok);
        // An empty caption is replaced by the program's name, while a given one, as in the next
        // box, is shown unchanged.
        QCOMPARE(caption, QString("Kestal"));
        QCOMPARE(icon, QMessageBox::Warning);

        AnswerNextBox(QMessageBox::Yes, &caption, &icon);
        QCOMPARE(RunMessageBox(nullptr, "Sure?", "Warning", MessageButtons::YesNo, MessageIcon::Warning),
                 Answer::Yes);
        QCOMPARE(caption, QString("Warning"));

        AnswerNextBox(QMessageBox::No, &caption, &icon);
        QCOMPARE(RunMessageBox(nullptr, "Sure?", "Warning", MessageButtons::YesNo, MessageIcon::Warning),
                 Answer::No);

        // The remaining icons are checked through the mapping alone, without opening a box.
        QCOMPARE(QtIconFor(MessageIcon::Information), QMessageBox::Information);
        QCOMPARE(QtIconFor(MessageIcon::Error), QMessageBox::Critical);
        QCOMPARE(QtIconFor(MessageIcon::None), QMessageBox::NoIcon);
    }
};

QTEST_MAIN(DialogsTest)
#include "DialogsTest.moc"

// The settings, excluded-ranges and service dialogs: their texts, the form they return, the
// framework's refusal that keeps them open, and how they end; then, over the real console, the
// command and the key sequences that open them.
#include <QApplication>
#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

#include "app/CMainFrame.h"
#include "settings/ConfigFile.h"
#include "settings/FactorySettings.h"
#include "ui/CDlgProc.h"
#include "ui/CDlgService.h"
#include "ui/CDlgSet.h"
#include "ui/CDlgSettingsReject.h"
#include "ui/CDlgSevice1.h"
#include "ui/Console.h"
#include "ui/SettingsFileDialog.h"

using namespace kestal;

namespace {

// Collects nested labels too and keeps repeated texts, which the counts of "->" and "MHz" in the
// ranges dialog depend on.
QStringList Labels(const QWidget& w) {
    QStringList out;
    for (const QLabel* l : w.findChildren<QLabel*>()) out << l->text();
    return out;
}

// Tests compare the whole list, so an additional button in a dialog fails them just as a missing
// one does.
QStringList ButtonTexts(const QWidget& w) {
    QStringList out;
    for (const QPushButton* b : w.findChildren<QPushButton*>()) out << b->text();
    return out;
}

// Returns the first button with exactly this text, or null. Callers use the result unchecked, so
// the text must match the dialog's letter for letter.
QPushButton* Button(const QWidget& w, const QString& text) {
    for (QPushButton* b : w.findChildren<QPushButton*>())
        if (b->text() == text) return b;
    return nullptr;
}

// The dialogs name each control by its number in decimal, so 1013 is looked up as "1013". The
// result is null when no control has that name or when it is of another type, which is also how a
// test shows that a control is absent.
template <class T>
T* Control(const QWidget& w, int id) {
    return w.findChild<T*>(QString::number(id));
}

// Arms an answer to the next message box: its text is kept, then OK is pressed.
void AnswerNextBox(QString* text) {
    // A zero timer fires when an event loop next runs, which is the box's own loop. It must
    // therefore be armed before the click that opens the box, as that click doesn't return until
    // the box is closed. The pointer is copied, so the string has to outlive the box.
    QTimer::singleShot(0, [=] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        *text = box->text();
        box->button(QMessageBox::Ok)->click();
    });
}

// Runs the next modal dialog of type D once it is up.
template <class D>
void WhenUp(std::function<void(D&)> act) {
    // The callback is copied into the timer, because WhenUp has returned by the time it runs. What
    // the callback captures by reference must live until the dialog has closed. A callback may arm
    // another WhenUp before it opens a second dialog on top.
    QTimer::singleShot(0, [act] {
        auto* dlg = qobject_cast<D*>(QApplication::activeModalWidget());
        QVERIFY(dlg);
        act(*dlg);
    });
}

// Starts from a zeroed block, fills in the factory values and converts them, so the tests see the
// form a dialog gets for factory settings.
SettingsForm FactoryForm() {
    SettingsBlock s{};
    FactorySettings(s, 768, [] {});
    return LoadSettingsForm(s);
}

}  // namespace

// A modal dialog blocks its caller in exec(), so these tests queue their clicks and keys on zero
// timers first and let the dialog's own event loop run them. Most tests build one dialog from a
// form and read the result back with Form(). The last two start a whole Console on a temporary
// folder, open dialogs through the frame's command or typed digits, and check the frame's settings
// afterwards. In both styles the order is the same: arm the answer, trigger the dialog, then check
// what was recorded.
class SettingsDialogsTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void settingsDialogShowsItsGroupsAndControls() {
        SettingsForm form = FactoryForm();
        // The choice is the index of its button: 0 checks 1014 (48dB), 1 checks 1015 (24dB) and 2
        // checks 1016. Both values are set here so that the checks on 1016 and 1018 don't rest on
        // factory settings.
        form.meterRange = 2;
        form.excludeRangesOn = 1;
        CDlgSet dlg(form, {});
        QCOMPARE(dlg.windowTitle(), QString("Settings"));
        QStringList groups;
        for (const QGroupBox* g : dlg.findChildren<QGroupBox*>()) groups << g->title();
        // findChildren follows the order of the widget tree, so sorting keeps the check
        // independent of how the dialog is built.
        groups.sort();
        QCOMPARE(groups, (QStringList{"Adaptation condition", "Alarm signaling", "Level meter range",
                                      "Modules", "Sensitivity level"}));
        QCOMPARE(ButtonTexts(dlg), (QStringList{QString::fromUtf8("здесь ..."), "OK"}));  // no Cancel
        for (const char* text :
             {"Maximum number of modules (1–32)", "minutes.",
              "for identifying GSM, DECT, Bluetooth, and WLAN signals", "min", "max",
              "dB above the threshold level of the detector and",
              "dB above the threshold level of the scanning receiver (0.25 dB increments),",
              "length of adaptation for the automatic mode (longer periods increase accuracy)", "minutes",
              "hours"})
            QVERIFY2(Labels(dlg).contains(QString::fromUtf8(text)), text);
        QCOMPARE(Control<QCheckBox>(dlg, 1013)->text(),
                 QString("Automatically switch from the Adaptation Mode to Detection Mode"));
        QCOMPARE(Control<QRadioButton>(dlg, 1018)->text(), QString("ignore the following ranges (MHz): "));
        QVERIFY(Control<QRadioButton>(dlg, 1018)->isChecked());
        QVERIFY(Control<QRadioButton>(dlg, 1016)->isChecked());
        QCOMPARE(Control<QRadioButton>(dlg, 1014)->text(), QString("48dB"));

        auto* sensitivity = Control<TickedSlider>(dlg, 1023);
        QCOMPARE(sensitivity->minimum(), 1);
        QCOMPARE(sensitivity->maximum(), 32);
        // Ticks sit at the quarters of the scale: 8, 16 and 24 of 32 here, 25, 50 and 75 of 100 on
        // the other slider.
        QCOMPARE(sensitivity->Ticks(), (std::vector<int>{8, 16, 24}));
        QCOMPARE(sensitivity->value(), 32);
        auto* length = Control<TickedSlider>(dlg, 1024);
        QCOMPARE(length->maximum(), 100);
        QCOMPARE(length->Ticks(), (std::vector<int>{25, 50, 75}));
        QCOMPARE(length->value(), 35);
        QCOMPARE(Control<QLineEdit>(dlg, 1002)->text(), QString("6"));
        QCOMPARE(Control<QLineEdit>(dlg, 1021)->text(), QString("9"));
    }

    void settingsDialogReturnsWhatItsControlsHold() {
        const SettingsForm form = FactoryForm();
        CDlgSet dlg(form, {});
        Control<QLineEdit>(dlg, 1001)->setText("5");
        Control<QCheckBox>(dlg, 1007)->setChecked(true);
        Control<QRadioButton>(dlg, 1014)->setChecked(true);
        Control<QRadioButton>(dlg, 1018)->setChecked(true);
        Control<TickedSlider>(dlg, 1024)->setValue(80);
        // Form() reads the controls as they stand and needs no exec() or OK. Fields nobody touched
        // must come back as they went in, which the last two checks cover.
        const SettingsForm out = dlg.Form();
        QCOMPARE(out.moduleCount, std::string("5"));
        QVERIFY(out.auralAlarm);
        QCOMPARE(out.meterRange, 0);
        QCOMPARE(out.excludeRangesOn, 1);
        QCOMPARE(out.adaptationLength, 80);
        QCOMPARE(out.detectorMarginDb, form.detectorMarginDb);
        QCOMPARE(out.scanAtLaunch, form.scanAtLaunch);
    }

    void settingsDialogRefusesAFieldAndStaysOpenUntilItIsRight() {
        CDlgSet dlg(FactoryForm(), {});
        QString message;
        bool openAfterRefusal = false;
        QWidget* focused = nullptr;
        QTimer::singleShot(0, &dlg, [&] {
            QLineEdit* period = Control<QLineEdit>(dlg, 1003);
            // One above the limit of 30, to be refused; 30 itself is accepted further down.
            period->setText("31");
            AnswerNextBox(&message);
            Button(dlg, "OK")->click();
            // The click has returned, so the box is already closed. Visibility and focus are
            // recorded at this point because the second OK ends the dialog.
            openAfterRefusal = dlg.isVisible();
            focused = dlg.focusWidget();
            period->setText("30");
            Button(dlg, "OK")->click();
        });
        QCOMPARE(dlg.exec(), int(QDialog::Accepted));
        QCOMPARE(message, QString("Please enter an integer between 1 and 30."));
        QVERIFY(openAfterRefusal);
        QCOMPARE(focused, Control<QLineEdit>(dlg, 1003));
        QCOMPARE(dlg.Form().scanPeriodMin, std::string("30"));
    }

    void settingsDialogEscapeDiscardsAndTheRangesButtonCallsOut() {
        int rangesOpened = 0;
        CDlgSet dlg(FactoryForm(), [&] { ++rangesOpened; });
        QTimer::singleShot(0, &dlg, [&] {
            // Runs the callback and leaves the dialog open. The result is Rejected because of the
            // Escape that follows.
            Button(dlg, QString::fromUtf8("здесь ..."))->click();
            QTest::keyClick(&dlg, Qt::Key_Escape);
        });
        QCOMPARE(dlg.exec(), int(QDialog::Rejected));
        QCOMPARE(rangesOpened, 1);
    }

    // Tab reaches each group of choices at its checked button only; Enter on the focused
    // "здесь ..." presses it, not OK.
    void tabEntersAGroupAtItsChoiceAndEnterPressesTheFocusedButton() {
        int rangesOpened = 0;
        SettingsForm form = FactoryForm();
        form.meterRange = 1;  // "24dB"
        CDlgSet dlg(form, [&] { ++rangesOpened; });
        QSet<QString> tabStops;
        QTimer::singleShot(0, &dlg, [&] {
            dlg.activateWindow();
            // Tab moves the focus only in an active window, and activation arrives asynchronously,
            // so the test waits for it.
            QVERIFY(QTest::qWaitForWindowActive(&dlg));
            // The tab order is a ring and never ends by itself, hence the fixed bound. Going round
            // more than once does no harm, as the set drops repeats.
            for (int i = 0; i < 60 && dlg.focusWidget(); ++i) {
                tabStops << dlg.focusWidget()->objectName();
                QTest::keyClick(dlg.focusWidget(), Qt::Key_Tab);
            }
            QPushButton* here = Button(dlg, QString::fromUtf8("здесь ..."));
            here->setFocus();
            QTest::keyClick(here, Qt::Key_Return);
            // Had Return pressed OK, the dialog would be hidden by now. reject() then ends exec().
            QVERIFY(dlg.isVisible());
            dlg.reject();
        });
        dlg.exec();
        // With meterRange 1 the checked button is 1015, so its neighbours 1014 and 1016 must not
        // be stops of their own.
        QVERIFY(tabStops.contains("1015"));
        QVERIFY(!tabStops.contains("1014"));
        QVERIFY(!tabStops.contains("1016"));
        QVERIFY(tabStops.contains("1017"));  // the whole range, checked by default
        QVERIFY(!tabStops.contains("1018"));
        QVERIFY(tabStops.contains("1026"));
        QCOMPARE(rangesOpened, 1);
    }

    void excludedRangesDialogTextsRowsAndForm() {
        ExcludedRangesForm form;
        for (auto& row : form.rows) row = {false, "0", "0"};
        // Row k has its check box at 1070 + k, its lower limit at 1050 + k and its upper limit at
        // 1060 + k. Row 3 is therefore found at 1073, 1053 and 1063, and is labelled "4".
        form.rows[3] = {true, "890", "920"};
        CDlgSettingsReject dlg(form);
        QCOMPARE(dlg.windowTitle(), QString::fromUtf8("Игнорируемые диапазоны частот"));
        QVERIFY(Labels(dlg).contains(QString::fromUtf8("пример: 890 -> 920 MHz")));
        QVERIFY(Labels(dlg).contains(QString::fromUtf8("(допустимый диапазон 70 - 1200 MHz)")));
        QCOMPARE(Labels(dlg).count("->"), 10);
        QCOMPARE(Labels(dlg).count("MHz"), 10);
        QCOMPARE(ButtonTexts(dlg), QStringList{"OK"});
        for (int k = 0; k < ExcludedRangeCount; ++k)
            QCOMPARE(Control<QCheckBox>(dlg, 1070 + k)->text(), QString::number(k + 1));
        QVERIFY(Control<QCheckBox>(dlg, 1073)->isChecked());
        QCOMPARE(Control<QLineEdit>(dlg, 1053)->text(), QString("890"));
        QCOMPARE(Control<QLineEdit>(dlg, 1063)->text(), QString("920"));

        // Row 9 gets a fraction for its lower limit and keeps "0" as its upper one. OK still
        // closes the dialog and the text comes back unchanged.
        Control<QLineEdit>(dlg, 1059)->setText("890.7");
        Control<QCheckBox>(dlg, 1079)->setChecked(true);
        QTimer::singleShot(0, &dlg, [&] { Button(dlg, "OK")->click(); });
        QCOMPARE(dlg.exec(), int(QDialog::Accepted));
        QCOMPARE(dlg.Form().rows[9].fromMHz, std::string("890.7"));  // converted by the engine
        QVERIFY(dlg.Form().rows[9].checked);

        // The first dialog has already ended with OK, so Escape is tried on a new one.
        CDlgSettingsReject escaped(form);
        QTimer::singleShot(0, &escaped, [&] { QTest::keyClick(&escaped, Qt::Key_Escape); });
        QCOMPARE(escaped.exec(), int(QDialog::Rejected));
    }

    void serviceMenuTextsRequestAndRefusal() {
        SettingsBlock s{};
        FactorySettings(s, 768, [] {});
        int requests = 0;
        CDlgService dlg(LoadServiceMenuForm(s), [&] { ++requests; });
        QCOMPARE(dlg.windowTitle(), QString::fromUtf8("Служебное меню"));
        for (const char* text : {"Задержка на включение индетифицированного сигнала",
                                 "Задержка на выключение индетифицированного сигнала",
                                 "Тревога по уровням при превышении порога", "раз из", "1 ед.= 0.5 сек",
                                 "Задержка на выключение записи в протоколе", "0.5*сек"})
            QVERIFY2(Labels(dlg).contains(QString::fromUtf8(text)), text);
        QCOMPARE(Control<QCheckBox>(dlg, 1009)->text(),
                 QString::fromUtf8("Показывать числовые данные по корректирующей ЧХ"));
        QCOMPARE(Control<QLineEdit>(dlg, 1005)->text(), QString("30"));

        QString message;
        bool openAfterRequest = false;
        QTimer::singleShot(0, &dlg, [&] {
            Button(dlg, QString::fromUtf8("Запрос корректирующей ЧХ"))->click();
            openAfterRequest = dlg.isVisible();
            // 300 doesn't fit in one byte, whose largest value is 255, so OK brings the refusal
            // and the dialog stays up for Cancel.
            Control<QLineEdit>(dlg, 1005)->setText("300");
            AnswerNextBox(&message);
            Button(dlg, "OK")->click();
            Button(dlg, "Cancel")->click();
        });
        // Rejected also shows that OK didn't close the dialog: had 300 been taken, the result
        // would be Accepted.
        QCOMPARE(dlg.exec(), int(QDialog::Rejected));
        QCOMPARE(requests, 1);
        QVERIFY(openAfterRequest);
        QCOMPARE(message,
                 QString("This value is kept in one byte. Please enter an integer between 20 and 255."));
    }

    void additionalSettingsTextsAndOK() {
        SettingsBlock s{};
        FactorySettings(s, 768, [] {});
        CDlgSevice1 dlg(LoadAdditionalSettingsForm(s));
        QCOMPARE(dlg.windowTitle(), QString::fromUtf8("Дополнительные настройки"));
        QVERIFY(Labels(dlg).contains(
            QString::fromUtf8("Задержка на включение индетифицикации сигнала (GSM, DECT...)")));
        QVERIFY(Labels(dlg).contains(QString::fromUtf8("*0.5 сек")));
        QCOMPARE(ButtonTexts(dlg), QStringList{"OK"});
        // Null here means that the dialog has no such check box.
        QVERIFY(!Control<QCheckBox>(dlg, 1008));  // the live log only
        QTimer::singleShot(0, &dlg, [&] {
            // Zero is a valid delay in this dialog: OK closes it without a message and the form
            // returns "0".
            Control<QLineEdit>(dlg, 1001)->setText("0");
            Control<QCheckBox>(dlg, 1007)->setChecked(true);
            Button(dlg, "OK")->click();
        });
        QCOMPARE(dlg.exec(), int(QDialog::Accepted));
        QCOMPARE(dlg.Form().timings.identOnDelay, std::string("0"));
        QVERIFY(dlg.Form().showLiveLog);
    }

    void settingsFileDialogsFilterAndAskNoOverwriteQuestionOfTheirOwn() {
        QTemporaryDir folder;
        for (bool save : {false, true}) {
            const auto dialog = NewSettingsFileDialog(nullptr, save, folder.path());
            // Both paths go through absolutePath, so a difference in spelling alone doesn't fail
            // the comparison.
            QCOMPARE(dialog->directory().absolutePath(), QDir(folder.path()).absolutePath());
            QCOMPARE(dialog->nameFilters(), QStringList{"CFG files (*.cfg)"});
            QCOMPARE(dialog->acceptMode(), save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
            QVERIFY(dialog->testOption(QFileDialog::DontConfirmOverwrite));
            // With no default suffix Qt adds no extension, and a name comes back as it was typed.
            QVERIFY(dialog->defaultSuffix().isEmpty());
        }
    }

    // OK with two settings out of range: each box comes over the open dialog, in order, and
    // the changed count of modules then brings the scan's progress box.
    void rangeErrorsComeOverTheDialogAtOKAndACountChangeShowsTheScan() {
        // Declared before the console, so the folder is removed only after the console is gone.
        QTemporaryDir dir;
        SettingsBlock s{};
        FactorySettings(s, 768, [] {});
        // The console is given just the folder, so the settings it should start with have to be on
        // disk before Start.
        s.firstRunDone = s.firstRunNoShow = 1;
        QVERIFY(WriteSettingsFile(dir.filePath("current.cfg").toStdString(), s));
        Console console;
        QVERIFY(console.Start(dir.path().toStdString()));
        // Stops the console's own timers, so that they don't run inside the dialogs' event loops
        // while the test is answering.
        console.Host().StopTimers();
        MainWindow& window = console.Host().Window();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));

        QStringList seen;  // the boxes' texts, and "over Settings" when the dialog was under it
        // This timer repeats, unlike the single answers elsewhere, because several boxes follow
        // one click. Each tick deals with whichever modal window is on top and ignores Settings
        // itself.
        QTimer answer;
        answer.setInterval(10);
        connect(&answer, &QTimer::timeout, [&seen] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                auto* set = qobject_cast<CDlgSet*>(box->parentWidget());
                // The box's parent tells where it came up. A message box adds two entries to the
                // list, the progress box one.
                seen << box->text() << (set && set->isVisible() ? "over Settings" : "alone");
                box->button(QMessageBox::Ok)->click();
            } else if (auto* scan = qobject_cast<CDlgProc*>(modal)) {
                seen << scan->windowTitle();
                QTest::keyClick(scan, Qt::Key_Return);
            }
        });
        WhenUp<CDlgSet>([&answer](CDlgSet& set) {
            Control<QLineEdit>(set, 1001)->setText("3");
            Control<QLineEdit>(set, 1002)->setText("0.5");
            // Started before the click, which doesn't return while a box is waiting for its
            // answer.
            answer.start();
            Button(set, "OK")->click();
        });
        // Returns only when Settings and the boxes that follow it have closed, so the list is
        // complete on the next line.
        console.Frame().OnCommand(ID_SETTINGS);
        answer.stop();
        // The message is built from pointer and length, so it needn't end in a null. The order
        // matters too: the margin message comes while Settings is open, the progress box after it.
        QCOMPARE(seen, (QStringList{QString::fromUtf8(MarginMessage.data(), qsizetype(MarginMessage.size())),
                                    "over Settings", "Executing"}));
        // The new count is kept even though the other field brought a message.
        QCOMPARE(int(console.Frame().Settings().moduleCount), 3);
    }

    // Over the real console: the command, the ranges button and the key sequences reach the frame.
    void theConsoleOpensEachDialogFromItsCommandOrKeys() {
        QTemporaryDir dir;
        SettingsBlock s{};
        FactorySettings(s, 768, [] {});
        s.firstRunDone = s.firstRunNoShow = 1;
        QVERIFY(WriteSettingsFile(dir.filePath("current.cfg").toStdString(), s));
        Console console;
        QVERIFY(console.Start(dir.path().toStdString()));
        console.Host().StopTimers();
        CMainFrame& frame = console.Frame();

        QString information;
        // Three steps are nested here, each armed before the click that needs it: Settings opens
        // the ranges, the ranges close, and then Settings is closed by its own OK.
        WhenUp<CDlgSet>([&information](CDlgSet& set) {
            Control<QRadioButton>(set, 1018)->setChecked(true);
            WhenUp<CDlgSettingsReject>([&set, &information](CDlgSettingsReject& ranges) {
                Control<QCheckBox>(ranges, 1072)->setChecked(true);
                Control<QLineEdit>(ranges, 1052)->setText("890");
                Control<QLineEdit>(ranges, 1062)->setText("920");
                // After the ranges close, the information about them comes once Settings closes.
                QTimer::singleShot(0, &set, [&set, &information] {
                    // Armed first, because the information box appears as a result of this OK and
                    // would otherwise wait for an answer.
                    AnswerNextBox(&information);
                    Button(set, "OK")->click();
                });
                Button(ranges, "OK")->click();
            });
            Button(set, QString::fromUtf8("здесь ..."))->click();
        });
        frame.OnCommand(ID_SETTINGS);
        QVERIFY(information.startsWith("Excluded frequencies have been changed."));
        QCOMPARE(frame.Settings().excludeRangesOn, 1);
        // Controls 1072, 1052 and 1062 belong to the row with index 2.
        QCOMPARE(frame.Settings().excludedRange[2].enabled, 1);
        QCOMPARE(frame.Settings().excludedRange[2].toMHz, 920);
        // Ten ranges are due to be sent although only one row was switched on.
        QCOMPARE(frame.RangesToSend(), 10);

        // Every character counts: a letter or a blank within a sequence starts it anew.
        QStringList opened;
        // No dialog is expected. Should one open, its event loop would block the test, so this
        // timer notes the title and rejects it.
        QTimer anyDialog;
        anyDialog.setSingleShot(true);
        connect(&anyDialog, &QTimer::timeout, [&opened] {
            if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                opened << d->windowTitle();
                d->reject();
            }
        });
        anyDialog.start(0);
        // "41x7" and "72 5" hold the right digits in the right order with one character in
        // between, so skipping unknown characters would open a dialog here.
        for (const char* typed : {"41x7", "72 5", "4-7"})
            QTest::keyClicks(&console.Host().Window().View(), QString::fromUtf8(typed));
        // If the timer is still pending it must not go off later, or it would reject the service
        // menu that the next step expects.
        anyDialog.stop();
        QCOMPARE(opened, QStringList());

        bool serviceMenuUp = false;
        WhenUp<CDlgService>([&](CDlgService& d) {
            serviceMenuUp = true;
            Button(d, "Cancel")->click();
        });
        // The keys are sent straight to the view widget, so the window needn't be active.
        // keyClicks returns once the dialog has closed, and the flag then tells whether it was the
        // expected one.
        QTest::keyClicks(&console.Host().Window().View(), "417");
        QVERIFY(serviceMenuUp);

        bool additionalUp = false;
        WhenUp<CDlgSevice1>([&](CDlgSevice1& d) {
            additionalUp = true;
            QTest::keyClick(&d, Qt::Key_Escape);
        });
        // The 7 of "417" began the other sequence: a 0 ends that attempt.
        QTest::keyClicks(&console.Host().Window().View(), "0725");
        QVERIFY(additionalUp);
    }
};

// These tests need a full QApplication, which the macro creates, since they show widgets and ask
// for the active modal one.
QTEST_MAIN(SettingsDialogsTest)
#include "SettingsDialogsTest.moc"

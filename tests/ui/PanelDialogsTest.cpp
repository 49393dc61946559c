// The panels' dialogs and menu as Qt shows them: "Enter name", "Display", "Spectrum settings".
#include <QApplication>
#include <QMessageBox>
#include <QRadioButton>
#include <QtTest>

#include "link/Units.h"
#include "ui/CDlgName.h"
#include "ui/CDlgSpectrum.h"
#include "ui/CDlgStandart.h"
#include "ui/PanelPopupMenu.h"

using namespace kestal;

namespace {

// Closes the next modal box once it is up and notes its text and caption.
void CloseNextBox(QString* text, QString* caption) {
    // The zero timer fires from the event loop that the modal box itself runs, so this has to be
    // called before the action that opens the box. The pointers are copied, and the strings must
    // live until then.
    QTimer::singleShot(0, [=] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // A failure here leaves just the lambda, with both strings still empty.
        QVERIFY(box);
        *text = box->text();
        *caption = box->windowTitle();
        // Ends the box's own loop, so the call that opened it can return to the test.
        box->accept();
    });
}

}  // namespace

class PanelDialogsTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void nameDialogKeepsTheSlotsLimitAndRefusesWhatCannotBeStored() {
        CDlgName dlg(NameForm{"module"});
        QCOMPARE(dlg.windowTitle(), QString("Enter name"));
        QCOMPARE(dlg.Edit().text(), QString("module"));
        // Of the 40 letters 31 remain.
        dlg.Edit().setText(QString(40, 'L'));
        QCOMPARE(dlg.Form().name, std::string(31, 'L'));  // cut to the slot as typed

        dlg.Edit().setText(QString::fromUtf8("Склад ★"));
        QString text, caption;
        // Nothing between here and the key press may run the event loop: the timer would find the
        // name dialog as the active modal widget, and the cast to a message box would give null.
        CloseNextBox(&text, &caption);
        // open() shows the dialog and returns, where exec() would block before the key could be
        // sent.
        dlg.open();
        QTest::keyClick(&dlg.Edit(), Qt::Key_Return);
        QCOMPARE(text, QString::fromUtf8("The character \"★\" cannot be used in a module name."));
        QVERIFY(dlg.isVisible());  // stays open
        // 0 is also the result of a rejected dialog, so it takes the visibility check above to
        // tell that the dialog is still open.
        QCOMPARE(dlg.result(), 0);

        dlg.Edit().setText(QString::fromUtf8("Склад"));
        QTest::keyClick(&dlg.Edit(), Qt::Key_Return);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(dlg.Form().name, std::string("Склад"));
    }

    void displayDialogShowsAndReturnsTheFiveTicks() {
        CDlgStandart dlg(DisplayOptionsForm{false, true, false, true, false});
        QCOMPARE(dlg.windowTitle(), QString("Display"));
        QCOMPARE(dlg.Box(3).text(), QString("frequency of the continuous signal"));
        QVERIFY(!dlg.Box(0).isChecked());
        QVERIFY(dlg.Box(1).isChecked());
        // The ticks go in as 0 1 0 1 0. Clicking the first two boxes has to give 1 0 0 1 0, with
        // the other three returned as they were.
        dlg.Box(0).click();
        dlg.Box(1).click();
        const DisplayOptionsForm f = dlg.Form();
        QVERIFY(f.levelMeter && !f.zeroLevel && !f.digitalSignals && f.frequency && !f.additionalInfo);
    }

    void spectrumDialogAppliesTypedWindowsOnEnterAndShowsItsBoxes() {
        SettingsBlock s{};
        s.spectrumSpan = 128;
        SpectrumSubtraction subtraction;
        SpectrumSettings rules(s, subtraction);
        rules.OnInitDialog();
        // The dialog gets at the rules through this function, so the rules and the settings they
        // refer to are declared before it and outlive it.
        CDlgSpectrum dlg([&] { return &rules; });
        dlg.show();
        QCOMPARE(dlg.windowTitle(), QString("Spectrum settings"));
        QCOMPARE(dlg.StartEdit().text(), QString("70"));
        // The button's id is the power of two of the span: 128 is 2 to the 7th, and the span of 2
        // further down is button 1.
        QCOMPARE(dlg.BandGroup().checkedId(), 7);
        QCOMPARE(dlg.BandGroup().button(0)->text(), QString("10 MHz"));

        dlg.StartEdit().setText("400");
        dlg.EndEdit().setText("420");
        QTest::keyClick(&dlg.EndEdit(), Qt::Key_Return);
        QCOMPARE(int(s.spectrumStart), MHzToCode(400));
        // The 20 MHz asked for becomes a span of 2, about 17.7 MHz, so the window ends near 418
        // and not at the typed 420. Its centre is 400 + 17.7 / 2, shown as 409.
        QCOMPARE(int(s.spectrumSpan), 2);
        QCOMPARE(dlg.BandGroup().checkedId(), 1);
        QCOMPARE(dlg.CenterEdit().text(), QString("409"));  // 512 x 2 codes: about 17.7 MHz
        QVERIFY(dlg.isVisible());                           // Enter applies; the window stays

        // Beyond the 1200 MHz at which the entire range ends. The box opens inside the click, so
        // its closing is arranged beforehand.
        dlg.StartEdit().setText("1250");
        QString text, caption;
        CloseNextBox(&text, &caption);
        dlg.ApplyButton().click();
        QCOMPARE(caption, QString("Error!"));
        QCOMPARE(text, QString("Incorrect frequency: outside of the valid range."));
        QCOMPARE(dlg.StartEdit().text(), QString("400"));  // back to the window in force

        dlg.DecrementBox().click();
        QCOMPARE(subtraction.mode[31], int(SubtractCapture));
        // Changing the gain also takes the tick off the decrement box, which the click above had
        // set.
        dlg.GainGroup().button(1)->click();
        QCOMPARE(int(s.spectrumGain), 1);
        QVERIFY(!dlg.DecrementBox().isChecked());

        dlg.ShowDynamicBox().click();
        QCOMPARE(s.showDynamicTemplate, 1);
        dlg.EntireRangeButton().click();
        QCOMPARE(int(s.spectrumStart), 0);
        QCOMPARE(int(s.spectrumSpan), 128);
        QCOMPARE(dlg.EndEdit().text(), QString("1200"));
    }

    void panelMenuCarriesTheCommandsAndTheirChecks() {
        SettingsBlock s{};
        // The same index 3 is passed to MakePanelPopup: the tick for the frequency is kept per
        // module.
        s.showFrequency[3] = 1;
        s.modeFlags = ModeDetecting;
        QMenu menu;
        FillPanelMenu(menu, MakePanelPopup(s, 3));
        const auto actions = menu.actions();
        // Separators count as actions, so the indexes below include them, and an entry added to
        // the menu shifts those after it.
        QCOMPARE(actions.size(), 14);
        QVERIFY(actions[1]->isSeparator());
        QCOMPARE(actions[6]->text(), QString("Display frequency of signal"));
        QVERIFY(actions[6]->isChecked());
        // Each command's id travels in the action's data.
        QCOMPARE(actions[6]->data().toInt(), int(ID_PANEL_FREQUENCY));
        QVERIFY(!actions[5]->isChecked());
        QVERIFY(actions[10]->isChecked());  // "Detecting"
        QVERIFY(!actions[9]->isChecked());
    }
};

QTEST_MAIN(PanelDialogsTest)
#include "PanelDialogsTest.moc"

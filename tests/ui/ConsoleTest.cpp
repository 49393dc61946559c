// The windowed console over the real main frame: first run, menus and their rules, panels and
// the view switch, the tray picture, the pixels of a panel, a second start, and the close.
#include <algorithm>

#include <QApplication>
#include <QBackingStore>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>

#include "app/CMainFrame.h"
#include "app/DataFolderLock.h"
#include "monitor/CDlgKestal.h"
#include "settings/ConfigFile.h"
#include "settings/FactorySettings.h"
#include "ui/CDlgFirst.h"
#include "ui/Console.h"
#include "ui/MenuKeys.h"
#include "ui/SingleInstance.h"
#include "ui/TrayPictures.h"

using namespace kestal;

namespace {

constexpr int ScreenHeight = 768;

// A current.cfg in dir: the factory settings with the first-run dialog turned off, then edited.
void WriteConfig(const QTemporaryDir& dir, const std::function<void(SettingsBlock&)>& edit = {}) {
    SettingsBlock s{};
    FactorySettings(s, ScreenHeight, [] {});
    s.firstRunDone = 1;
    s.firstRunNoShow = 1;
    if (edit) edit(s);
    QVERIFY(WriteSettingsFile(dir.filePath("current.cfg").toStdString(), s));
}

// A started console whose link stays closed: its timers are stopped, so that nothing but the
// test changes the panels.
// Counts the paint events a widget receives.
struct PaintCounter : QObject {
    explicit PaintCounter(QWidget& widget) { widget.installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++count;
        return false;
    }
    int count = 0;
};

std::unique_ptr<Console> StartQuiet(const QTemporaryDir& dir) {
    auto console = std::make_unique<Console>();
    if (!console->Start(dir.path().toStdString())) return nullptr;
    console->Host().StopTimers();
    return console;
}

QAction* MenuCommand(MainWindow& window, const char* menu, int id) {
    QMenu* m = window.MenuTitled(QString::fromLatin1(menu));
    return m ? FindCommand(*m, id) : nullptr;
}

// Opens the menu the way the operator does, so that its rules are asked.
QAction* OpenedCommand(MainWindow& window, const char* menu, int id) {
    QMenu* m = window.MenuTitled(QString::fromLatin1(menu));
    Q_EMIT m->aboutToShow();
    return FindCommand(*m, id);
}

// Answers the first-run dialog once it is up: the entry to select, then OK.
void AnswerFirstRun(int entry, int* shownEntry) {
    QTimer::singleShot(0, [=] {
        auto* dlg = qobject_cast<CDlgFirst*>(QApplication::activeModalWidget());
        QVERIFY(dlg);
        *shownEntry = dlg->ModuleList().currentIndex();
        if (entry != -2) dlg->ModuleList().setCurrentIndex(entry);
        for (QPushButton* b : dlg->findChildren<QPushButton*>())
            if (b->text() == "OK") b->click();
    });
}

int Offline(const SettingsBlock& s) {
    int n = 0;
    for (int i = 0; i < MaxModules; ++i) n += s.moduleOffline[i] != 0;
    return n;
}

}  // namespace

class ConsoleTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void firstRunWithFiveModules() {
        QTemporaryDir dir;
        int shown = -3;
        AnswerFirstRun(3, &shown);  // "5"
        auto console = StartQuiet(dir);
        QVERIFY(console);
        QCOMPARE(shown, 0);  // no current.cfg: the default count of 2
        const SettingsBlock& s = console->Frame().Settings();
        QCOMPARE(int(s.moduleCount), 5);
        QCOMPARE(Offline(s), 27);
        for (int i = 0; i < 5; ++i) QCOMPARE(s.moduleOffline[i], 0);
        QCOMPARE(s.firstRunDone, 1);
    }

    void firstRunWithAStoredCountOfOneSelectsNothing() {
        QTemporaryDir dir;
        WriteConfig(dir, [](SettingsBlock& s) {
            s.firstRunDone = 0;
            s.firstRunNoShow = 0;
            s.moduleCount = 1;
        });
        int shown = -3;
        AnswerFirstRun(-2, &shown);  // OK as shown
        auto console = StartQuiet(dir);
        QVERIFY(console);
        QCOMPARE(shown, -1);
        QCOMPARE(int(console->Frame().Settings().moduleCount), 1);
    }

    void windowTitleMenusAndTheirRules() {
        QTemporaryDir dir;
        WriteConfig(dir, [](SettingsBlock& s) { s.autoResetAlarm = 0; });
        auto console = StartQuiet(dir);
        QVERIFY(console);
        MainWindow& window = console->Host().Window();
        CMainFrame& frame = console->Frame();
        QCOMPARE(
            window.windowTitle(),
            QString("RM 417 Ver.2.5 - Software for the RM 417 Multi-Zonal Remote Radiomonitoring System"));

        // No module offline: "Take inactive modules online" is greyed; one offline enables it.
        QVERIFY(!OpenedCommand(window, "Control", ID_TAKE_ALL_ONLINE)->isEnabled());
        SharedSettings(frame.Settings()).moduleOffline(7).store(1);
        QVERIFY(OpenedCommand(window, "Control", ID_TAKE_ALL_ONLINE)->isEnabled());

        // The mode commands reach the frame, and the check marks follow the mode.
        MenuCommand(window, "Mode", ID_DETECTING)->trigger();
        QCOMPARE(int(frame.Settings().modeFlags), int(ModeDetecting));
        QVERIFY(OpenedCommand(window, "Mode", ID_DETECTING)->isChecked());
        QVERIFY(!OpenedCommand(window, "Mode", ID_ADAPTATION)->isChecked());
        MenuCommand(window, "Mode", ID_ADAPTATION)->trigger();
        QCOMPARE(int(frame.Settings().modeFlags), int(ModeAdaptation));
        QVERIFY(OpenedCommand(window, "Mode", ID_ADAPTATION)->isChecked());

        // "Reset current alarm state": enabled in the standard display without automatic reset,
        // greyed in the spectrum display and with automatic reset.
        QVERIFY(OpenedCommand(window, "View", ID_RESET_ALARMS)->isEnabled());
        QVERIFY(OpenedCommand(window, "View", ID_STANDARD_DISPLAY)->isChecked());
        MenuCommand(window, "View", ID_SPECTRUM_DISPLAY)->trigger();
        QCOMPARE(frame.Settings().spectrumView, 1);
        QVERIFY(!OpenedCommand(window, "View", ID_RESET_ALARMS)->isEnabled());
        QVERIFY(OpenedCommand(window, "View", ID_SPECTRUM_DISPLAY)->isChecked());
        MenuCommand(window, "View", ID_STANDARD_DISPLAY)->trigger();
        QVERIFY(OpenedCommand(window, "View", ID_RESET_ALARMS)->isEnabled());
        frame.Settings().autoResetAlarm = 1;
        QVERIFY(!OpenedCommand(window, "View", ID_RESET_ALARMS)->isEnabled());

        // The tray menu sends to the same frame.
        FindCommand(console->Host().TrayMenu(), ID_DETECTING)->trigger();
        QCOMPARE(int(frame.Settings().modeFlags), int(ModeDetecting));
    }

    void everyMenuAndItemHasItsOwnMnemonicOverThePartsText() {
        QTemporaryDir dir;
        WriteConfig(dir);
        auto console = StartQuiet(dir);
        QVERIFY(console);
        const QList<QAction*> titles = console->Host().Window().menuBar()->actions();
        QCOMPARE(titles.size(), qsizetype(std::size(MainMenu)));
        QSet<QChar> titleKeys;
        for (qsizetype m = 0; m < titles.size(); ++m) {
            const Menu& table = MainMenu[m];
            QCOMPARE(VisibleMenuText(titles[m]->text()),
                     QString::fromUtf8(table.title.data(), table.title.size()));
            const QKeySequence titleKey = QKeySequence::mnemonic(titles[m]->text());
            QVERIFY2(!titleKey.isEmpty(), qPrintable(titles[m]->text()));
            titleKeys.insert(titles[m]->text()[titles[m]->text().indexOf('&') + 1].toLower());
            QSet<QChar> itemKeys;
            int items = 0;
            for (QAction* item : titles[m]->menu()->actions()) {
                if (item->isSeparator()) continue;
                ++items;
                const QString text = item->text();
                const qsizetype mark = text.indexOf('&');
                QVERIFY2(mark >= 0 && mark + 1 < text.size(), qPrintable(text));
                itemKeys.insert(text[mark + 1].toLower());
                const auto row = std::find_if(table.items.begin(), table.items.end(), [&](const MenuItem& i) {
                    return i.id == item->data().toInt();
                });
                QVERIFY(row != table.items.end());
                QCOMPARE(VisibleMenuText(text), QString::fromUtf8(row->text.data(), row->text.size()));
            }
            QCOMPARE(itemKeys.size(), items);  // no two items of a menu share a letter
        }
        QCOMPARE(titleKeys.size(), titles.size());
        QCOMPARE(FindCommand(*console->Host().Window().MenuTitled("Control"), ID_APP_EXIT)->shortcut(),
                 QKeySequence(Qt::CTRL | Qt::Key_Q));
    }

    void altLetterAndF10OpenTheMenusAndCtrlQExits() {
        QTemporaryDir dir;
        WriteConfig(dir);
        auto console = StartQuiet(dir);
        QVERIFY(console);
        MainWindow& window = console->Host().Window();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QMenu* control = window.MenuTitled("Control");
        QMenu* mode = window.MenuTitled("Mode");

        QTest::keyClick(&window, Qt::Key_M, Qt::AltModifier);
        QTRY_VERIFY(mode->isVisible());
        QTest::keyClick(mode, Qt::Key_D);  // "Detecting"
        QTRY_VERIFY(!mode->isVisible());
        QCOMPARE(int(console->Frame().Settings().modeFlags), int(ModeDetecting));

        QTest::keyClick(&window, Qt::Key_F10);
        QTRY_VERIFY(control->isVisible());
        QCOMPARE(window.menuBar()->activeAction()->menu(), control);
        QTest::keyClick(control, Qt::Key_Escape);
        QTest::keyClick(window.menuBar(), Qt::Key_Escape);
        QTRY_VERIFY(!control->isVisible());

        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier);
        QTRY_VERIFY(console->Closed());
        QVERIFY(QFileInfo::exists(dir.filePath("current.cfg")));
    }

    void panelTitleMinimumSizeAndSpectrumLayout() {
        QTemporaryDir dir;
        WriteConfig(dir, [](SettingsBlock& s) { std::strcpy(s.moduleName[1], "Hall"); });
        auto console = StartQuiet(dir);
        QVERIFY(console);
        QtHost& host = console->Host();
        PanelWindow* panel = host.Panel(1);
        QVERIFY(panel);
        QCOMPARE(panel->windowTitle(), QString("2 Hall"));
        QVERIFY(panel->isVisible());
        QVERIFY(!(panel->windowFlags() & Qt::WindowSystemMenuHint));
        QVERIFY(!(panel->windowFlags() & Qt::WindowCloseButtonHint));
        panel->close();
        QVERIFY(panel->isVisible());  // the close box is ignored

        // The panel stands where panelRect says, in screen coordinates.
        const Rect stored = console->Frame().Settings().panelRect[1];
        const Rect shown = host.PanelWindowRect(1).value();
        QCOMPARE((QRect(QPoint(shown.left, shown.top), QPoint(shown.right, shown.bottom))),
                 (QRect(QPoint(stored.left, stored.top), QPoint(stored.right, stored.bottom))));

        // Dragged smaller than 170 x 90 it snaps back.
        panel->resize(100, 40);
        QCOMPARE(panel->size(), QSize(170, 90));
        panel->setGeometry(QRect(panel->pos(), QSize(300, 150)));
        const Rect standard = host.PanelWindowRect(1).value();

        // The spectrum display: the client area its drawing needs, at the same corner, not sizable.
        console->Frame().OnCommand(ID_SPECTRUM_DISPLAY);
        panel = host.Panel(1);
        QCOMPARE(panel->View().size(), QSize(560, 290));
        QCOMPARE(panel->minimumSize(), panel->maximumSize());
        QCOMPARE(panel->size(), panel->minimumSize());
        Rect spectrum = host.PanelWindowRect(1).value();
        QCOMPARE(spectrum.left, standard.left);
        QCOMPARE(spectrum.top, standard.top);
        QCOMPARE(panel->windowTitle(), QString("2 Hall"));
        QVERIFY(!(panel->windowFlags() &
                  (Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)));

        // And back: the standard size returns, sizable down to the minimum again.
        console->Frame().OnCommand(ID_STANDARD_DISPLAY);
        panel = host.Panel(1);
        QCOMPARE(host.PanelWindowRect(1).value(), standard);
        panel->resize(120, 60);
        QCOMPARE(panel->size(), QSize(170, 90));
    }

    // The operator's drags after a trip to the spectrum display keep the panel's own size, and
    // a drag of its corner can make it small again.
    void aPanelDraggedAfterTheSpectrumDisplayKeepsItsOwnSize() {
        QTemporaryDir dir;
        WriteConfig(dir);
        auto console = StartQuiet(dir);
        QVERIFY(console);
        PanelWindow* panel = console->Host().Panel(0);
        QVERIFY(QTest::qWaitForWindowExposed(&console->Host().Window()));
        console->Frame().OnCommand(ID_SPECTRUM_DISPLAY);
        console->Frame().OnCommand(ID_STANDARD_DISPLAY);
        const QSize standard = panel->size();
        QVERIFY(standard.width() < 560);

        const auto drag = [&](QPoint from, QPoint by) {
            QTest::mouseMove(panel, from);  // the pointer comes over the panel first
            QTest::mousePress(panel, Qt::LeftButton, {}, from);
            // A move with the button held, as a drag sends it.
            const QPoint to = from + by;
            QMouseEvent move(QEvent::MouseMove, to, panel->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, {});
            QApplication::sendEvent(panel, &move);
            QTest::mouseRelease(panel, Qt::LeftButton, {}, to);
        };
        const QPoint caption(panel->width() / 2, panel->contentsMargins().top() / 2);
        const QPoint before = panel->pos();
        drag(caption, QPoint(30, 20));
        QCOMPARE(panel->pos(), before + QPoint(30, 20));
        QCOMPARE(panel->size(), standard);

        drag(QPoint(panel->width() - 2, panel->height() - 2), QPoint(-200, -200));
        QCOMPARE(panel->size(), QSize(170, 90));
    }

    // The caption has no system menu: a right click on it opens nothing.
    void aPanelsCaptionOpensNoMenuButTheKeyboardOpensThePanelsOwn_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Menu key") << int(Qt::Key_Menu) << int(Qt::NoModifier);
        QTest::newRow("Shift+F10") << int(Qt::Key_F10) << int(Qt::ShiftModifier);
    }
    void aPanelsCaptionOpensNoMenuButTheKeyboardOpensThePanelsOwn() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QTemporaryDir dir;
        WriteConfig(dir);
        auto console = StartQuiet(dir);
        QVERIFY(console);
        PanelWindow* panel = console->Host().Panel(0);
        QVERIFY(QTest::qWaitForWindowExposed(&console->Host().Window()));
        QVERIFY(panel->systemMenu() == nullptr);
        const QPoint onTitle(panel->width() / 2, 4);
        QContextMenuEvent onCaption(QContextMenuEvent::Mouse, onTitle, panel->mapToGlobal(onTitle));
        QApplication::sendEvent(panel, &onCaption);
        QVERIFY(QApplication::activePopupWidget() == nullptr);

        QStringList items;
        QTimer::singleShot(50, [&] {
            QWidget* popup = QApplication::activePopupWidget();
            QVERIFY(popup);
            for (const QAction* a : popup->actions()) items << a->text();
            popup->close();
        });
        panel->View().setFocus();
        QTest::keyClick(&panel->View(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QVERIFY(items.contains("Change name"));
    }

    // A stored place from another screen: the main window fits the screen, a panel stored
    // far outside comes into the view; "Arrange panels" shows a panel hidden by Escape again
    // and lays all of them out inside the view.
    void storedPlacesFitTheScreenAndArrangePanelsBringsEveryPanelIntoView() {
        QTemporaryDir dir;
        WriteConfig(dir, [](SettingsBlock& s) {
            s.mainWindowRect = Rect{0, 0, 1916, 1510};
            s.panelRect[1] = Rect{5000, 4000, 5240, 4100};
        });
        auto console = StartQuiet(dir);
        QVERIFY(console);
        QtHost& host = console->Host();
        MainWindow& window = host.Window();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QRect screen = window.screen()->availableGeometry();
        QTRY_VERIFY2(screen.contains(window.frameGeometry()),
                     qPrintable(QString("%1x%2").arg(window.width()).arg(window.height())));
        const QRect view(QPoint(0, 0), window.View().viewport()->size());
        QVERIFY(view.intersects(host.Panel(1)->geometry()));

        QTest::keyClick(&host.Panel(0)->View(), Qt::Key_Escape);
        QVERIFY(!host.Panel(0)->isVisible());
        MenuCommand(window, "View", ID_ARRANGE_PANELS)->trigger();
        const int count = console->Frame().Settings().moduleCount;
        for (int i = 0; i < count; ++i) {
            PanelWindow* panel = host.Panel(i);
            QVERIFY(panel->isVisible());
            QVERIFY2(view.contains(panel->geometry()), qPrintable(QString::number(i)));
            for (int j = 0; j < i; ++j) QVERIFY(!panel->geometry().intersects(host.Panel(j)->geometry()));
        }
    }

    void rightClickAcknowledgesTheAlarmAndOpensThePanelsMenu() {
        QTemporaryDir dir;
        WriteConfig(dir);
        auto console = StartQuiet(dir);
        QVERIFY(console);
        PanelWindow* panel = console->Host().Panel(0);
        QVERIFY(panel && panel->isVisible());
        console->Frame().Panel(0)->state.alarmActive.store(1);
        QStringList items;
        QTimer::singleShot(50, [&] {
            QWidget* popup = QApplication::activePopupWidget();
            QVERIFY(popup);
            for (const QAction* a : popup->actions()) items << a->text();
            popup->close();  // no command chosen
        });
        QTest::mouseClick(&panel->View(), Qt::RightButton, {}, QPoint(20, 20));
        QCOMPARE(console->Frame().Panel(0)->state.alarmActive.load(), 0);
        QVERIFY(items.contains("Change name"));
        QVERIFY(items.contains("Temporarily take modules offline"));
    }

    void enterAndEscapeHidePanelsAndOnlyEnterTakesThemOutOfService() {
        QTemporaryDir dir;
        WriteConfig(dir);
        auto console = StartQuiet(dir);
        QVERIFY(console);
        PanelWindow* first = console->Host().Panel(0);
        PanelWindow* second = console->Host().Panel(1);
        QTest::keyClick(&first->View(), Qt::Key_Escape);
        QVERIFY(!first->isVisible());
        QCOMPARE(console->Frame().Settings().moduleEnabled[0], 1);
        QTest::keyClick(&second->View(), Qt::Key_Return);
        QVERIFY(!second->isVisible());
        QCOMPARE(console->Frame().Settings().moduleEnabled[1], 0);
    }

    void aPanelPassesOnlyWhenAsked() {
        QTemporaryDir dir;
        WriteConfig(dir);
        auto console = StartQuiet(dir);
        QVERIFY(console);
        PanelView& view = console->Host().Panel(0)->View();
        view.grab();
        const int passes = view.PassCount();
        QVERIFY(passes >= 1);
        view.grab();  // an ordinary repaint: the last image, no pass
        QTest::mouseMove(&view, QPoint(20, 20));
        view.repaint();
        QCOMPARE(view.PassCount(), passes);
        console->Host().RequestRepaint(0);
        console->Host().RequestRepaint(0);  // one burst, one pass
        QTRY_COMPARE(view.PassCount(), passes + 1);
        QTest::qWait(50);
        QCOMPARE(view.PassCount(), passes + 1);
    }

    void theStatusBarShowsTheLinksHealth() {
        QTemporaryDir dir;
        WriteConfig(dir);
        auto console = StartQuiet(dir);
        QVERIFY(console);
        console->Frame().OnTimer2();  // the link was never opened here
        QCOMPARE(console->Host().Window().statusBar()->currentMessage(), QString("Link: opening"));
    }

    void aFailedWriteNoDialogAskedForStaysInTheStatusBar() {
        QTemporaryDir dir;
        WriteConfig(dir);
        auto console = StartQuiet(dir);
        QVERIFY(console);
        console->Host().Observe(FileProblemObserved{"The settings could not be saved: disk full"});
        console->Frame().OnTimer2();  // the health line does not cover it
        const auto labels = console->Host().Window().statusBar()->findChildren<QLabel*>();
        const auto shown = [&](const char* text) -> QLabel* {
            for (QLabel* l : labels)
                if (!l->isHidden() && l->text().endsWith(text)) return l;
            return nullptr;
        };
        QLabel* problem = shown("The settings could not be saved: disk full");
        QVERIFY(problem);
        QVERIFY(problem->styleSheet().contains("#c00000"));  // red while it lasts
        console->Host().Observe(
            FileProblemObserved{"protocol.dat: events are written again; 3 written late", true});
        QCOMPARE(shown("protocol.dat: events are written again; 3 written late"), problem);
        QVERIFY(!problem->styleSheet().contains("#c00000"));
    }

    void drawingsThatDidNotChangeAreNotPaintedAgain() {
        QTemporaryDir dir;
        WriteConfig(dir);
        auto console = StartQuiet(dir);
        QVERIFY(console);
        QtHost& host = console->Host();
        PanelView& panel = host.Panel(0)->View();
        QWidget& view = *host.Window().View().viewport();
        QVERIFY(QTest::qWaitForWindowExposed(&host.Window()));
        PaintCounter panelPaints(panel), viewPaints(view);
        QTest::qWait(50);

        const int passes = panel.PassCount();
        panelPaints.count = viewPaints.count = 0;
        panel.RequestPass();
        host.RepaintView();
        QTest::qWait(50);
        QCOMPARE(panel.PassCount(), passes + 1);  // the pass ran, and drew the same
        QCOMPARE(panelPaints.count, 0);
        QCOMPARE(viewPaints.count, 0);

        console->Frame().OnCommand(ID_DETECTING);  // the mode line and the panels change
        panel.RequestPass();
        host.RepaintView();
        QTRY_VERIFY(panelPaints.count > 0);
        QTRY_VERIFY(viewPaints.count > 0);
    }

    // A clipped exposure (a panel dragged over the view) must not make the next refresh miss
    // a change: "Number of modules temporarily offline" appears, and counts on.
    void theViewShowsEveryChangeAfterAClippedExposure() {
        QTemporaryDir dir;
        WriteConfig(dir);
        auto console = StartQuiet(dir);
        QVERIFY(console);
        QtHost& host = console->Host();
        QWidget& view = *host.Window().View().viewport();
        QVERIFY(QTest::qWaitForWindowExposed(&host.Window()));
        PaintCounter viewPaints(view);
        const auto offlineLineShows = [&] {
            QImage image = view.grab(QRect(0, 16, 300, 14)).toImage();
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (image.pixel(x, y) != qRgb(255, 255, 255)) return true;
            return false;
        };
        QVERIFY(!offlineLineShows());
        for (int offline = 1; offline <= 2; ++offline) {
            SharedSettings(console->Frame().Settings()).moduleOffline(offline - 1).store(1);
            view.repaint(QRect(600, 300, 20, 20));  // clipped, away from the text
            viewPaints.count = 0;
            host.RepaintView();
            QTRY_VERIFY(viewPaints.count > 0);
        }
        QVERIFY(offlineLineShows());
    }

    // A panel in full view paints only what its passes changed into the window's store, which
    // must then hold every pass as the panel drew it: two passes before one paint included.
    void theWindowsStoreShowsEachPassOfAPanelInFullView() {
        QTemporaryDir dir;
        WriteConfig(dir, [](SettingsBlock& s) { s.thresholdDc[0] = 40; });
        auto console = StartQuiet(dir);
        QVERIFY(console);
        QtHost& host = console->Host();
        PanelView& panel = host.Panel(0)->View();
        QVERIFY(QTest::qWaitForWindowExposed(&host.Window()));
        host.Panel(1)->move(host.Panel(0)->geometry().topRight() + QPoint(20, 0));  // not over it
        QTRY_VERIFY(panel.visibleRegion() == QRegion(panel.rect()));
        const auto stored = [&] {
            const auto* store = dynamic_cast<QImage*>(host.Window().backingStore()->paintDevice());
            if (!store) return QImage();
            return store->copy(QRect(panel.mapTo(&host.Window(), QPoint(0, 0)), panel.size()))
                .convertToFormat(QImage::Format_RGB32);
        };
        PaintCounter paints(panel);
        SettingsBlock& settings = console->Frame().Settings();
        // The threshold markers' place: one move, then two before the panel paints.
        const int margins[][2] = {{60, 60}, {20, 120}, {120, 20}, {44, 56}};
        for (const auto& [first, second] : margins) {
            paints.count = 0;
            settings.detectorMarginQdb = static_cast<std::uint8_t>(first);
            panel.RequestPass();
            settings.detectorMarginQdb = static_cast<std::uint8_t>(second);
            panel.RequestPass();
            QTRY_VERIFY(paints.count > 0);
            QCOMPARE(stored(), panel.LastPass());
        }
    }

    void renderedPanelPixels() {
        QTemporaryDir dir;
        WriteConfig(dir, [](SettingsBlock& s) { s.thresholdDc[0] = 40; });  // markers shown
        auto console = StartQuiet(dir);
        QVERIFY(console);
        PanelView& view = console->Host().Panel(0)->View();
        view.RequestPass();
        view.grab();
        const QImage image = view.LastPass();
        QVERIFY(!image.isNull());

        // Geometry of the standard display for this client size.
        const int R = image.width() - 3, B = image.height() - 3;
        const int w = R - 3, h = B - 3;
        const double u = (w - 70) / 17;
        const int L = 73;
        const int top1 = 3, bottom1 = 3 + h / 6;
        const int top2 = 3 + h / 6 + h / 24, bottom2 = 3 + 2 * (h / 6) + h / 24;
        const int E = int(17 * u + L);
        const QRgb background = qRgb(176, 196, 222), blue = qRgb(0, 0, 255), red = qRgb(255, 0, 0);
        const QRgb black = qRgb(0, 0, 0);

        QCOMPARE(image.pixel(1, 1), background);
        QCOMPARE(image.pixel(R + 1, B + 1), background);
        const int gap = int(L + 2 * u / 3) + 1;   // between cells 0 and 1
        QCOMPARE(image.pixel(gap, top1), black);  // upper meter outline
        QCOMPARE(image.pixel(gap, bottom1 - 1), black);
        QCOMPARE(image.pixel(E - 1, (top1 + bottom1) / 2), black);
        QCOMPARE(image.pixel(E, (top1 + bottom1) / 2), background);
        QCOMPARE(image.pixel(L + 1, (top2 + bottom2) / 2), blue);  // lower meter, cell 0
        // The detector threshold marker: meterRange 1, margin 24 Qdb: position 3.
        const int marker = int(3 * u + L - u / 3);
        QCOMPARE(image.pixel(marker, (top1 + bottom1) / 2), red);
        // The receiver threshold marker: margin 36 Qdb: position 2 * 36 / 16 = 4.
        const int receiver = int(4 * u + L - u / 3);
        QCOMPARE(image.pixel(receiver, (top2 + bottom2) / 2), red);
        // Between the cells of the lower meter: the white fill of its outline.
        QCOMPARE(image.pixel(gap, (top2 + bottom2) / 2), qRgb(255, 255, 255));
    }

    void trayPictureFollowsTheFramesChoice() {
        QTemporaryDir dir;
        WriteConfig(dir);
        auto console = StartQuiet(dir);
        QVERIFY(console);
        CSystemTray& tray = console->Host().Tray();
        CMainFrame& frame = console->Frame();
        QCOMPARE(tray.CurrentIcon(), int(TrayAdapting));
        frame.OnCommand(ID_DETECTING);
        QSet<int> seen;
        for (int tick = 0; tick < 4; ++tick) {
            frame.OnTimer2();
            QCOMPARE(tray.CurrentIcon(), frame.TrayIcon());
            QCOMPARE(tray.Icon().icon().pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32),
                     TrayPicture(frame.TrayIcon()));
            seen.insert(frame.TrayIcon());
        }
        QCOMPARE(seen.size(), 4);  // the detecting animation runs through its four corners
    }

    void aSecondStartRaisesTheFirst() {
        QTemporaryDir dir;
        WriteConfig(dir);
        auto console = StartQuiet(dir);
        QVERIFY(console);
        const QString name = QStringLiteral("kestal-console-test-%1").arg(QCoreApplication::applicationPid());
        SingleInstance first(name);
        QVERIFY(first.BecomePrimary());
        MainWindow& window = console->Host().Window();
        connect(&first, &SingleInstance::raiseRequested, &window, &MainWindow::BringForward);
        window.showMinimized();
        QTRY_VERIFY(window.isMinimized());
        SingleInstance second(name);
        QVERIFY(!second.BecomePrimary());
        QTRY_VERIFY(!window.isMinimized());
        QVERIFY(window.isVisible());
    }

    // A recorder (or any console) holds the folder: the window console says so in a box and
    // stops before it reads or writes a byte there.
    void aSecondConsoleOnTheFolderShowsWhyInABoxAndStops() {
        QTemporaryDir dir;
        WriteConfig(dir, [](SettingsBlock& s) { s.moduleCount = 6; });
        QFile config(dir.filePath("current.cfg"));
        QVERIFY(config.open(QIODevice::ReadOnly));
        const QByteArray before = config.readAll();
        config.close();
        const DataFolderLock recorder(dir.path().toStdString());
        QVERIFY(recorder.Held());

        QString text, title;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            text = box->text();
            title = box->windowTitle();
            box->accept();
        });
        Console console;
        QVERIFY(!console.Start(dir.path().toStdString()));
        QCOMPARE(title, QStringLiteral("Kestal"));
        QCOMPARE(text, QStringLiteral(
                           "The data folder %1 is in use by another console (process %2): this one ends.")
                           .arg(dir.path())
                           .arg(QCoreApplication::applicationPid()));
        QVERIFY(!console.Host().Window().isVisible());
        QVERIFY(config.open(QIODevice::ReadOnly));
        QCOMPARE(config.readAll(), before);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList({QStringLiteral(".kestal.lock"), QStringLiteral("current.cfg")}));
    }

    // Qt keeps the normal rectangle while the window is minimised: that is what is saved, so
    // the next start shows the window where it was rather than maximised.
    void aMinimisedWindowIsSavedWithItsNormalRectangle() {
        QTemporaryDir dir;
        WriteConfig(dir);
        auto console = StartQuiet(dir);
        QVERIFY(console);
        MainWindow& window = console->Host().Window();
        window.showNormal();
        window.setGeometry(120, 90, 700, 500);
        QTRY_COMPARE(window.geometry(), QRect(120, 90, 700, 500));
        const auto normal = console->Host().MainWindowRect();  // the outer frame of that place
        QVERIFY(normal);
        window.showMinimized();
        QTRY_VERIFY(window.isMinimized());
        window.close();
        QTRY_VERIFY(console->Host().Frame() == nullptr);
        SettingsBlock saved{};
        QVERIFY(ReadSettingsFile(dir.filePath("current.cfg").toStdString(), saved));
        QCOMPARE(saved.mainWindowRect, *normal);
        QVERIFY(saved.mainWindowRect.right - saved.mainWindowRect.left >= 700);
    }

    void closingOrSigtermSavesTheSettings_data() {
        QTest::addColumn<bool>("bySignal");
        QTest::newRow("close box") << false;
        QTest::newRow("SIGTERM") << true;
    }
    void closingOrSigtermSavesTheSettings() {
        QFETCH(bool, bySignal);
        QTemporaryDir dir;
        WriteConfig(dir);
        auto console = StartQuiet(dir);
        QVERIFY(console);
        console->Frame().Settings().meterRange = 2;  // a change only the close writes
        if (bySignal)
            ::raise(SIGTERM);
        else
            console->Host().Window().close();
        QTRY_VERIFY(console->Host().Frame() == nullptr);
        QVERIFY(!console->Host().Window().isVisible());
        SettingsBlock saved{};
        QVERIFY(ReadSettingsFile(dir.filePath("current.cfg").toStdString(), saved));
        QCOMPARE(int(saved.meterRange), 2);
    }
};

QTEST_MAIN(ConsoleTest)
#include "ConsoleTest.moc"

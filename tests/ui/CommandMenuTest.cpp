// Menus follow the command tables, ask the rules as they open, and send their commands.
#include <QMenu>
#include <QtTest>
#include <set>

#include "app/Commands.h"
#include "ui/CommandMenu.h"

using namespace kestal;

namespace {

// Rules of a fake frame: which commands are greyed and checked right now, and what ran.
struct FakeRules {
    std::set<int> disabled;
    std::set<int> checked;
    std::vector<int> ran;
    // The three lambdas answer in the order enabled, checked, run. They capture this, so a later
    // change to the sets shows at the next query, and the object must outlive any menu filled with
    // them.
    CommandHandlers Handlers() {
        return {[this](int id) { return !disabled.contains(id); },
                [this](int id) { return checked.contains(id); }, [this](int id) { ran.push_back(id); }};
    }
};

// One string per action, such as "163 Adaptation", or "-" for a separator. The number comes from
// the action's data, where the command id is kept.
QStringList Layout(const QMenu& menu) {
    QStringList out;
    for (const QAction* a : menu.actions())
        out << (a->isSeparator() ? QString("-") : QString("%1 %2").arg(a->data().toInt()).arg(a->text()));
    return out;
}

// The same form taken from a table, so that both lists compare directly. Id 0 marks a separator,
// and the text is passed with its size rather than relying on a terminating zero.
QStringList Layout(std::span<const MenuItem> items) {
    QStringList out;
    for (const MenuItem& i : items)
        out << (i.id == 0 ? QString("-")
                          : QString("%1 %2").arg(i.id).arg(QString::fromUtf8(i.text.data(), i.text.size())));
    return out;
}

}  // namespace

class CommandMenuTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void everyMenuFollowsItsTable() {
        FakeRules rules;
        for (const Menu& m : MainMenu) {
            QMenu menu;
            FillCommandMenu(menu, m.items, rules.Handlers());
            QCOMPARE(Layout(menu), Layout(m.items));
        }
        // Spelled out in full, since comparing with the table alone would let a changed table
        // pass.
        QMenu tray;
        FillCommandMenu(tray, TrayMenuItems, rules.Handlers());
        QCOMPARE(Layout(tray).join('|'),
                 QString("151 New module scan|-|163 Adaptation|162 Detecting|"
                         "190 Clear adaptation results|-|150 Default settings|-|57665 Exit"));
    }

    void rulesAreAskedAgainEachTimeTheMenuOpens() {
        FakeRules rules;
        QMenu menu;
        FillCommandMenu(menu, ViewMenuItems, rules.Handlers());
        // Set after the menu was filled, so only a query on opening can pick these up.
        rules.disabled = {ID_RESET_ALARMS};
        rules.checked = {ID_SPECTRUM_DISPLAY};
        Q_EMIT menu.aboutToShow();
        QVERIFY(!FindCommand(menu, ID_RESET_ALARMS)->isEnabled());
        QVERIFY(FindCommand(menu, ID_SPECTRUM_DISPLAY)->isChecked());
        QVERIFY(!FindCommand(menu, ID_STANDARD_DISPLAY)->isChecked());
        QVERIFY(!FindCommand(menu, ID_STANDARD_DISPLAY)->isCheckable());  // no empty check box

        // Both rules are reversed, so a state left over from the first opening fails the checks.
        rules.disabled.clear();
        rules.checked = {ID_STANDARD_DISPLAY};
        // Unlike exec(), popup() returns at once, so the checks run while the menu is up.
        menu.popup(QPoint(10, 10));  // opening asks again
        QVERIFY(FindCommand(menu, ID_RESET_ALARMS)->isEnabled());
        QVERIFY(FindCommand(menu, ID_STANDARD_DISPLAY)->isChecked());
        QVERIFY(!FindCommand(menu, ID_SPECTRUM_DISPLAY)->isChecked());
        menu.hide();
    }

    void choosingAnItemSendsItsCommandId() {
        FakeRules rules;
        QMenu menu;
        FillCommandMenu(menu, ControlMenuItems, rules.Handlers());
        FindCommand(menu, ID_TAKE_ALL_ONLINE)->trigger();
        FindCommand(menu, ID_APP_EXIT)->trigger();
        QCOMPARE(rules.ran, (std::vector<int>{ID_TAKE_ALL_ONLINE, ID_APP_EXIT}));
        // An id that is not in the menu gives null.
        QCOMPARE(FindCommand(menu, 12345), nullptr);
    }
};

// QMenu is a widget and needs the QApplication this macro creates.
QTEST_MAIN(CommandMenuTest)
#include "CommandMenuTest.moc"

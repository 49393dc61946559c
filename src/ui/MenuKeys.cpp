/*
 * Gives menus that are already filled their mnemonics and shortcuts. AddMenuKeys walks the bar and
 * looks up each title under id 0 and each item under the command id in its data. The lookup takes
 * a marked text from the table only if it reads the same as the current one without its '&', so
 * the table can add a letter but never change a wording.
 */
#include "ui/MenuKeys.h"

#include <QAction>
#include <QMenu>
#include <QShortcut>

#include "app/Commands.h"

namespace kestal {

namespace {

struct Marked {
    int id;  // 0: a menu title
    const char* text;
};

// One letter per menu and per item, unique within its menu.
constexpr Marked MarkedTexts[] = {
    {0, "&Control"},
    {0, "&Mode"},
    {0, "&View"},
    {0, "&Help"},
    {ID_NEW_SCAN, "&New module scan"},
    {ID_TAKE_INACTIVE_OFFLINE, "&Temporarily take inactive modules offline"},
    {ID_TAKE_ALL_ONLINE, "Take inactive modules &online"},
    {ID_SETTINGS, "&Settings"},
    {ID_LOAD_SETTINGS, "&Load settings"},
    {ID_SAVE_SETTINGS, "Sa&ve settings"},
    {ID_DEFAULT_SETTINGS, "&Default settings"},
    {ID_APP_EXIT, "E&xit"},
    {ID_ADAPTATION, "&Adaptation"},
    {ID_DETECTING, "&Detecting"},
    {ID_CLEAR_ADAPTATION, "&Clear adaptation results"},
    {ID_STANDARD_DISPLAY, "S&tandard display"},
    {ID_SPECTRUM_DISPLAY, "S&pectrum display"},
    {ID_DISPLAY_SETTINGS, "&Display settings"},
    {ID_ARRANGE_PANELS, "&Arrange panels"},
    {ID_LOG_WINDOW_1, "Log (window &1)"},
    {ID_LOG_WINDOW_2, "Log (window &2)"},
    {ID_RESET_ALARMS, "&Reset current alarm state"},
    {ID_DESKTOP_NOTIFICATIONS, "Desktop &notifications"},
    {ID_APP_ABOUT, "&About program"},
};

QString FromUtf8(std::string_view s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// The marked form of text, as long as it still reads as text once the mark is taken off.
QString WithMnemonic(int id, std::string_view text) {
    const QString plain = FromUtf8(text);
    // Both id and wording must match: "Sa&ve settings" is used for ID_SAVE_SETTINGS only while the
    // item reads "Save settings". After a change of wording the item shows its new text, without a
    // mnemonic.
    for (const Marked& m : MarkedTexts) {
        const QString marked = QString::fromUtf8(m.text);
        if (m.id == id && VisibleMenuText(marked) == plain) return marked;
    }
    return plain;
}

}  // namespace

QString VisibleMenuText(const QString& text) {
    QString visible = text;
    return visible.remove(QLatin1Char('&'));
}

QString MenuTitleWithMnemonic(std::string_view title) {
    return WithMnemonic(0, title);
}

QString CommandTextWithMnemonic(int id, std::string_view text) {
    return WithMnemonic(id, text);
}

void AddMenuKeys(QMenuBar& bar, QWidget& window) {
    for (QAction* title : bar.actions()) {
        QMenu* menu = title->menu();
        if (!menu) continue;
        // A title already marked matches no entry, since "&View" is not "View", and comes back as
        // it is, so a second pass adds no second mark.
        title->setText(MenuTitleWithMnemonic(title->text().toStdString()));
        for (QAction* item : menu->actions()) {
            if (item->isSeparator()) continue;
            // An action without data gives 0 here and is looked up among the menu titles.
            const int id = item->data().toInt();
            item->setText(CommandTextWithMnemonic(id, item->text().toStdString()));
            if (id == ID_APP_EXIT) item->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
        }
    }
    auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), &window);
    // With bar as the context object the connection ends when bar is destroyed, so the captured
    // reference is not used after that.
    QObject::connect(f10, &QShortcut::activated, &bar, [&bar] {
        if (!bar.actions().isEmpty()) bar.setActiveAction(bar.actions().first());
    });
}

}  // namespace kestal

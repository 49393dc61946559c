/*
 * Fills a QMenu from a table of items and routes its actions to CommandHandlers by the id stored
 * in each action. Opening the menu triggers a refresh that asks the handlers for check and enable
 * states.
 */
#include "ui/CommandMenu.h"

#include <QAction>

namespace kestal {

void FillCommandMenu(QMenu& menu, std::span<const MenuItem> items, const CommandHandlers& handlers) {
    for (const MenuItem& item : items) {
        if (item.id == 0) {
            menu.addSeparator();
            continue;
        }
        QAction* action = menu.addAction(QString::fromUtf8(item.text.data(), qsizetype(item.text.size())));
        action->setData(item.id);
        const int id = item.id;
        // The lambda holds its own copy of handlers, so the caller's struct may go once the menu
        // is filled.
        QObject::connect(action, &QAction::triggered, &menu, [handlers, id] { handlers.run(id); });
    }
    QObject::connect(&menu, &QMenu::aboutToShow, &menu,
                     [&menu, handlers] { RefreshCommandMenu(menu, handlers); });
}

void RefreshCommandMenu(QMenu& menu, const CommandHandlers& handlers) {
    for (QAction* action : menu.actions()) {
        if (action->isSeparator()) continue;
        const int id = action->data().toInt();
        const bool checked = handlers.isChecked(id);
        // Only commands that are checked right now show a check mark.
        action->setCheckable(checked);
        // Triggering a checkable action flips its mark, so the mark is set from the rule again
        // here.
        action->setChecked(checked);
        action->setEnabled(handlers.isEnabled(id));
    }
}

// Separators are skipped because their empty data also reads as 0; a search for id 0 thus gives
// null.
QAction* FindCommand(const QMenu& menu, int id) {
    for (QAction* action : menu.actions())
        if (!action->isSeparator() && action->data().toInt() == id) return action;
    return nullptr;
}

}  // namespace kestal

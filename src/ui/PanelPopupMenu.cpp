/*
 * Translates the engine's pop-up items into menu actions, in their order, with id 0 standing for a
 * separator.
 */
#include "ui/PanelPopupMenu.h"

#include <QAction>

namespace kestal {

void FillPanelMenu(QMenu& menu, const PanelPopup& popup) {
    for (std::size_t i = 0; i < popup.items.size(); ++i) {
        const PanelMenuItem& item = popup.items[i];
        if (item.id == 0) {
            menu.addSeparator();
            continue;
        }
        QAction* action = menu.addAction(QString::fromUtf8(item.text.data(), qsizetype(item.text.size())));
        action->setData(item.id);
        // Only ticked items are checkable; checked is read at the item's own index, separators
        // included.
        action->setCheckable(popup.checked[i]);
        action->setChecked(popup.checked[i]);
    }
}

}  // namespace kestal

// Menus built from the command tables: each action carries its command id, and the check and
// enable rules are asked again every time the menu opens.
#pragma once

#include <QMenu>
#include <functional>
#include <span>

#include "app/Commands.h"

namespace kestal {

struct CommandHandlers {
    std::function<bool(int)> isEnabled;
    std::function<bool(int)> isChecked;
    std::function<void(int)> run;
};

// Adds the items to menu (id 0: a separator) and keeps them refreshed as it opens.
void FillCommandMenu(QMenu& menu, std::span<const MenuItem> items, const CommandHandlers& handlers);

// Asks the rules for every command action of the menu.
void RefreshCommandMenu(QMenu& menu, const CommandHandlers& handlers);

// The action of a command in the menu, or null.
QAction* FindCommand(const QMenu& menu, int id);

}  // namespace kestal

// A module panel's pop-up menu as Qt shows it: the engine's items, their check marks, and each
// action carrying its command id.
#pragma once

#include <QMenu>

#include "monitor/PanelMenu.h"

namespace kestal {

void FillPanelMenu(QMenu& menu, const PanelPopup& popup);

}  // namespace kestal

// Keyboard access to the main menu: a mnemonic letter in each menu title and item (the texts
// show as they are, the letter underlined), Ctrl+Q for Exit, and F10 to open the menu bar.
#pragma once

#include <QMenuBar>
#include <QString>
#include <string_view>

namespace kestal {

// The text with its mnemonic marked ('&' before the letter); unmarked when it has none.
QString MenuTitleWithMnemonic(std::string_view title);
QString CommandTextWithMnemonic(int id, std::string_view text);

// The menus of bar get their mnemonics and Exit its shortcut; F10 in window opens the bar.
void AddMenuKeys(QMenuBar& bar, QWidget& window);

// A menu text as it shows, without the mnemonic mark.
QString VisibleMenuText(const QString& text);

}  // namespace kestal

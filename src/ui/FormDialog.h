// What the settings dialogs share: their size from dialog units, the edits of their forms, and
// the framework's refusal of a field on OK.
#pragma once

#include <QButtonGroup>
#include <QDialog>
#include <QLineEdit>
#include <QString>
#include <functional>
#include <string>
#include <string_view>

#include "settings/FormCheck.h"

namespace kestal {

// A dialog template's size in dialog units, in pixels of the dialog's font.
QSize DialogUnitsToPixels(const QWidget& dialog, int x, int y);
// Sizes the laid-out dialog to its template size, never smaller than its layout needs.
void ResizeToDialogUnits(QDialog& dialog, int x, int y);

QString QtText(std::string_view utf8);
std::string EngineText(const QString& text);
// A one-line edit showing text.
QLineEdit* NewEdit(const std::string& text, int widthChars);

// Tab enters a group of choices at its checked button; the arrow keys move within the group.
void TabToCheckedButton(QButtonGroup& group);

// On a field error: the framework's box (exclamation icon, application title), then the field's
// edit has the focus with its text selected. True when the check passed.
bool AcceptField(QDialog& dialog, const FormCheck& check, const std::function<QLineEdit*(int field)>& editOf);

}  // namespace kestal

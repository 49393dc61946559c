#include "ui/FormDialog.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QLayout>

#include "ui/MessageBoxes.h"

namespace kestal {

QSize DialogUnitsToPixels(const QWidget& dialog, int x, int y) {
    const QFontMetrics metrics(dialog.font());
    return QSize(x * metrics.averageCharWidth() / 4, y * metrics.height() / 8);
}

void ResizeToDialogUnits(QDialog& dialog, int x, int y) {
    if (QLayout* layout = dialog.layout()) layout->activate();
    dialog.resize(DialogUnitsToPixels(dialog, x, y).expandedTo(dialog.minimumSizeHint()));
}

QString QtText(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

std::string EngineText(const QString& text) {
    return text.toUtf8().toStdString();
}

QLineEdit* NewEdit(const std::string& text, int widthChars) {
    auto* edit = new QLineEdit(QtText(text));
    edit->setFixedWidth(edit->fontMetrics().averageCharWidth() * widthChars + 12);
    return edit;
}

void TabToCheckedButton(QButtonGroup& group) {
    // Qt makes the focused choice the group's only tab stop once one has had the focus; until
    // then every choice is one, and Tab would land on the first, unchecked one.
    const QAbstractButton* checked = group.checkedButton();
    if (!checked) return;
    for (QAbstractButton* button : group.buttons())
        if (button != checked) button->setFocusPolicy(Qt::FocusPolicy(button->focusPolicy() & ~Qt::TabFocus));
}

bool AcceptField(QDialog& dialog, const FormCheck& check,
                 const std::function<QLineEdit*(int field)>& editOf) {
    if (!check) return true;
    RunMessageBox(&dialog, check->message, AppTitle, MessageButtons::Ok, MessageIcon::Exclamation);
    if (QLineEdit* edit = editOf(check->field)) {
        edit->setFocus();
        edit->selectAll();
    }
    return false;
}

}  // namespace kestal

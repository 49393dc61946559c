/*
 * Turns the engine's request for a message box into a modal QMessageBox and its result back into
 * an Answer. The engine's texts are UTF-8 views, converted by length because a view need not end
 * in a null.
 */
#include "ui/MessageBoxes.h"

namespace kestal {

namespace {
QString FromUtf8(std::string_view s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}
}  // namespace

QMessageBox::Icon QtIconFor(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::Exclamation:
        case MessageIcon::Warning:
            return QMessageBox::Warning;
        case MessageIcon::Information:
            return QMessageBox::Information;
        case MessageIcon::Error:
            return QMessageBox::Critical;
        case MessageIcon::None:
            break;
    }
    return QMessageBox::NoIcon;
}

QString CaptionFor(std::string_view caption) {
    return FromUtf8(caption.empty() ? AppTitle : caption);
}

Answer RunMessageBox(QWidget* parent, std::string_view text, std::string_view caption, MessageButtons buttons,
                     MessageIcon icon) {
    QMessageBox box(QtIconFor(icon), CaptionFor(caption), FromUtf8(text), QMessageBox::NoButton, parent);
    if (buttons == MessageButtons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        // Escape and the close box count as No, so dismissing the question never agrees to it.
        box.setEscapeButton(QMessageBox::No);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
    }
    const int pressed = box.exec();
    // A box with only OK answers Ok however it was closed.
    if (buttons == MessageButtons::Ok) return Answer::Ok;
    return pressed == QMessageBox::Yes ? Answer::Yes : Answer::No;
}

}  // namespace kestal

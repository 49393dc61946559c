// Message boxes with the engine's caption, buttons and icon; no caption means "Kestal".
#pragma once

#include <QMessageBox>
#include <string_view>

#include "app/HostPort.h"

namespace kestal {

QMessageBox::Icon QtIconFor(MessageIcon icon);
QString CaptionFor(std::string_view caption);

// Runs the box modally and returns the button pressed (closing a Yes/No box answers No).
Answer RunMessageBox(QWidget* parent, std::string_view text, std::string_view caption, MessageButtons buttons,
                     MessageIcon icon);

}  // namespace kestal

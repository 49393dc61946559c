// The console's own icon, for every window and dialog instead of the toolkit's default.
#pragma once

#include <QIcon>

namespace kestal {

// The icon's sizes 16 to 256, carried inside the program (the same pictures as the installed theme icon).
QIcon AppIcon();

}  // namespace kestal

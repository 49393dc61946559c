// The eight pictures of the tray icon, 32 x 32, drawn in code.
#pragma once

#include <QImage>

namespace kestal {

inline constexpr int TrayPictureSize = 32;

// The picture for a TrayIconId; a null image for an unknown id.
QImage TrayPicture(int icon);

}  // namespace kestal

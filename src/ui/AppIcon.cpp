/*
 * Bundles eight embedded pictures into one QIcon, from which Qt picks by size.
 */
#include "ui/AppIcon.h"

namespace kestal {

QIcon AppIcon() {
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/kestal-%1.png").arg(size), QSize(size, size));
    return icon;
}

}  // namespace kestal

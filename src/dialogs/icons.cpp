/*
 * Registers the compiled-in resources once and builds the program's icon from one PNG for each
 * listed size. Asking for an icon triggers the registration, so callers need no particular order.
 */
#include "dialogs/icons.h"

#include <QString>

// Q_INIT_RESOURCE must be used outside any namespace.
static void initResources() {
    Q_INIT_RESOURCE(nibbler);
}

namespace {
constexpr int IconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};
}

void registerNibblerResources() {
    static const bool registered = [] {
        initResources();
        return true;
    }();
    (void)registered;
}

QIcon nibblerIcon() {
    registerNibblerResources();
    QIcon icon;
    for (const int size : IconSizes)
        icon.addFile(QStringLiteral(":/icons/nibbler-%1.png").arg(size), QSize(size, size));
    return icon;
}

QPixmap nibblerPixmap(int size) {
    return nibblerIcon().pixmap(size, size);
}

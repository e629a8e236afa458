#pragma once

#include <QIcon>
#include <QPixmap>

/// Makes the program's resources (":/icons/nibbler-<size>.png" for sizes 16,
/// 22, 24, 32, 48, 64, 128 and 256, and ":/icons/nibbler.svg") available.
/// They live in a static library, so they must be registered before use;
/// nibblerIcon() and nibblerPixmap() do it themselves.
void registerNibblerResources();

/// The program's icon in all its sizes, for window icons.
QIcon nibblerIcon();

/// The program's icon as a picture of the given size in pixels.
QPixmap nibblerPixmap(int size);

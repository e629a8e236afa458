#pragma once

class QWidget;

/// True when the window's frame is centred on its screen, within a pixel each way.
bool centredOnScreen(const QWidget &window);

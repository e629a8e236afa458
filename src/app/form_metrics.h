#pragma once

#include <QRect>

/// Twips to device-independent pixels through the screen's logical DPI.
int tw(double twips);
/// A designed rectangle (left, top, width, height in twips) in pixels.
QRect twRect(double left, double top, double width, double height);
/// Moves a top-level window so that it is centred on the screen.
class QWidget;
void centreOnScreen(QWidget *window);

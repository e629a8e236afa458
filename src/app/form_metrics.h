#pragma once

#include <QRect>

/// Twips to device-independent pixels through the screen's logical DPI.
int tw(double twips);
/// A designed rectangle (left, top, width, height in twips) in pixels.
QRect twRect(double left, double top, double width, double height);
/// Places a top-level window on its screen: shrunk to the screen's available
/// area where it is larger, centred on the screen, then moved as little as
/// needed to lie wholly on the available area.
class QWidget;
void centreOnScreen(QWidget *window);

#pragma once

#include <QRect>

/// The primary screen's logical dots per inch; 96 when there is no screen.
double logicalDpi();
/// Twips to device-independent pixels through the screen's logical DPI.
int tw(double twips);
/// A designed rectangle (left, top, width, height in twips) in pixels.
QRect twRect(double left, double top, double width, double height);
/// Places a top-level window on its screen: shrunk to the screen's available
/// area where it is larger, centred on the screen, then moved as little as
/// needed to lie wholly on the available area.
class QWidget;
void centreOnScreen(QWidget *window);
/// Places a top-level window as centreOnScreen does, but beside anchor: right
/// of it, else left of it (the tops level), else below or above it (the left
/// edges level), where the available area has room for it; where no side has,
/// on the side where it covers the least of anchor.
void placeBeside(QWidget *window, QWidget *anchor);
/// Gives a window of the designed layout the 8.25 pt font of the design, at
/// which its captions fit their controls whatever the desktop's own font size.
void useDesignedFont(QWidget *window);

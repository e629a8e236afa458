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
/// needed to lie wholly on the available area. With a companion (the inner
/// size of a window that is to stand beside it), it moves left from the
/// centre as far as needed to leave the companion room at its right, frames
/// included, where the area is wide enough for both; else up, to leave room
/// below it, where the area is high enough; else to the area's top left
/// corner, where the companion covers the least of it.
class QWidget;
void centreOnScreen(QWidget *window, const QSize &companion = {});
/// Places a top-level window as centreOnScreen does, but beside anchor: right
/// of it, else left of it (the tops level), else below or above it (the left
/// edges level), where the available area has room for it, frames included;
/// where none of them has room, at whichever of them or of the corners
/// diagonal to anchor covers the least of anchor. Until both windows have
/// their frames (the window system gives them once they are shown), every
/// move of anchor places the window beside it again: it follows anchor's
/// first placement.
void placeBeside(QWidget *window, QWidget *anchor);
/// Whether a top-level window's frame stands centred on its screen, as
/// centreOnScreen without a companion leaves it (a pixel either way).
bool standsCentred(const QWidget *window);
/// Places a top-level window at geometry (its inner area, as QWidget's
/// geometry is), shrunk and moved as little as needed to lie wholly on the
/// available area of its screen, frame included; it stays there when the
/// window system gives its frame.
void placeAt(QWidget *window, const QRect &geometry);
/// Gives a window of the designed layout the 8.25 pt font of the design, at
/// which its captions fit their controls whatever the desktop's own font size.
void useDesignedFont(QWidget *window);

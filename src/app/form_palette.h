#pragma once

#include <QPalette>

#include <cstdint>

class QWidget;

/// A designed colour (0xRRGGBB) as Qt's colour.
constexpr QColor toColour(uint32_t rgb) {
    return QColor(qRed(rgb), qGreen(rgb), qBlue(rgb));
}

/// A palette that sets every colour role in every colour group from a window's
/// designed background and text colours (0xRRGGBB), so that the window and its
/// controls look the same whatever the desktop's palette: text boxes and check
/// marks black on white, buttons black on light grey, the selection white on
/// navy, tool tips black on pale yellow. Disabled text lies halfway between
/// the text and the background; on buttons and text boxes it is grey.
QPalette designedPalette(uint32_t background, uint32_t text);

/// Gives a window (or the widget that holds a window's designed controls) the
/// designed palette and fills its background with it. Its controls inherit it;
/// popups and windows of their own do not.
void useDesignedPalette(QWidget *window, uint32_t background, uint32_t text);

/// The contrast ratio of two colours from their relative luminance: 1 for two
/// alike colours, 21 for black on white.
double contrastRatio(const QColor &a, const QColor &b);

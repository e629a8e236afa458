#pragma once

#include "app/colours.h"

#include <QByteArrayView>

#include <cstdint>
#include <span>

/// A stretch of a text row's character cells drawn marked, in columns of the
/// text (0-based cells, from its first character).
struct TextMark {
    enum Kind : uint8_t {
        /// The glyphs in colour instead of the row's, on white.
        Ink,
        /// The glyphs faint, on white, or on navy where a selection covers
        /// them: the mark in the cells of a character's later bytes.
        Faint,
        /// White glyphs on navy, background and all.
        Selected,
        /// A black frame, one pixel wide, on the outermost pixels of the
        /// cells, drawn only where the glyphs leave their cells' background:
        /// it never covers ink.
        Cursor,
    };
    Kind kind;
    int column;
    int columns;
    uint32_t colour = 0; ///< Ink's colour, 0xRRGGBB
};

/// The faint marks' colours: on white, and inside a selection on navy.
inline constexpr uint32_t FaintColour = 0xA0A0A0;
inline constexpr uint32_t FaintSelectedColour = 0x8080C0;

/// What the renderer draws on: the display's picture, in pixels, origin top left.
class DisplaySurface {
public:
    virtual ~DisplaySurface();
    virtual int width() const = 0;
    virtual int height() const = 0;
    /// Height of one text row: the height of the text "A" in the display font.
    virtual int textHeight() const = 0;
    /// Clears the whole picture to white.
    virtual void clear() = 0;
    /// Moves the pixels inside (0, 0, width, areaHeight) by dy (negative =
    /// up); the pixels that leave the area are lost, the freed strip is left
    /// as it was, and the pixels below the area stay where they are.
    virtual void scrollPixels(int dy, int areaHeight) = 0;
    virtual void fillRect(int x, int y, int w, int h, uint32_t colour) = 0;
    /// Draws text (UTF-8, one character a cell) with its top at y.
    virtual void drawText(int x, int y, QByteArrayView text, uint32_t colour) = 0;
    /// drawText, then the marks in their order, each over what is drawn
    /// before it. A surface without cells (one that only records text) draws
    /// the text alone.
    virtual void drawMarkedText(int x, int y, QByteArrayView text, uint32_t colour,
                                std::span<const TextMark> marks) {
        (void)marks;
        drawText(x, y, text, colour);
    }
};

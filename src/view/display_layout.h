#pragma once

#include "view/char_codec.h"
#include "view/line_format.h"

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

/// What the View menu chose for the display: the bytes of a line, their
/// grouping, the characters' encoding and the zoom. A value; its owner keeps
/// it in the settings file.
struct DisplayChoices {
    /// 8, 16 or 32 bytes a line; FitToWindow: as many as fit the display.
    static constexpr int FitToWindow = 0;
    int bytesPerLine = 16;
    int bytesPerGroup = 4; ///< 1, 2, 4 or 8
    CharEncoding characters = CharEncoding::Standard;
    int zoomPercent = 100; ///< one of ZoomSteps
    bool operator==(const DisplayChoices &) const = default;
};

/// The menu's choices of bytes a line (FitToWindow last) and of groups.
inline constexpr std::array<int, 4> LineWidthChoices{8, 16, 32, DisplayChoices::FitToWindow};
inline constexpr std::array<int, 4> GroupChoices{1, 2, 4, 8};

/// The display font's sizes, in per cent of the design's: from half to three
/// times, Actual size (100) among them.
inline constexpr std::array<int, 12> ZoomSteps{50,  67,  75,  90,  100, 110,
                                               125, 150, 175, 200, 250, 300};

/// The zoom step after (Zoom in) or before (Zoom out) percent; the ends stay.
int zoomedIn(int percent);
int zoomedOut(int percent);

/// The settings file's values: "8", "16", "32" or "fit"; "1" to "8"; a
/// percent. parse* gives nothing for any other text (the caller keeps the
/// design's choice).
QString lineWidthKey(int bytesPerLine);
[[nodiscard]] std::optional<int> parseLineWidthKey(QStringView text);
[[nodiscard]] std::optional<int> parseGroupKey(QStringView text);
[[nodiscard]] std::optional<int> parseZoomKey(QStringView text);

/// The display's rows and line format.
struct DisplayShape {
    int rows = 16;
    LineFormat format;
    bool operator==(const DisplayShape &) const = default;
};

/// The rows and the line format a display of width by height pixels shows
/// for the choices, its characters charWidth pixels wide and rowHeight high,
/// with offset labels of labelDigits digits: as many whole rows as fit (one at
/// least); with FitToWindow as many bytes a line as fit a row (a blank and the
/// line), a whole number of groups, one group at least and at most
/// MaxBytesPerLine.
DisplayShape displayShape(const DisplayChoices &choices, int width, int height, int charWidth,
                          int rowHeight, int labelDigits);

/// The cells a drawn row of format takes: one blank and its longest line.
constexpr int rowCells(const LineFormat &format) {
    return 1 + format.maxLineChars();
}

/*
 * Steps the zoom through ZoomSteps, turns the settings' texts into display choices, and computes
 * the rows and line format that fit a display. The parsers accept only values from the menu's own
 * tables, so other numbers give nothing. The functions keep no state.
 */
#include "view/display_layout.h"

#include <algorithm>
#include <span>

// The first step above percent, so a value between steps works too: 105 gives 110, and 300 stays
// 300.
int zoomedIn(int percent) {
    const auto next = std::upper_bound(ZoomSteps.begin(), ZoomSteps.end(), percent);
    return next == ZoomSteps.end() ? ZoomSteps.back() : *next;
}

int zoomedOut(int percent) {
    // The last step below percent: 105 gives 100, 100 gives 90.
    const auto at = std::lower_bound(ZoomSteps.begin(), ZoomSteps.end(), percent);
    return at == ZoomSteps.begin() ? ZoomSteps.front() : *std::prev(at);
}

QString lineWidthKey(int bytesPerLine) {
    return bytesPerLine == DisplayChoices::FitToWindow ? QStringLiteral("fit")
                                                       : QString::number(bytesPerLine);
}

namespace {
std::optional<int> oneOf(QStringView text, std::span<const int> values) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok || std::find(values.begin(), values.end(), value) == values.end())
        return std::nullopt;
    return value;
}
} // namespace

std::optional<int> parseLineWidthKey(QStringView text) {
    if (text.trimmed().compare(u"fit", Qt::CaseInsensitive) == 0)
        return DisplayChoices::FitToWindow;
    // LineWidthChoices holds FitToWindow, which is 0, so oneOf lets "0" through.
    const std::optional<int> width = oneOf(text, LineWidthChoices);
    if (width == DisplayChoices::FitToWindow)
        return std::nullopt; // "0" is no width
    return width;
}

std::optional<int> parseGroupKey(QStringView text) {
    return oneOf(text, GroupChoices);
}

std::optional<int> parseZoomKey(QStringView text) {
    return oneOf(text, ZoomSteps);
}

DisplayShape displayShape(const DisplayChoices &choices, int width, int height, int charWidth,
                          int rowHeight, int labelDigits) {
    DisplayShape shape;
    // Division drops a partly visible row: 250 pixels at 16 a row give 15.
    shape.rows = std::max(1, rowHeight > 0 ? height / rowHeight : 1);
    LineFormat &format = shape.format;
    format.bytesPerGroup = std::max(choices.bytesPerGroup, 1);
    format.characters = choices.characters;
    format.bytesPerLine = choices.bytesPerLine;
    if (choices.bytesPerLine != DisplayChoices::FitToWindow)
        return shape;
    // The most whole groups whose row fits the width.
    const int group = format.bytesPerGroup;
    const int cells = charWidth > 0 ? width / charWidth : 0;
    int bytes = group;
    // Tries the widest line first, so the first fit is the largest. One group is the untested
    // fallback, even where it is too wide.
    for (int more = MaxBytesPerLine / group * group; more > group; more -= group) {
        // Longer labels leave fewer cells for bytes; only this trial copy gets labelDigits, not
        // the returned format.
        LineFormat wider = format.withLabelDigits(labelDigits);
        wider.bytesPerLine = more;
        if (rowCells(wider) <= cells) {
            bytes = more;
            break;
        }
    }
    format.bytesPerLine = bytes;
    return shape;
}

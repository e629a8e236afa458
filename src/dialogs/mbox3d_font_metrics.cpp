/*
 * Measures and wraps the message text with QTextLayout, one paragraph per '\n'. Line counting goes
 * through the same wrapping that the box's label draws with, so the two agree as long as they use
 * the same font and width.
 */
#include "dialogs/mbox3d_font_metrics.h"

#include <QApplication>
#include <QFontMetrics>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

MBox3DFontMetrics::MBox3DFontMetrics(const QFont &font)
    : font_(font) {}

int MBox3DFontMetrics::widestLineWidth(const QString &text) const {
    qreal widest = 0;
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    for (const QString &paragraph : text.split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, font_);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        if (line.isValid()) {
            // The line has no natural width until it is laid out, and this width is large enough
            // not to limit it.
            line.setLineWidth(1.0e6);
            widest = std::max(widest, line.naturalTextWidth());
        }
        layout.endLayout();
    }
    // Rounded up, so 120.2 becomes 121 and a box narrowed to this width still holds its widest
    // line.
    return static_cast<int>(std::ceil(widest));
}

int MBox3DFontMetrics::lineCount(const QString &text, int width) const {
    return static_cast<int>(wrappedLines(text, width).size());
}

int MBox3DFontMetrics::letterHeight() const {
    return QFontMetrics(font_).height();
}

QStringList MBox3DFontMetrics::wrappedLines(const QString &text, int width) const {
    QStringList lines;
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    for (const QString &paragraph : text.split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, font_);
        layout.setTextOption(option);
        layout.beginLayout();
        int produced = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // A zero or negative width is raised to 1, which leaves the wrapping a usable width.
            line.setLineWidth(std::max(1, width));
            lines << paragraph.mid(line.textStart(), line.textLength());
            ++produced;
        }
        layout.endLayout();
        // A paragraph without a layout line still counts as one, so "a\n\nb" gives three lines.
        if (produced == 0)
            lines << QString();
    }
    return lines;
}

QFont mbox3DFont() {
    QFont font = QApplication::font();
    font.setBold(true);
    font.setPointSizeF(9.6);
    return font;
}

/*
 * Computes the box's whole geometry without creating a widget; the font is known only through the
 * metrics interface. The designed sizes are converted to pixels first, then the width is reduced
 * for short texts. The order matters: the final width decides the wrapping, the line count decides
 * the height, and the height places the buttons.
 */
#include "dialogs/mbox3d_layout.h"

#include "app/app_identity.h"
#include "app/colours.h"
#include "app/twips.h"

#include <algorithm>
#include <cmath>

MBox3DMetrics::~MBox3DMetrics() = default;

namespace {

/// The text as shown: cut to its first 1024 characters (never half a
/// surrogate pair), CR LF and lone CR as line breaks.
QString shownText(const QString &text) {
    QString cut = text.left(MBox3DMaxText);
    if (cut.size() == MBox3DMaxText && cut.back().isHighSurrogate())
        cut.chop(1);
    // Pairs must go first; replacing lone CRs before them would turn each CR LF into two breaks.
    cut.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    cut.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return cut;
}

int indexOfCancel(const std::vector<MessageButton> &buttons) {
    for (size_t i = 0; i < buttons.size(); ++i) {
        if (buttons[i].cancel)
            return static_cast<int>(i);
    }
    return -1;
}

} // namespace

MBox3DGeometry MBox3DLayout(const QString &text, int style, const QString &title,
                            const MBox3DMetrics &metrics, double dpi) {
    const auto px = [dpi](double twips) { return twipsToPixels(twips, dpi); };
    MBox3DGeometry g;

    const MessageStyle decoded = decodeMessageStyle(style);
    g.icon = decoded.icon;
    g.buttons = decoded.buttons;
    g.defaultButton = decoded.defaultButton;
    g.cancelButton = indexOfCancel(g.buttons);
    g.focusTimer = decoded.defaultNumber != 0 && g.buttons.size() != 1;

    // The design, in pixels.
    int windowWidth = px(5400);
    const int windowHeight = px(3300);
    g.shape = QRect(px(135), px(90), px(5130), px(315));
    g.titleLabel = QRect(px(135), px(105), px(5095), px(270));
    g.line1 = QLine(px(150), px(375), px(5265), px(375));
    g.line2 = QLine(px(5250), px(90), px(5250), px(390));
    g.picture = QRect(px(105), px(465), px(600), px(600));
    g.textArea = QRect(px(810), px(600), px(4455), px(2055));
    const int buttonWidth = px(915);
    const int buttonHeight = px(405);

    const int n = static_cast<int>(g.buttons.size());
    // The gap between buttons is half a button: at 96 dpi three buttons of 61 pixels and two gaps
    // of 30 need 243.
    const int minimum = n * buttonWidth + (n - 1) * (buttonWidth / 2);

    g.title = title.isEmpty() ? QString::fromLatin1(AppName) : title;
    g.text = shownText(text);

    const int widest = metrics.widestLineWidth(g.text);
    // All parts tied to the right side give up the same d. At 96 dpi the text area is 297 wide;
    // with a widest line of 100 and three buttons, d is 297 - 243 = 54 and the window shrinks from
    // 360 to 306. A wider text keeps the full width and wraps.
    if (widest < g.textArea.width()) {
        const int d = g.textArea.width() - std::max(widest, minimum);
        windowWidth -= d;
        g.textArea.setWidth(g.textArea.width() - d);
        g.titleLabel.setWidth(g.titleLabel.width() - d);
        g.shape.setWidth(g.shape.width() - d);
        g.line1.setP2(g.line1.p2() - QPoint(d, 0));
        g.line2.translate(-d, 0);
    }

    g.textLines = std::max(1, metrics.lineCount(g.text, g.textArea.width()));
    const int textHeight = g.textLines * metrics.letterHeight();
    // Swaps the designed text height for the real one and adds 0.7 of a button's height. At 96
    // dpi, two lines of 16 give 220 - 137 + 32 + 19 = 134.
    const int height = windowHeight - g.textArea.height() + textHeight +
                       static_cast<int>(std::lround(0.7 * buttonHeight));
    g.textArea.setHeight(textHeight);
    g.window = QSize(windowWidth, height);

    const int rowWidth = minimum;
    const int margin = (windowWidth - rowWidth) / 2;
    const int top = height - static_cast<int>(std::lround(1.5 * buttonHeight));
    for (int position = 0; position < n; ++position) {
        // In a window 306 wide with three buttons, the margin is 31 and the left edges are 31, 122
        // and 213.
        const int left = margin + position * (buttonWidth / 2) + position * buttonWidth;
        g.buttonRects.emplace_back(left, top, buttonWidth, buttonHeight);
    }
    return g;
}

// The order is the drawing order, so the outline comes last and stays visible over the wide
// strokes.
std::vector<MBox3DStroke> MBox3DEdge(QSize window) {
    const int w = window.width();
    const int h = window.height();
    return {
        {QLine(0, 0, w - 5, 0), 5, Colour::White, false},
        {QLine(0, 0, 0, h), 5, Colour::White, false},
        {QLine(4, h - 3, w - 3, h - 3), 3, Colour::Grey, false},
        {QLine(w - 3, 3, w - 3, h - 3), 3, Colour::Grey, false},
        {QLine(0, 0, w - 1, h - 1), 1, Colour::Black, true},
    };
}

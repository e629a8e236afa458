#pragma once

#include "dialogs/mbox3d_layout.h"

#include <QFont>
#include <QStringList>

/// The message box's text metrics in a real font. The wrapping here is the one
/// the box draws with, so the line count that sizes the box is the line count
/// that appears.
class MBox3DFontMetrics final : public MBox3DMetrics {
public:
    explicit MBox3DFontMetrics(const QFont &font);

    int widestLineWidth(const QString &text) const override;
    int lineCount(const QString &text, int width) const override;
    int letterHeight() const override;

    /// The lines of text wrapped at width pixels: at word boundaries, inside a
    /// word only when the word alone is wider than width.
    QStringList wrappedLines(const QString &text, int width) const;

    const QFont &font() const { return font_; }

private:
    QFont font_;
};

/// The font the message box measures and shows its text in: the platform's
/// interface font, bold, 9.6 points.
QFont mbox3DFont();

/*
 * Compares the recorded message boxes with the one expected and builds the failure text, in which
 * the expected box and the shown ones pass through the same describe(), so that they can be
 * compared by eye.
 */
#include "support/message_checks.h"

namespace {

/// A box as the failure message shows it, its line breaks visible.
QString describe(int beepsBefore, const QString &text, int style, const QString &title) {
    QString shown = text;
    shown.replace(QLatin1Char('\r'), QLatin1String("\\r"))
        .replace(QLatin1Char('\n'), QLatin1String("\\n"));
    return QStringLiteral("after %1 beep(s): \"%2\", style %3, title \"%4\"")
        .arg(beepsBefore)
        .arg(shown)
        .arg(style)
        .arg(title);
}

} // namespace

QString oneBoxMismatch(const RecordingMessages &messages, const QString &text, int style,
                       const QString &title) {
    const auto &boxes = messages.boxes;
    // The size is tested first, so boxes[0] is not touched when no box was shown.
    if (boxes.size() == 1 && boxes[0].beepsBefore == 1 && boxes[0].text == text &&
        boxes[0].style == style && boxes[0].title == title)
        return QString();
    QString report = QStringLiteral("expected one box ") + describe(1, text, style, title) +
                     QStringLiteral("\n   shown %1 box(es)").arg(boxes.size());
    // With no box shown, the report ends at "shown 0 box(es)".
    for (const RecordingMessages::Box &box : boxes)
        report +=
            QStringLiteral("\n     ") + describe(box.beepsBefore, box.text, box.style, box.title);
    return report;
}

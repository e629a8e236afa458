/*
 * Fits a label's text by measuring it at falling font sizes and keeping the first that fits. A new
 * text and a resize of the label, seen through an event filter, run the same search. Text set on
 * the label directly is therefore not fitted until the next resize.
 */
#include "view/fitted_label.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLabel>

namespace {
constexpr double SmallestPoints = 5.0;
constexpr double PointStep = 0.5;
} // namespace

// The label is this object's parent and deletes it, so no caller has to.
FittedLabel::FittedLabel(QLabel &label, Lines lines)
    : QObject(&label)
    , label_(label)
    , lines_(lines)
    , designed_(label.font()) {
    label_.installEventFilter(this);
}

void FittedLabel::setText(const QString &text) {
    label_.setText(text);
    fit();
}

bool FittedLabel::fitsIn(const QFont &font) const {
    QRect room = label_.contentsRect();
    const int margin = label_.margin();
    room.adjust(margin, margin, -margin, -margin);
    // A framed label indents text that keeps to its left or right edge.
    const Qt::Alignment alignment = label_.alignment();
    if (label_.frameWidth() > 0 && label_.indent() < 0 &&
        (alignment & (Qt::AlignLeft | Qt::AlignRight)) != 0) {
        const int indent = QFontMetrics(font).horizontalAdvance(QLatin1Char('x')) / 2;
        room.adjust(alignment & Qt::AlignLeft ? indent : 0, 0,
                    alignment & Qt::AlignRight ? -indent : 0, 0);
    } else if (label_.indent() > 0) {
        room.adjust(alignment & Qt::AlignLeft ? label_.indent() : 0, 0,
                    alignment & Qt::AlignRight ? -label_.indent() : 0, 0);
    }
    const int flags = lines_ == Lines::Wrapped ? Qt::TextWordWrap | Qt::AlignLeft
                                               : Qt::TextSingleLine | Qt::AlignLeft;
    // Measured from the room's top left corner, so this compares sizes only, whatever the label's
    // own alignment.
    return room.contains(QFontMetrics(font).boundingRect(room, flags, label_.text()));
}

void FittedLabel::fit() {
    QFont font = designed_;
    // Starting from the designed size each time lets the text grow back when room returns: from 8
    // points it tries 8, 7.5, 7 and so on. If nothing fits, the last size tried stays.
    for (double points = designed_.pointSizeF(); points > SmallestPoints; points -= PointStep) {
        font.setPointSizeF(points);
        if (fitsIn(font))
            break;
    }
    if (font != label_.font())
        label_.setFont(font);
}

bool FittedLabel::eventFilter(QObject *watched, QEvent *event) {
    if (watched == &label_ && event->type() == QEvent::Resize)
        fit();
    return QObject::eventFilter(watched, event);
}

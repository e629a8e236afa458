#include "view/status_line.h"

#include "app/viewed_document.h"
#include "view/byte_cursor.h"
#include "view/file_controller.h"
#include "view/line_format.h"

#include <QLabel>

StatusLine::StatusLine(QLabel &label, const FileController &files, const ByteCursor &cursor)
    : label_(label)
    , files_(files)
    , cursor_(cursor) {
    connect(&cursor, &ByteCursor::cursorMoved, this, &StatusLine::update);
    connect(&files, &FileController::fileClosed, this, &StatusLine::update);
}

void StatusLine::setAutoScrolling(bool shown) {
    autoScrolling_ = shown;
    update();
}

void StatusLine::setBusyShown(bool shown) {
    busyShown_ = shown;
    update();
}

void StatusLine::update() {
    const ViewedDocument *document = files_.document();
    const bool shown = document && !autoScrolling_ && !busyShown_;
    if (shown) {
        const QString text =
            cursorStatusText(cursor_.state(), offsetDigits(document->knownLength()));
        // The window's font where the text fits the label's two lines; a
        // smaller one for a selection of billions in labels of 16 digits.
        QFont font = label_.window()->font();
        const QRect room = label_.contentsRect();
        for (double points = font.pointSizeF(); points > 5.0; points -= 0.5) {
            font.setPointSizeF(points);
            if (room.contains(
                    QFontMetrics(font).boundingRect(room, Qt::TextWordWrap | Qt::AlignLeft, text)))
                break;
        }
        label_.setFont(font);
        label_.setText(text);
    }
    label_.setVisible(shown);
}

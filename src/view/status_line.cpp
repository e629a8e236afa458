#include "view/status_line.h"

#include "app/viewed_document.h"
#include "view/byte_cursor.h"
#include "view/file_controller.h"
#include "view/fitted_label.h"
#include "view/line_format.h"

#include <QLabel>

StatusLine::StatusLine(QLabel &label, const FileController &files, const ByteCursor &cursor)
    : label_(label)
    // The window's font where the text fits the label's two lines; a smaller
    // one for a selection of billions in labels of 16 digits.
    , fitted_(new FittedLabel(label, FittedLabel::Lines::Wrapped))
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
        fitted_->setText(cursorStatusText(cursor_.state(), offsetDigits(document->knownLength())));
    }
    label_.setVisible(shown);
}

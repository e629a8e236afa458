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
    connect(&files, &FileController::fileOpened, this, [this](ViewedDocument &document) {
        notice_.clear();
        // The labels' digits follow the length.
        connect(&document, &ViewedDocument::lengthChanged, this, &StatusLine::update);
        update();
    });
    connect(&files, &FileController::fileClosed, this, [this] {
        notice_.clear();
        update();
    });
    connect(&files, &FileController::replacedOnDisk, this, [this] { showNotice(ReplacedText); });
    connect(&files, &FileController::deletedOnDisk, this, [this] { showNotice(DeletedText); });
}

void StatusLine::setAutoScrolling(bool shown) {
    autoScrolling_ = shown;
    update();
}

void StatusLine::setBusyShown(bool shown) {
    busyShown_ = shown;
    update();
}

void StatusLine::showNotice(const char *text) {
    notice_ = QString::fromLatin1(text);
    update();
}

void StatusLine::userActed() {
    if (notice_.isEmpty())
        return;
    notice_.clear();
    update();
}

void StatusLine::update() {
    const ViewedDocument *document = files_.document();
    QString text = notice_;
    // An emptied file has no byte for the cursor to stand on.
    if (text.isEmpty() && document && document->knownLength() > 0) {
        // Told a new length before the cursor is: the bytes the cursor keeps to.
        const int64_t length = document->knownLength();
        text = cursorStatusText(cursorWithin(cursor_.state(), length), offsetDigits(length));
    }
    const bool shown = document && !autoScrolling_ && !busyShown_ && !text.isEmpty();
    if (shown)
        fitted_->setText(text);
    label_.setVisible(shown);
}

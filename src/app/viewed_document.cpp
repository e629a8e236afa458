#include "app/viewed_document.h"

ViewedDocument::ViewedDocument(QByteArray path, std::unique_ptr<ViewedFile> file, int64_t length)
    : OpenFileName(std::move(path))
    , FileNumber(std::move(file))
    , knownLength_(length) {}

ViewedDocument::~ViewedDocument() = default;

int64_t ViewedDocument::refreshLength() {
    const int64_t now = FileNumber->length();
    if (now != knownLength_) {
        knownLength_ = now;
        emit lengthChanged(now);
    }
    return now;
}

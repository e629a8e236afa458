#include "app/viewed_document.h"

#include "app/file_watcher.h"

#include <system_error>

ViewedDocument::ViewedDocument(QByteArray path, std::unique_ptr<ViewedFile> file, int64_t length)
    : OpenFileName(std::move(path))
    , FileNumber(std::move(file))
    , knownLength_(length) {}

ViewedDocument::~ViewedDocument() {
    // The watcher asks the file: it stops before the file closes.
    watcher_.reset();
}

int64_t ViewedDocument::refreshLength() {
    const int64_t now = FileNumber->length();
    if (now != knownLength_) {
        knownLength_ = now;
        emit lengthChanged(now);
    }
    return now;
}

std::optional<int64_t> ViewedDocument::followLength() {
    try {
        return refreshLength();
    } catch (const std::system_error &) {
        return std::nullopt;
    }
}

void ViewedDocument::watchOnDisk() {
    if (watcher_)
        return;
    watcher_ = std::make_unique<FileWatcher>();
    // The watcher's own length is the file's at its last look; the views ask
    // afresh, so that they show what a read now gives.
    connect(watcher_.get(), &FileWatcher::grew, this, [this] { followLength(); });
    connect(watcher_.get(), &FileWatcher::shrank, this, [this] { followLength(); });
    connect(watcher_.get(), &FileWatcher::changedInPlace, this, &ViewedDocument::changedInPlace);
    connect(watcher_.get(), &FileWatcher::replaced, this, &ViewedDocument::replacedOnDisk);
    connect(watcher_.get(), &FileWatcher::deleted, this, &ViewedDocument::deletedOnDisk);
    watcher_->watch(OpenFileName, *FileNumber);
}

bool ViewedDocument::watchedOnDisk() const {
    return watcher_ && watcher_->method() != FileWatcher::Method::None;
}

bool ViewedDocument::watchedByEvents() const {
    return watcher_ && watcher_->method() == FileWatcher::Method::Events;
}

void ViewedDocument::checkOnDisk() {
    if (watcher_)
        watcher_->checkNow();
}

/*
 * Puts an opened file under the renderer as its document.
 */
#include "support/display_rig.h"

void DisplayRig::openViewedFile(const QByteArray &path) {
    openDocument(PosixFileSystem().openReadOnly(path), path);
}

void DisplayRig::openDocument(std::unique_ptr<ViewedFile> file, const QByteArray &path) {
    const int64_t length = file->length();
    // The renderer drops its pointer before the assignment below destroys the old document.
    renderer.setDocument(nullptr);
    document = std::make_unique<ViewedDocument>(path, std::move(file), length);
    renderer.setDocument(document.get());
    viewport.reset();
}

#pragma once

#include "app/viewed_document.h"
#include "support/recorders.h"
#include "view/renderer.h"
#include "view/viewport.h"

#include <QByteArray>

#include <memory>

/// A renderer that draws a viewport of the open document on a recording
/// surface and reports through recorded messages: what the tests of the
/// display start from.
struct DisplayRig {
    DisplayRig() = default;
    DisplayRig(const DisplayRig &) = delete;
    DisplayRig &operator=(const DisplayRig &) = delete;

    /// Opens path read-only as the document the renderer draws, the view at
    /// its first byte (nothing drawn yet).
    void openViewedFile(const QByteArray &path);
    /// The same for file, opened from path.
    void openDocument(std::unique_ptr<ViewedFile> file, const QByteArray &path);
    ViewedDocument &doc() { return *document; }

    RecordingSurface surface;
    RecordingMessages messages;
    Viewport viewport;
    Renderer renderer{viewport, surface, messages};
    std::unique_ptr<ViewedDocument> document;
};

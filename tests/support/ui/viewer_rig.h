#pragma once

#include "support/recorders.h"
#include "view/command_registry.h"
#include "view/file_controller.h"
#include "view/scroller.h"

#include <QByteArray>

class ViewedDocument;

/// The file's and the scroller's logic without a window: the scroller (with
/// its viewport and its renderer on a recording surface) and the file's
/// controller on a fake main window, a file system that fails on demand, and
/// messages that are recorded. As in the program, an open shows the file's
/// first page and sets up the scroll bar; as the real scroll bar and speed
/// bar do, a change of their value raises the change event.
struct ViewerRig {
    ViewerRig();
    ViewerRig(const ViewerRig &) = delete;
    ViewerRig &operator=(const ViewerRig &) = delete;

    /// Opens path as the command line's file opens: without the dialog.
    void open(const QByteArray &path);
    /// The open file; none while no file is open.
    ViewedDocument *document() const { return viewer.document(); }

    RecordingSurface surface;
    RecordingMessages messages;
    FaultyFileSystem files;
    FakeViewerUi ui;
    Scroller scroller{surface, messages, ui};
    Renderer &renderer = scroller.renderer();
    Viewport &viewport = scroller.viewport();
    CommandRegistry commands;
    FileController viewer{scroller, files, messages, ui, commands};
};

#pragma once

#include "app/view_state.h"
#include "support/recorders.h"
#include "view/renderer.h"

#include <QByteArray>

/// The view state with a renderer that draws on a recording surface and
/// reports through recorded messages: what every test of the file's display,
/// the search and the print job starts from.
struct DisplayRig {
    DisplayRig() = default;
    DisplayRig(const DisplayRig &) = delete;
    DisplayRig &operator=(const DisplayRig &) = delete;

    /// Opens path read-only as the viewed file, the view at its first byte.
    void openViewedFile(const QByteArray &path);

    ViewState st;
    RecordingSurface surface;
    RecordingMessages messages;
    Renderer renderer{st, surface, messages};
};

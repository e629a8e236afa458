#pragma once

#include "support/display_rig.h"
#include "view/scroller.h"
#include "view/viewer.h"

/// The viewer's logic without a window: the view state, the renderer on a
/// recording surface, the viewer and the scroller on a fake main window, a
/// file system that fails on demand, and messages that are recorded. As the
/// real scroll bar and speed bar do, a change of their value raises the change
/// event.
struct ViewerRig : DisplayRig {
    ViewerRig() {
        renderer.measureDisplay();
        ui.onScrollChange = [this](int value) { scroller.scrollBarChanged(value); };
        ui.onSpeedChange = [this](int) { scroller.speedChanged(); };
    }
    ViewerRig(const ViewerRig &) = delete;
    ViewerRig &operator=(const ViewerRig &) = delete;

    FaultyFileSystem files;
    FakeViewerUi ui;
    Viewer viewer{st, renderer, files, messages, ui, ui, ui, ui};
    Scroller scroller{st, renderer, messages, ui};
};

/*
 * Wires the fake scroll and speed bars and the file controller's signals to the scroller, so that
 * a path opened through viewer also shows its page and enables the file commands, and closing
 * undoes both.
 */
#include "support/ui/viewer_rig.h"

#include "app/viewed_document.h"

ViewerRig::ViewerRig() {
    renderer.measureDisplay();
    ui.onScrollChange = [this](int value) { scroller.scrollBarChanged(value); };
    ui.onSpeedChange = [this](int) { scroller.speedChanged(); };
    QObject::connect(&viewer, &FileController::fileOpened, &scroller, [this](ViewedDocument &doc) {
        scroller.showOpenedFile(doc);
        commands.setFileOpen(true);
    });
    QObject::connect(&viewer, &FileController::fileClosed, &scroller, [this] {
        scroller.closeFile();
        commands.setFileOpen(false);
    });
}

void ViewerRig::open(const QByteArray &path) {
    viewer.setCommandLine(path);
    viewer.OpenFileCommand();
}

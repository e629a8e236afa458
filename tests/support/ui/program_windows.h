#pragma once

#include "search/search_controller.h"
#include "support/ui/viewer_rig.h"
#include "view/byte_cursor.h"

#include <QTemporaryDir>

#include <memory>

class NibblerApp;
class QWidget;

/// Every kind of window the program shows.
enum class ProgramWindow {
    Find,
    GoTo,
    Print,
    Help,
    MessageBox,
    About,
    Splash,
    Inspector,
    Results,
    Main
};

/// Makes one window of each kind on the logic it needs, with a file open and
/// recorded messages; the windows go with it.
struct ProgramWindows {
    ProgramWindows();
    ~ProgramWindows();
    ProgramWindows(const ProgramWindows &) = delete;
    ProgramWindows &operator=(const ProgramWindows &) = delete;

    /// A new window of that kind, not yet shown; the main window is the
    /// program's, shown by its start-up hand-over (showMain).
    QWidget *make(ProgramWindow which);
    /// Shows the window as the program does.
    static void show(ProgramWindow which, QWidget *window);

    QTemporaryDir dir;
    ViewerRig rig;
    ByteCursor cursor{rig.scroller, rig.messages};
    SearchController engine{rig.scroller, cursor, rig.messages, rig.ui, rig.commands};
    /// The results window's rows: three hits at the file's start.
    HitListModel results;
    std::unique_ptr<NibblerApp> app;
    std::unique_ptr<QWidget> owned;
};

/*
 * Builds the program's windows one at a time on a shared rig, whose open file is the running test
 * executable. A call of make puts the window in owned, which destroys the one held there before;
 * the main window instead belongs to the NibblerApp in app. Showing is a separate step that needs
 * the same kind again, since the main window is shown by a call of its own.
 */
#include "support/ui/program_windows.h"

#include "app/form_logo.h"
#include "app/nibbler_app.h"
#include "dialogs/form_about.h"
#include "dialogs/form_help.h"
#include "dialogs/mbox3d.h"
#include "dialogs/system_info.h"
#include "print/form_print.h"
#include "search/form_results.h"
#include "search/form_search.h"
#include "view/form_goto.h"
#include "view/form_inspector.h"
#include "view/form_main.h"

#include <QCoreApplication>

ProgramWindows::ProgramWindows() {
    // The path is asked of Qt, so a QCoreApplication must exist before a ProgramWindows is made.
    rig.open(QCoreApplication::applicationFilePath().toLocal8Bit());
}

ProgramWindows::~ProgramWindows() = default;

QWidget *ProgramWindows::make(ProgramWindow which) {
    switch (which) {
    case ProgramWindow::Find:
        owned = std::make_unique<FormSearch>(engine);
        break;
    case ProgramWindow::GoTo:
        owned = std::make_unique<FormGoTo>(rig.scroller);
        break;
    case ProgramWindow::Print:
        owned = std::make_unique<FormPrint>(*rig.document(), rig.viewport, rig.messages);
        break;
    case ProgramWindow::Help:
        owned = std::make_unique<FormHelp>();
        break;
    case ProgramWindow::MessageBox:
        owned = std::make_unique<MBox3D>(
            QStringLiteral("File Open Error\r\nNo such file or directory: "
                           "/home/user/a folder with a long name/a file.bin"),
            48, QStringLiteral("Error!"), 0);
        break;
    case ProgramWindow::About:
        owned = std::make_unique<FormAbout>(SystemFacts{6, 1, true, true, 123456789});
        break;
    case ProgramWindow::Splash:
        owned = std::make_unique<FormLogo>();
        break;
    case ProgramWindow::Inspector:
        owned = std::make_unique<FormInspector>(rig.messages);
        break;
    case ProgramWindow::Results: {
        // Two free bytes: a hit wherever they lie.
        results.reset(rig.document(),
                      SearchPattern::ofMasked(QByteArray(2, '\0'), QByteArray(2, '\0')),
                      CharEncoding::Standard);
        // Hits of a two-byte pattern may overlap: offsets 0, 1 and 2 together cover the file's
        // first four bytes.
        const int64_t hits[] = {0, 1, 2};
        results.append(hits);
        owned = std::make_unique<FormResults>(results);
        break;
    }
    case ProgramWindow::Main:
        app = std::make_unique<NibblerApp>(std::make_unique<RecordingMessages>(),
                                           std::make_unique<FaultyFileSystem>(), QByteArray(),
                                           dir.filePath(QStringLiteral("nibbler.INI")));
        return app->mainWindow();
    }
    return owned.get();
}

// which must be the kind that window was made as, because the cast to FormMain relies on it.
void ProgramWindows::show(ProgramWindow which, QWidget *window) {
    if (which == ProgramWindow::Main)
        static_cast<FormMain *>(window)->handOverTick();
    else
        window->show();
}

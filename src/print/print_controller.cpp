/*
 * Registers the Print command on construction and, at each trigger, runs a fresh modal dialog on
 * the document open at that moment.
 */
#include "print/print_controller.h"

#include "print/form_print.h"
#include "view/command_registry.h"
#include "view/file_controller.h"

#include <QAction>

// Everything but commands is kept by reference or pointer, so those objects must outlive the
// controller.
PrintController::PrintController(const FileController &files, const Viewport &view,
                                 MessageService &messages, CommandRegistry &commands,
                                 QWidget *window)
    : files_(files)
    , view_(view)
    , messages_(messages)
    , window_(window) {
    Menu_Print =
        commands.command(this, "Menu_Print", QStringLiteral("&Print..."),
                         CommandRegistry::When::FileOpen, QKeySequence(Qt::CTRL | Qt::Key_P));
    connect(Menu_Print, &QAction::triggered, this, &PrintController::print);
}

void PrintController::print() {
    if (!files_.document())
        return;
    // exec() runs a nested event loop, so the document referenced here must stay alive until it
    // returns.
    FormPrint dialog(*files_.document(), view_, messages_, window_);
    dialog.exec();
}

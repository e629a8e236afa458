#include "view/inspector_controller.h"

#include "app/options.h"
#include "app/viewed_document.h"
#include "view/byte_cursor.h"
#include "view/command_registry.h"
#include "view/file_controller.h"
#include "view/form_inspector.h"

#include <QAction>

InspectorController::InspectorController(const FileController &files, ByteCursor &cursor,
                                         MessageService &messages, SettingsAccess &settings,
                                         CommandRegistry &commands, QWidget *window)
    : files_(files)
    , cursor_(cursor)
    , messages_(messages)
    , settings_(settings)
    , window_(window) {
    Menu_Inspector =
        commands.command(this, "Menu_Inspector", QStringLiteral("Data &inspector"),
                         CommandRegistry::When::Always, QKeySequence(Qt::CTRL | Qt::Key_I));
    // The item shows the window at once, and the next start opens it as it
    // was left.
    Menu_Inspector->setCheckable(true);
    connect(Menu_Inspector, &QAction::triggered, this, [this](bool checked) {
        setInspectorShown(checked);
        WriteOption(settings_, QString::fromLatin1(OptionInspector), checked);
    });
    // The cursor moves at every open and close too.
    connect(&cursor_, &ByteCursor::cursorMoved, this, &InspectorController::follow);
    connect(&files, &FileController::fileOpened, this, [this](ViewedDocument &document) {
        connect(&document, &ViewedDocument::lengthChanged, this, &InspectorController::follow);
        connect(&document, &ViewedDocument::changedInPlace, this, &InspectorController::follow);
    });
}

void InspectorController::readOption() {
    Menu_Inspector->setChecked(readYesOption(settings_, QString::fromLatin1(OptionInspector)));
}

bool InspectorController::checked() const {
    return Menu_Inspector->isChecked();
}

void InspectorController::windowShown() {
    if (Menu_Inspector->isChecked())
        setInspectorShown(true);
}

void InspectorController::hideForExit() {
    // Hidden, not closed: the next start opens the inspector left open.
    if (inspector_)
        inspector_->hide();
}

void InspectorController::setInspectorShown(bool shown) {
    if (!shown) {
        if (inspector_)
            inspector_->hide();
        return;
    }
    if (!inspector_) {
        inspector_ = new FormInspector(messages_, window_);
        connect(inspector_, &FormInspector::closedByUser, this, [this] {
            Menu_Inspector->setChecked(false);
            WriteOption(settings_, QString::fromLatin1(OptionInspector), false);
        });
        follow();
    }
    inspector_->show(); // follows the cursor
}

void InspectorController::follow() {
    if (!inspector_)
        return;
    // Told a new length before the cursor is: the byte the cursor keeps to.
    ViewedDocument *document = files_.document();
    const int64_t length = document ? document->knownLength() : 0;
    inspector_->follow(document, cursorWithin(cursor_.state(), length).CursorOffset);
}

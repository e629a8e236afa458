/*
 * Creates its menu actions through the registry and ties each to what it runs. A copy goes one
 * way: the document's length is followed, the selection is read, the text is made in the chosen
 * format, and the clipboard is set if there is text. In the other direction, cursor moves tell the
 * registry whether bytes are selected, which decides if the Copy as items are enabled.
 */
#include "view/clipboard_controller.h"

#include "app/viewed_document.h"
#include "view/byte_cursor.h"
#include "view/command_registry.h"
#include "view/file_controller.h"
#include "view/form_select_range.h"
#include "view/viewport.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QString>

ClipboardController::ClipboardController(const FileController &files, ByteCursor &cursor,
                                         const Viewport &view, MessageService &messages,
                                         CommandRegistry &commands, QWidget *window)
    : files_(files)
    , cursor_(cursor)
    , view_(view)
    , messages_(messages)
    , commands_(commands)
    , window_(window) {
    using When = CommandRegistry::When;
    Menu_Copy = commands.command(this, "Menu_Copy", QStringLiteral("&Copy"), When::FileOpen,
                                 QKeySequence(Qt::CTRL | Qt::Key_C));
    // Without a selection there is nothing to copy as: the items say so.
    Menu_Copy_As_Hex =
        commands.command(this, "Menu_Copy_As_Hex", QStringLiteral("&Hex"), When::Selection);
    Menu_Copy_As_Text =
        commands.command(this, "Menu_Copy_As_Text", QStringLiteral("&Text"), When::Selection);
    Menu_Copy_As_C_Array =
        commands.command(this, "Menu_Copy_As_C_Array", QStringLiteral("&C array"), When::Selection);
    Menu_Copy_As_Base64 =
        commands.command(this, "Menu_Copy_As_Base64", QStringLiteral("&Base64"), When::Selection);
    Menu_Copy_As_Hex_Dump = commands.command(this, "Menu_Copy_As_Hex_Dump",
                                             QStringLiteral("Hex &dump"), When::Selection);
    Menu_Select_All = commands.command(this, "Menu_Select_All", QStringLiteral("Select a&ll"),
                                       When::FileOpen, QKeySequence(Qt::CTRL | Qt::Key_A));
    Menu_Select_Range = commands.command(this, "Menu_Select_Range",
                                         QStringLiteral("Select &range..."), When::FileOpen);

    // The selection is read when the action runs, and only after followFile, which can still
    // change it. Reading it earlier could hand over offsets past the file's present end.
    connect(Menu_Copy, &QAction::triggered, this, [this] {
        followFile();
        putOnClipboard(
            copyCommandText(files_.document(), cursor_.state().Selection, view_, messages_));
    });
    // This must come after the five items are created, since copyAsItems reads the members and
    // would give null actions before. Each lambda keeps its own copy of format because the array
    // is gone when the loop ends.
    for (const auto &[item, format] : copyAsItems())
        connect(item, &QAction::triggered, this, [this, format = format] {
            followFile();
            putOnClipboard(selectionCopyText(files_.document(), cursor_.state().Selection,
                                             view_.format(), format, messages_));
        });
    connect(Menu_Select_All, &QAction::triggered, &cursor_, &ByteCursor::selectAll);
    connect(Menu_Select_Range, &QAction::triggered, this, &ClipboardController::menuSelectRange);
    // The registry passes over a value it already has, so reporting at each move costs no pass
    // over the commands.
    connect(&cursor_, &ByteCursor::cursorMoved, this,
            [this] { commands_.setSelection(cursor_.state().Selection.has_value()); });
}

std::array<ClipboardController::CopyAsItem, 5> ClipboardController::copyAsItems() const {
    return {{{Menu_Copy_As_Hex, CopyFormat::Hex},
             {Menu_Copy_As_Text, CopyFormat::Text},
             {Menu_Copy_As_C_Array, CopyFormat::CArray},
             {Menu_Copy_As_Base64, CopyFormat::Base64},
             {Menu_Copy_As_Hex_Dump, CopyFormat::HexDump}}};
}

void ClipboardController::followFile() {
    // A change of the length not told yet is followed before the copy: the
    // selection keeps to the bytes the file holds, as the views show them.
    if (ViewedDocument *document = files_.document())
        document->followLength();
}

// No value leaves the clipboard alone, but an empty array counts as a value and replaces its
// contents with empty text.
void ClipboardController::putOnClipboard(const std::optional<QByteArray> &text) {
    if (text)
        QGuiApplication::clipboard()->setText(QString::fromUtf8(*text));
}

// exec returns once the dialog closes, so the dialog can live on the stack. It works on the cursor
// it is given, and its result is not used here.
void ClipboardController::menuSelectRange() {
    FormSelectRange dialog(cursor_, window_);
    dialog.exec();
}

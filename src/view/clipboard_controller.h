#pragma once

#include "view/byte_copy.h"

#include <QObject>

#include <array>
#include <utility>

class ByteCursor;
class CommandRegistry;
class FileController;
class MessageService;
class QAction;
class QWidget;
class ViewedDocument;
class Viewport;

/// The Edit menu's commands on the bytes: Copy (Ctrl+C: the selection as hex,
/// without a selection the page on view), Copy as (the selection as hex,
/// text, a C array, Base64 or a hex dump), Select all (Ctrl+A) and Select
/// range... Whenever nothing is copied (no file open, a failure reported) the
/// clipboard keeps what it had.
class ClipboardController final : public QObject {
    Q_OBJECT
public:
    ClipboardController(const FileController &files, ByteCursor &cursor, const Viewport &view,
                        MessageService &messages, CommandRegistry &commands, QWidget *window);

    QAction *copyAction() const { return Menu_Copy; }
    /// The Copy as items, in their order, with the format each copies.
    using CopyAsItem = std::pair<QAction *, CopyFormat>;
    std::array<CopyAsItem, 5> copyAsItems() const;
    QAction *selectAllAction() const { return Menu_Select_All; }
    QAction *selectRangeAction() const { return Menu_Select_Range; }

private:
    /// The views follow a length the file has now that was not told yet.
    void followFile();
    void putOnClipboard(const std::optional<QByteArray> &text);
    void menuSelectRange();

    const FileController &files_;
    ByteCursor &cursor_;
    const Viewport &view_;
    MessageService &messages_;
    CommandRegistry &commands_;
    QWidget *window_;

    QAction *Menu_Copy = nullptr;
    QAction *Menu_Copy_As_Hex = nullptr;
    QAction *Menu_Copy_As_Text = nullptr;
    QAction *Menu_Copy_As_C_Array = nullptr;
    QAction *Menu_Copy_As_Base64 = nullptr;
    QAction *Menu_Copy_As_Hex_Dump = nullptr;
    QAction *Menu_Select_All = nullptr;
    QAction *Menu_Select_Range = nullptr;
};

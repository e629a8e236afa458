#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

struct ViewState;
class FileSystem;
class MessageService;
class Renderer;
class ViewedFile;
class BusyUi;
class MenuUi;
class ScrollUi;
class ViewerUi;

/// Opening and closing the viewed file, and files dropped on the window.
/// Only this class changes which file is open.
class Viewer {
public:
    Viewer(ViewState &state, Renderer &renderer, FileSystem &files, MessageService &messages,
           ViewerUi &ui, MenuUi &menus, ScrollUi &scroll, BusyUi &busy);

    /// File > Open, the start-up open and the open of a drop. With
    /// OpenFromCommand set it opens PendingOpenPath without the dialog.
    void OpenFileCommand();
    /// File > Close.
    void CloseFileCommand();
    /// Told when a file has been opened and its first page shown.
    void setFileShownHandler(std::function<void()> handler) { fileShown_ = std::move(handler); }
    /// Closes the open file's handle; the end of the program.
    void closeFile();

    /// The main window was minimized: the caption shows the file's name, and
    /// dropped files are collected from now on.
    void windowMinimized();
    /// The main window was restored: the caption goes back, a dropped file opens.
    void windowRestored();
    /// Files were dropped on the window; the last one wins. On the minimized
    /// window it is only recorded, and opens when the window is restored; on
    /// the normal window it opens at once, as File > Open opens a chosen file.
    void filesDropped(const QList<QByteArray> &paths);
    /// Whether a drop is recorded for the restore rather than opened.
    bool collectsDrops() const { return minimized_; }

    /// Sets the pending command-line path, case kept: trailing blanks are
    /// removed unless a file of exactly that name exists. When it does not
    /// open, one line on standard error says why.
    void setCommandLine(const QByteArray &commandLine);

    /// The path as labels, captions and messages show it: on one line, its
    /// control characters visible.
    static QString displayPath(const QByteArray &path);

private:
    /// A file opened and its length, asked at the open.
    struct OpenedFile {
        std::unique_ptr<ViewedFile> file;
        int64_t length = 0;
    };
    /// OpenFileCommand's steps. The dialog unless OpenFromCommand, then the
    /// check of PendingOpenPath: false when nothing is to open (as told).
    bool pathChosen(bool fromCommandLine);
    /// Opens PendingOpenPath; nothing when that fails or the file is empty (as told).
    std::optional<OpenedFile> openPendingPath(bool fromCommandLine);
    /// The opened file becomes the viewed file, shown from its first byte.
    void showOpenedFile(OpenedFile opened);
    void openFailed();
    /// Opens path without the dialog; whether or not it opens, the next
    /// File > Open shows the dialog again.
    void openDropped(const QByteArray &path);
    /// "nibbler: cannot open 'PATH': REASON" on standard error.
    void tellWhyNotOpened(const QByteArray &reason) const;
    /// The length label and the scroll bar's range follow the file's length.
    void lengthSeen(int64_t length);
    /// The length label and the scroll bar's range for a file of length bytes.
    void showLength(int64_t length);
    static QString fileTitle(const QByteArray &path);

    ViewState &st_;
    Renderer &renderer_;
    FileSystem &files_;
    MessageService &messages_;
    ViewerUi &ui_;
    MenuUi &menus_;
    ScrollUi &scroll_;
    BusyUi &busy_;
    bool minimized_ = false;
    /// The command line's path until an open from the command line got past
    /// the check of the path; empty when there is none.
    QByteArray commandLinePath_;
    bool lengthFollowed_ = false; ///< the labels follow the open file's length
    QByteArray lastShownDrop_;
    std::function<void()> fileShown_;
};

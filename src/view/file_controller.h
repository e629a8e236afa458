#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

class CommandRegistry;
class FileSystem;
class MessageService;
class QAction;
class Scroller;
class ViewedDocument;
class ViewedFile;
class ViewerUi;

/// The file's commands: File > Open, Reload, Close and Exit, the start-up open
/// of the command line's file (and of its --offset), and files dropped on the
/// window. Only this changes which file is open: it owns the open document,
/// has it follow its file on disk, shows its name and length in the labels,
/// and tells every part of the program of the open, the reload and the close
/// (fileOpened, fileReloaded, fileClosed) and of the path that names another
/// file or none (replacedOnDisk, deletedOnDisk).
class FileController final : public QObject {
    Q_OBJECT
public:
    /// scroller shows the file's pages; the open dialog must not see them redrawn.
    FileController(Scroller &scroller, FileSystem &files, MessageService &messages, ViewerUi &ui,
                   CommandRegistry &commands);
    ~FileController() override;

    QAction *openAction() const { return Menu_Open; }
    QAction *reloadAction() const { return Menu_Reload; }
    QAction *closeAction() const { return Menu_Close; }
    QAction *exitAction() const { return Menu_Exit; }

    /// The open file; none while no file is open.
    ViewedDocument *document() const { return document_.get(); }

    /// File > Open and the start-up open. With OpenFromCommand set it opens
    /// PendingOpenPath without the dialog. After the first, the command
    /// line's --offset goes to its offset (or says it is invalid).
    void OpenFileCommand();
    /// File > Reload (F5): opens the open file's path again, the file that
    /// names now, as File > Open opens a file; the page keeps its top and the
    /// cursor its place where the file still holds them (fileReloaded). A
    /// path that does not open is told as an open that fails ("Cannot open"
    /// with the reason, "File Length is zero"), and the file open stays.
    void Reload();
    /// File > Close.
    void CloseFileCommand();
    /// Closes the open file; the end of the program.
    void closeFile();

    /// The main window was minimized: the caption shows the file's name, and
    /// dropped files are collected from now on.
    void windowMinimized();
    /// The main window was restored: the caption goes back, a dropped file opens.
    void windowRestored();
    /// Files were dropped on the window; the last one wins. On the minimized
    /// window it is only recorded, and opens when the window is restored; on
    /// the normal window it opens once the drop has ended, as File > Open
    /// opens a chosen file. The command line's --offset is not for it.
    void filesDropped(const QList<QByteArray> &paths);
    /// A file dropped on the minimized window waits to open at the restore.
    bool dropPending() const { return !DroppedFileName.isEmpty(); }

    /// Sets the pending command-line path, case kept: trailing blanks are
    /// removed unless a file of exactly that name exists. A null array is no
    /// path; an empty one (or blanks) is a path that names nothing. When it
    /// does not open, one line on standard error says why.
    void setCommandLine(const QByteArray &commandLine);
    /// The go-to text of --offset, for the file of the command line.
    void setCommandLineOffset(const QString &offset) { PendingGoToOffset = offset; }
    /// No command-line path waits, and no drop: the state of a fresh start.
    void clearPending();
    /// A command-line path waits to open at the next File > Open.
    bool openFromCommand() const { return OpenFromCommand; }

    /// The path as labels, captions and messages show it: on one line, its
    /// control characters visible.
    static QString displayPath(const QByteArray &path);

signals:
    /// A file was opened; its document lives until the next open or the close.
    void fileOpened(ViewedDocument &document);
    /// The open was File > Reload, told right after its fileOpened, its page
    /// shown from the top kept: what keeps its place across a reload gives it back.
    void fileReloaded(ViewedDocument &document);
    /// The open file's path names another file now (the file open is shown still).
    void replacedOnDisk();
    /// The open file's path names nothing now.
    void deletedOnDisk();
    /// The open file was closed (File > Close, or the end of the program).
    void fileClosed();
    void exitRequested();

private:
    /// A file opened and its length, asked at the open.
    struct OpenedFile {
        std::unique_ptr<ViewedFile> file;
        int64_t length = 0;
    };
    /// The open itself, the dialog's or PendingOpenPath's.
    void openFile();
    /// The first open after the start: the command line's --offset.
    void goToPendingOffset();
    /// openFile's steps. The dialog unless OpenFromCommand, then the
    /// check of PendingOpenPath: false when nothing is to open (as told).
    bool pathChosen(bool fromCommandLine);
    /// Opens PendingOpenPath; nothing when that fails or the file is empty (as told).
    std::optional<OpenedFile> openPendingPath(bool fromCommandLine);
    /// The file opened from path becomes the viewed file, shown from its first byte.
    void showOpenedFile(const QByteArray &path, OpenedFile opened);
    void openFailed();
    /// Opens path without the dialog; whether or not it opens, the next
    /// File > Open shows the dialog again.
    void openDropped(const QByteArray &path);
    /// "nibbler: cannot open 'PATH': REASON" on standard error.
    void tellWhyNotOpened(const QByteArray &reason) const;
    /// The labels for a file of length bytes.
    void showLength(qint64 length);
    static QString fileTitle(const QByteArray &path);

    Scroller &scroller_;
    FileSystem &files_;
    MessageService &messages_;
    ViewerUi &ui_;
    std::unique_ptr<ViewedDocument> document_;
    /// The path that the next File > Open opens without the dialog.
    QByteArray PendingOpenPath;
    bool OpenFromCommand = false;
    /// The last file dropped on the minimized window.
    QByteArray DroppedFileName;
    /// The go-to text of --offset, taken by the first open after the start.
    QString PendingGoToOffset;
    bool minimized_ = false;
    /// The command line's path until an open from the command line got past
    /// the check of the path; none when there is none.
    std::optional<QByteArray> commandLinePath_;
    QByteArray lastShownDrop_;

    QAction *Menu_Open = nullptr;
    QAction *Menu_Reload = nullptr;
    QAction *Menu_Close = nullptr;
    QAction *Menu_Exit = nullptr;
};

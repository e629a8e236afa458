#include "view/file_controller.h"

#include "app/app_identity.h"
#include "app/error_reports.h"
#include "app/goto_offset.h"
#include "app/message_service.h"
#include "app/text_trim.h"
#include "app/thousands.h"
#include "app/viewed_document.h"
#include "app/viewed_file.h"
#include "app/visible_text.h"
#include "view/command_registry.h"
#include "view/scroller.h"
#include "view/viewer_ui.h"

#include <QAction>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <system_error>

namespace {

/// Why a path that did not pass the check is not opened, in the system's words
/// where it has some.
QByteArray whyNotViewable(const PathInfo &info) {
    if (!info.exists)
        return std::strerror(info.error != 0 ? info.error : ENOENT);
    if (info.directory)
        return std::strerror(EISDIR);
    return QByteArrayLiteral("Not a regular file or block device");
}

} // namespace

FileController::FileController(Scroller &scroller, FileSystem &files, MessageService &messages,
                               ViewerUi &ui, CommandRegistry &commands)
    : scroller_(scroller)
    , files_(files)
    , messages_(messages)
    , ui_(ui) {
    using When = CommandRegistry::When;
    Menu_Open = commands.command(this, "Menu_Open", QStringLiteral("&Open..."), When::Always,
                                 QKeySequence(Qt::CTRL | Qt::Key_O));
    Menu_Reload = commands.command(this, "Menu_Reload", QStringLiteral("&Reload"), When::FileOpen,
                                   QKeySequence(Qt::Key_F5));
    Menu_Close = commands.command(this, "Menu_Close", QStringLiteral("&Close"), When::FileOpen,
                                  QKeySequence(Qt::CTRL | Qt::Key_W));
    Menu_Exit = commands.command(this, "Menu_Exit", QStringLiteral("E&xit"), When::Always,
                                 QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(Menu_Open, &QAction::triggered, this, &FileController::OpenFileCommand);
    connect(Menu_Reload, &QAction::triggered, this, &FileController::Reload);
    connect(Menu_Close, &QAction::triggered, this, &FileController::CloseFileCommand);
    connect(Menu_Exit, &QAction::triggered, this, &FileController::exitRequested);
}

FileController::~FileController() = default;

void FileController::showLength(qint64 length) {
    ui_.setFileLabels(QStringLiteral(" ") + displayPath(document_->path()),
                      (length == 0 ? QStringLiteral("0") : groupThousands(length)) +
                          QStringLiteral(" bytes"));
}

QString FileController::displayPath(const QByteArray &path) {
    return visiblePath(path);
}

QString FileController::fileTitle(const QByteArray &path) {
    const qsizetype slash = path.lastIndexOf('/');
    return displayPath(slash < 0 ? path : path.mid(slash + 1));
}

void FileController::setCommandLine(const QByteArray &commandLine) {
    if (commandLine.isNull())
        return;
    // A name that really ends in blanks keeps them; otherwise they are padding.
    const QByteArray path =
        files_.pathInfo(commandLine).exists ? commandLine : withoutTrailingBlanks(commandLine);
    OpenFromCommand = true;
    PendingOpenPath = path;
    commandLinePath_ = path;
}

void FileController::clearPending() {
    DroppedFileName.clear();
    OpenFromCommand = false;
}

void FileController::tellWhyNotOpened(const QByteArray &reason) const {
    const QByteArray line =
        "nibbler: cannot open " + quotedForTerminal(PendingOpenPath) + ": " + reason + '\n';
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
    std::fflush(stderr);
}

void FileController::OpenFileCommand() {
    openFile();
    goToPendingOffset();
}

void FileController::goToPendingOffset() {
    const PendingGoTo pending =
        takePendingGoToOffset(PendingGoToOffset, document_.get(), scroller_.viewport().top());
    if (!pending.pending)
        return;
    if (pending.offset)
        scroller_.goToAsked(*pending.offset);
    else
        reportInvalidOffset(messages_);
}

void FileController::openFile() {
    // A dropped file takes the command line's place in PendingOpenPath.
    const bool fromCommandLine =
        OpenFromCommand && commandLinePath_ && PendingOpenPath == *commandLinePath_;
    if (!pathChosen(fromCommandLine))
        return;
    OpenFromCommand = false;
    commandLinePath_.reset();
    std::optional<OpenedFile> opened = openPendingPath(fromCommandLine);
    if (opened)
        showOpenedFile(PendingOpenPath, std::move(*opened));
}

bool FileController::pathChosen(bool fromCommandLine) {
    // Nothing is redrawn behind the dialog while it is up and the path is checked.
    std::optional<Renderer::HeldRepaints> choosing(std::in_place, scroller_.renderer());
    if (!OpenFromCommand) {
        QByteArray path;
        QString title;
        if (!ui_.chooseOpenFile(path, title)) {
            choosing.reset();
            openFailed();
            return false;
        }
        PendingOpenPath = path;
        if (title.isEmpty()) {
            choosing.reset();
            scroller_.renderer().RedrawPage();
            return false;
        }
    }
    ui_.processPendingEvents();

    // Only regular files and block devices open: a directory, FIFO, character
    // device or socket counts as missing, and nothing is ever opened that could block.
    const PathInfo info = files_.pathInfo(PendingOpenPath);
    choosing.reset();
    if (!info.exists || !info.viewable()) {
        if (fromCommandLine)
            tellWhyNotOpened(whyNotViewable(info));
        openFailed();
        return false;
    }
    return true;
}

std::optional<FileController::OpenedFile> FileController::openPendingPath(bool fromCommandLine) {
    OpenedFile opened;
    try {
        opened.file = files_.openReadOnly(PendingOpenPath);
        opened.length = opened.file->length();
    } catch (const std::system_error &e) {
        if (fromCommandLine)
            tellWhyNotOpened(std::strerror(e.code().value()));
        reportCannotOpen(messages_, displayPath(PendingOpenPath), e.code().value());
        openFailed();
        return std::nullopt;
    }
    if (opened.length == 0) {
        if (fromCommandLine)
            tellWhyNotOpened(QByteArrayLiteral("File Length is zero"));
        reportFileLengthZero(messages_);
        return std::nullopt;
    }
    return opened;
}

void FileController::showOpenedFile(const QByteArray &path, OpenedFile opened) {
    // The previous file closes only once the new one is open and every part
    // of the program has taken it.
    std::unique_ptr<ViewedDocument> previous = std::move(document_);
    document_ = std::make_unique<ViewedDocument>(path, std::move(opened.file), opened.length);
    ViewedDocument *document = document_.get();
    connect(document, &ViewedDocument::lengthChanged, this, &FileController::showLength);
    connect(document, &ViewedDocument::replacedOnDisk, this, &FileController::replacedOnDisk);
    connect(document, &ViewedDocument::deletedOnDisk, this, &FileController::deletedOnDisk);
    // Watched from the open on; what it tells comes from the event loop, once
    // every part has taken the file (whose first page asks the length afresh).
    document->watchOnDisk();
    emit fileOpened(*document);
    showLength(document->knownLength());
}

void FileController::Reload() {
    if (!document_)
        return;
    const QByteArray path = document_->path();
    const int64_t top0 = scroller_.viewport().top();
    const PathInfo info = files_.pathInfo(path);
    if (!info.exists || !info.viewable()) {
        if (!info.exists || info.directory)
            reportCannotOpen(messages_, displayPath(path),
                             info.directory ? EISDIR : (info.error != 0 ? info.error : ENOENT));
        else
            reportCannotOpen(messages_, displayPath(path),
                             QString::fromLatin1(whyNotViewable(info)));
        return;
    }
    OpenedFile opened;
    try {
        opened.file = files_.openReadOnly(path);
        opened.length = opened.file->length();
    } catch (const std::system_error &e) {
        reportCannotOpen(messages_, displayPath(path), e.code().value());
        return;
    }
    if (opened.length == 0) {
        reportFileLengthZero(messages_);
        return;
    }
    showOpenedFile(path, std::move(opened));
    scroller_.showKeptTop(top0);
    emit fileReloaded(*document_);
}

void FileController::openFailed() {
    messages_.beep();
    scroller_.renderer().RedrawPage();
}

void FileController::closeFile() {
    // Gone for every part as they are told, and closed once they all know.
    const std::unique_ptr<ViewedDocument> closing = std::move(document_);
    emit fileClosed();
}

void FileController::CloseFileCommand() {
    if (document_)
        ui_.setCaption(QString::fromLatin1(AppName));
    closeFile();
    ui_.setFileLabels({}, {});
}

void FileController::windowMinimized() {
    if (document_)
        ui_.setCaption(QStringLiteral("Nibbler - ") + fileTitle(document_->path()));
    DroppedFileName.clear();
    lastShownDrop_.clear();
    minimized_ = true;
}

void FileController::filesDropped(const QList<QByteArray> &paths) {
    if (paths.isEmpty())
        return;
    if (!minimized_) {
        // Opened once the drop has ended: a message about the file must not
        // keep the program it was dragged from waiting for the drop's answer.
        QMetaObject::invokeMethod(
            this,
            [this, path = paths.back()] {
                // As File > Open would: opening the File menu stops automatic scrolling.
                scroller_.StopAutoScrollIfActive();
                openDropped(path);
            },
            Qt::QueuedConnection);
        return;
    }
    DroppedFileName = paths.back();
    if (!DroppedFileName.isEmpty() && DroppedFileName != lastShownDrop_) {
        ui_.setCaption(QStringLiteral("Nibbler - ") + fileTitle(DroppedFileName));
        lastShownDrop_ = DroppedFileName;
    }
}

void FileController::windowRestored() {
    minimized_ = false;
    lastShownDrop_.clear();
    ui_.setCaption(QString::fromLatin1(AppName));
    const QByteArray dropped = withoutTrailingBlanks(DroppedFileName);
    if (dropped.isEmpty())
        return;
    DroppedFileName.clear();
    openDropped(dropped);
}

void FileController::openDropped(const QByteArray &path) {
    // The command line's offset is not for a dropped file.
    PendingGoToOffset.clear();
    OpenFromCommand = true;
    PendingOpenPath = path;
    openFile();
    // A directory, a FIFO or a vanished file was not opened; it must not stay
    // pending in place of the dialog.
    OpenFromCommand = false;
}

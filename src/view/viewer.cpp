#include "view/viewer.h"

#include "app/busy_ui.h"
#include "app/error_reports.h"
#include "app/menu_ui.h"
#include "app/message_service.h"
#include "app/text_trim.h"
#include "app/thousands.h"
#include "app/view_state.h"
#include "app/viewed_file.h"
#include "app/visible_text.h"
#include "view/renderer.h"
#include "view/scroll_mapping.h"
#include "view/scroll_ui.h"
#include "view/viewer_ui.h"

#include <QFile>

#include <algorithm>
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

Viewer::Viewer(ViewState &state, Renderer &renderer, FileSystem &files, MessageService &messages,
               ViewerUi &ui, MenuUi &menus, ScrollUi &scroll, BusyUi &busy)
    : st_(state)
    , renderer_(renderer)
    , files_(files)
    , messages_(messages)
    , ui_(ui)
    , menus_(menus)
    , scroll_(scroll)
    , busy_(busy) {
    renderer_.setLengthHandler([this](int64_t length) { lengthSeen(length); });
}

void Viewer::lengthSeen(int64_t length) {
    // Nothing follows while no file is set up; an open file may since have
    // been emptied.
    if (!lengthFollowed_ || length == st_.Scroll.ScrollLength)
        return;
    showLength(length);
}

void Viewer::showLength(int64_t length) {
    ui_.setFileLabels(QStringLiteral(" ") + displayPath(st_.View.OpenFileName),
                      (length == 0 ? QStringLiteral("0") : groupThousands(length)) +
                          QStringLiteral(" bytes"));
    const IgnoreScrollChanges quiet(st_);
    const int maximum = scrollMaximumFor(length);
    st_.Scroll.ScrollLength = length;
    scroll_.setScrollRange(0, maximum, 1, 4);
    st_.Scroll.LastScrollValue = std::min(st_.Scroll.LastScrollValue, maximum);
}

QString Viewer::displayPath(const QByteArray &path) {
    return withVisibleControls(QFile::decodeName(path));
}

QString Viewer::fileTitle(const QByteArray &path) {
    const qsizetype slash = path.lastIndexOf('/');
    return displayPath(slash < 0 ? path : path.mid(slash + 1));
}

void Viewer::setCommandLine(const QByteArray &commandLine) {
    // A name that really ends in blanks keeps them; otherwise they are padding.
    const QByteArray path =
        files_.pathInfo(commandLine).exists ? commandLine : withoutTrailingBlanks(commandLine);
    if (path.isEmpty())
        return;
    st_.StartUp.OpenFromCommand = true;
    st_.StartUp.PendingOpenPath = path;
    commandLinePath_ = path;
}

void Viewer::tellWhyNotOpened(const QByteArray &reason) const {
    const QByteArray line = "nibbler: cannot open " +
                            quotedForTerminal(st_.StartUp.PendingOpenPath) + ": " + reason + '\n';
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
    std::fflush(stderr);
}

void Viewer::OpenFileCommand() {
    // A dropped file takes the command line's place in PendingOpenPath.
    const bool fromCommandLine = st_.StartUp.OpenFromCommand && !commandLinePath_.isEmpty() &&
                                 st_.StartUp.PendingOpenPath == commandLinePath_;
    if (!pathChosen(fromCommandLine))
        return;
    st_.StartUp.OpenFromCommand = false;
    commandLinePath_.clear();
    std::optional<OpenedFile> opened = openPendingPath(fromCommandLine);
    if (opened)
        showOpenedFile(std::move(*opened));
}

bool Viewer::pathChosen(bool fromCommandLine) {
    // Nothing acts on the view while the dialog is up and the path is checked.
    std::optional<IgnoreScrollChanges> choosing(std::in_place, st_);
    if (!st_.StartUp.OpenFromCommand) {
        QByteArray path;
        QString title;
        if (!ui_.chooseOpenFile(path, title)) {
            choosing.reset();
            openFailed();
            return false;
        }
        st_.StartUp.PendingOpenPath = path;
        if (title.isEmpty()) {
            choosing.reset();
            if (st_.fileOpen())
                renderer_.RedrawPage();
            return false;
        }
    }
    busy_.processPendingEvents();

    // Only regular files and block devices open: a directory, FIFO, character
    // device or socket counts as missing, and nothing is ever opened that could block.
    const PathInfo info = files_.pathInfo(st_.StartUp.PendingOpenPath);
    choosing.reset();
    if (!info.exists || !info.viewable()) {
        if (fromCommandLine)
            tellWhyNotOpened(whyNotViewable(info));
        openFailed();
        return false;
    }
    return true;
}

std::optional<Viewer::OpenedFile> Viewer::openPendingPath(bool fromCommandLine) {
    OpenedFile opened;
    try {
        opened.file = files_.openReadOnly(st_.StartUp.PendingOpenPath);
        opened.length = opened.file->length();
    } catch (const std::system_error &e) {
        if (fromCommandLine)
            tellWhyNotOpened(std::strerror(e.code().value()));
        reportCannotOpen(messages_, displayPath(st_.StartUp.PendingOpenPath), e.code().value());
        openFailed();
        return std::nullopt;
    }
    if (opened.length == 0) {
        reportFileLengthZero(messages_);
        return std::nullopt;
    }
    return opened;
}

void Viewer::showOpenedFile(OpenedFile opened) {
    st_.View.ReadOffset = 1;
    st_.View.OpenFileName = st_.StartUp.PendingOpenPath;
    st_.View.PageBuffer.clear();
    renderer_.clearDisplay();
    // The previous handle closes only now that the new file is open.
    st_.View.FileNumber = std::move(opened.file);
    st_.View.PageTopOffset = 0;
    st_.View.PageBottomOffset = 0;
    st_.Render.LastRenderOffset = 0;
    st_.Scroll.Redrawing = false;
    st_.Search.SearchFound = false;
    st_.Search.SearchPos = 0;   // a search of the previous file has nothing to continue here
    st_.Cursor = CursorState{}; // the first byte of the page shown

    st_.Scroll.ScrollLength = 0; // the labels are set below, from the length asked at the open
    lengthFollowed_ = false;
    int count = ViewState::PageBytes;
    renderer_.ReadAndShow(count);
    menus_.EnableViewControls();
    menus_.setFindNextEnabled(false);

    st_.Scroll.LastScrollValue = 0;
    showLength(opened.length);
    lengthFollowed_ = true;
    busy_.setSearchLabelVisible(false);
    {
        const IgnoreScrollChanges quiet(st_);
        scroll_.setScrollValue(0);
    }
    if (fileShown_)
        fileShown_();
}

void Viewer::openFailed() {
    messages_.beep();
    if (st_.fileOpen())
        renderer_.RedrawPage();
}

void Viewer::closeFile() {
    st_.Scroll.ScrollLength = 0;
    lengthFollowed_ = false;
    st_.View.FileNumber.reset();
    st_.View.OpenFileName.clear();
}

void Viewer::CloseFileCommand() {
    if (st_.fileOpen()) {
        closeFile();
        ui_.setCaption(QString::fromLatin1(ViewState::AppName));
    }
    st_.Search.SearchPos = 0;
    st_.Search.SearchFound = false;
    renderer_.clearDisplay();
    ui_.setFileLabels({}, {});
    menus_.DisableViewControls();
}

void Viewer::windowMinimized() {
    if (st_.fileOpen())
        ui_.setCaption(QStringLiteral("Nibbler - ") + fileTitle(st_.View.OpenFileName));
    st_.StartUp.DroppedFileName.clear();
    lastShownDrop_.clear();
    minimized_ = true;
}

void Viewer::filesDropped(const QList<QByteArray> &paths) {
    if (paths.isEmpty())
        return;
    if (!minimized_) {
        openDropped(paths.back());
        return;
    }
    st_.StartUp.DroppedFileName = paths.back();
    if (!st_.StartUp.DroppedFileName.isEmpty() && st_.StartUp.DroppedFileName != lastShownDrop_) {
        ui_.setCaption(QStringLiteral("Nibbler - ") + fileTitle(st_.StartUp.DroppedFileName));
        lastShownDrop_ = st_.StartUp.DroppedFileName;
    }
}

void Viewer::windowRestored() {
    minimized_ = false;
    lastShownDrop_.clear();
    ui_.setCaption(QString::fromLatin1(ViewState::AppName));
    const QByteArray dropped = withoutTrailingBlanks(st_.StartUp.DroppedFileName);
    if (dropped.isEmpty())
        return;
    st_.StartUp.DroppedFileName.clear();
    openDropped(dropped);
}

void Viewer::openDropped(const QByteArray &path) {
    st_.StartUp.OpenFromCommand = true;
    st_.StartUp.PendingOpenPath = path;
    OpenFileCommand();
    // A directory, a FIFO or a vanished file was not opened; it must not stay
    // pending in place of the dialog.
    st_.StartUp.OpenFromCommand = false;
}

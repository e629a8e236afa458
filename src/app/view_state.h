#pragma once

#include "app/app_identity.h"
#include "app/cursor_state.h"
#include "app/search_state.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>

class ViewedFile;

/// The open file and the position of the display: changed by the viewer (which
/// file is open), the scroller and the search (where the display stands) and
/// the renderer (the page on view).
struct FileView {
    QByteArray OpenFileName; ///< empty when no file is open
    std::unique_ptr<ViewedFile> FileNumber;
    int64_t ReadOffset = 0;
    int64_t PageTopOffset = 0;
    int64_t PageBottomOffset = 0;
    QByteArray PageBuffer;

    FileView();
    ~FileView();
    FileView(const FileView &) = delete;
    FileView &operator=(const FileView &) = delete;
};

/// The scroll and redraw flags: the scroller's, but for Redrawing, the
/// renderer's, and IgnoreScrollChange, set only by IgnoreScrollChanges.
struct ScrollFlags {
    bool IgnoreScrollChange = false;
    int LastScrollValue = 0;
    int64_t ScrollLength = 0; ///< the file length the scroll bar's range was set up for
    bool AutoScrollOn = false;
    bool ArrowHeld = false;
    bool ScrollForward = false;
    bool Redrawing = false;
};

/// The display's metrics, measured by the renderer at start-up.
struct DisplayMetrics {
    int LineHeight = 0;
    struct Rect {
        int left = 0, top = 0, right = 0, bottom = 0;
    } ScrollRect;
    uint32_t BackColour = 0xFFFFFF; ///< 0xRRGGBB
    char PrintableLow = 32;
    char PrintableHigh = 127;
};

/// The start-up: the command line, the options read and the files dropped
/// meanwhile; the main window's hand-over and the viewer own it.
struct StartUpState {
    bool DeferMainInit = false;
    bool StartMinimized = false;
    QByteArray PendingOpenPath;
    bool OpenFromCommand = false;
    QByteArray DroppedFileName;
    /// The go-to text of --offset, for the file of the command line; taken by
    /// takePendingGoToOffset() once that file has opened.
    QString PendingGoToOffset;
};

/// The settings file access (options.h).
struct SettingsAccess {
    QString IniFilePath;
    QString IniKeyName;
    QString IniValue;
    bool IniValueFound = false;
};

/// The renderer's own: the offset drawn last and the line formatted last.
struct RenderState {
    int64_t LastRenderOffset = 0;
    QByteArray LineText;
    bool ShowSearchHit = false;
};

/// The search engine's hit line and the offset a search gives back.
struct SearchHit {
    QByteArray HitLineLabel;
    int64_t HitLineOffset = 0; ///< 1-based offset of the hit line; the label alone is ambiguous
    int64_t SavedOffset = 0;
};

/// The state of the program, in sub-records that each have one owner.
/// Offsets are 1-based (the first byte of the file is offset 1) and 64-bit.
/// Paths are kept as the file system's own bytes, so that a name that is not
/// valid UTF-8 still opens.
struct ViewState {
    static constexpr const char *AppName = ::AppName;
    static constexpr const char *AppVersion = ::AppVersion;
    static constexpr int PageBytes = 256;
    static constexpr int LineBytes = 16;

    FileView View;
    ScrollFlags Scroll;
    DisplayMetrics Display;
    StartUpState StartUp;
    SettingsAccess Settings;
    RenderState Render;
    /// Owned by the search engine and the find dialog's request.
    SearchState Search;
    SearchHit Hit;
    /// Owned by the display's cursor and selection.
    CursorState Cursor;

    ViewState();
    ~ViewState();
    ViewState(const ViewState &) = delete;
    ViewState &operator=(const ViewState &) = delete;

    bool fileOpen() const { return !View.OpenFileName.isEmpty(); }
    /// Current length of the open file, asked afresh. Throws std::system_error.
    int64_t fileLength() const;
};

/// Sets IgnoreScrollChange for as long as it lives, and gives the flag back
/// as it found it: the one way the flag is set, so that no routine sets it for
/// another to clear.
class IgnoreScrollChanges {
public:
    explicit IgnoreScrollChanges(ViewState &state)
        : st_(state)
        , before_(state.Scroll.IgnoreScrollChange) {
        st_.Scroll.IgnoreScrollChange = true;
    }
    ~IgnoreScrollChanges() { st_.Scroll.IgnoreScrollChange = before_; }
    IgnoreScrollChanges(const IgnoreScrollChanges &) = delete;
    IgnoreScrollChanges &operator=(const IgnoreScrollChanges &) = delete;

private:
    ViewState &st_;
    bool before_;
};

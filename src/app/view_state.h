#pragma once

#include "app/app_identity.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>

class ViewedFile;

/// How a search compares letters.
enum class CompareMode {
    Exact,      ///< every byte as it is
    IgnoreCase, ///< the letters A-Z and a-z match either case
};

/// The search: what is looked for and where the last hit is. A value, saved
/// and given back whole when a search is cancelled.
struct SearchState {
    QByteArray SearchText;
    CompareMode SearchCompareMode = CompareMode::Exact;
    int64_t SearchPos = 0; ///< 1-based start of the block of the last hit; 0: no search to continue
    int SearchIndex = 0;   ///< 1-based place of the hit in that block
    bool SearchFound = false;
};

/// The one record that describes the open file and the position of the display.
/// Offsets are 1-based (the first byte of the file is offset 1) and 64-bit.
/// Paths are kept as the file system's own bytes, so that a name that is not
/// valid UTF-8 still opens.
struct ViewState {
    static constexpr const char *AppName = ::AppName;
    static constexpr const char *AppVersion = ::AppVersion;
    static constexpr int PageBytes = 256;
    static constexpr int LineBytes = 16;

    // The open file.
    QByteArray OpenFileName; ///< empty when no file is open
    std::unique_ptr<ViewedFile> FileNumber;

    // Position of the display.
    int64_t ReadOffset = 0;
    int64_t PageTopOffset = 0;
    int64_t PageBottomOffset = 0;
    QByteArray PageBuffer;

    // Scroll and redraw flags.
    bool IgnoreScrollChange = false;
    int LastScrollValue = 0;
    int64_t ScrollLength = 0; ///< the file length the scroll bar's range was set up for
    bool AutoScrollOn = false;
    bool ArrowHeld = false;
    bool ScrollForward = false;
    bool Redrawing = false;

    // Display metrics, measured at start-up.
    int LineHeight = 0;
    struct Rect {
        int left = 0, top = 0, right = 0, bottom = 0;
    } ScrollRect;
    uint32_t BackColour = 0xFFFFFF; ///< 0xRRGGBB
    char PrintableLow = 32;
    char PrintableHigh = 127;

    // Start-up.
    bool DeferMainInit = false;
    bool StartMinimized = false;
    QByteArray PendingOpenPath;
    bool OpenFromCommand = false;
    QByteArray DroppedFileName;
    /// The go-to text of --offset, for the file of the command line; taken by
    /// takePendingGoToOffset() once that file has opened.
    QString PendingGoToOffset;

    // Settings file access.
    QString IniFilePath;
    QString IniKeyName;
    QString IniValue;
    bool IniValueFound = false;

    // Renderer.
    int64_t LastRenderOffset = 0;
    QByteArray LineText;
    bool ShowSearchHit = false;

    // Search: owned by the search engine and the find dialog's request.
    SearchState Search;
    QByteArray HitLineLabel;
    int64_t HitLineOffset = 0; ///< 1-based offset of the hit line; the label alone is ambiguous
    int64_t SavedOffset = 0;

    // Hex codec results.
    bool HexValid = false;
    int64_t HexValue = 0;

    ViewState();
    ~ViewState();
    ViewState(const ViewState &) = delete;
    ViewState &operator=(const ViewState &) = delete;

    bool fileOpen() const { return !OpenFileName.isEmpty(); }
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
        , before_(state.IgnoreScrollChange) {
        st_.IgnoreScrollChange = true;
    }
    ~IgnoreScrollChanges() { st_.IgnoreScrollChange = before_; }
    IgnoreScrollChanges(const IgnoreScrollChanges &) = delete;
    IgnoreScrollChanges &operator=(const IgnoreScrollChanges &) = delete;

private:
    ViewState &st_;
    bool before_;
};

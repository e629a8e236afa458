#pragma once

#include "app/file_block.h"
#include "app/search_state.h"
#include "app/viewed_file.h"
#include "search/byte_matcher.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

struct SearchState;
struct ViewState;
class MessageService;
class Renderer;
class BusyUi;
class MenuUi;
class ThumbPlacement;

/// The search of the open file for SearchText, block by block, and the
/// commands built on it. All its state is in ViewState except the block of the
/// file last read, which it keeps between calls so that Find next and Find
/// previous continue inside it without reading the file again.
///
/// Consecutive blocks overlap by the length of SearchText minus one, so an
/// occurrence that begins in one block and ends in the next is found, and a
/// new search followed by Find next reports every occurrence exactly once, in
/// file order, overlapping occurrences included; Find previous reports them in
/// the reverse order.
///
/// Where the file system tells where the file's holes are, a text that holds a
/// byte other than zero is not looked for inside them: only the n - 1 bytes
/// at each edge of a hole are read, for an occurrence that begins or ends in
/// the data beside it. A text of zero bytes only is found in a hole long
/// enough without reading it.
///
/// The blocks of a file that maps (ViewedFile::mappable) are mapped, not
/// read (FileBlock): the scan sees the same bytes, and a kept block holds a
/// mapping of up to FileBlock::MappedWindowBytes of the system's page cache
/// instead of a copy. A mapped page that the file lost while it was scanned
/// (truncated meanwhile) ends the search as a failed read does, with
/// "File I/O Error" and the system's text for EIO.
///
/// A search processes pending events every EventIntervalMs, shows how far it
/// has come on the busy label once it has run for ProgressAfterMs, and stops
/// when cancelSearch() is called meanwhile.
class SearchEngine {
public:
    /// Bytes read from the file at a time for a search text of up to 1/16 of
    /// it, by default: a read per 32 KiB cost a third of a search of a file in
    /// the page cache, and reads of 1 MiB finish a search of such a file
    /// sooner than reads of 256 KiB (the kernel's work per read). A longer
    /// text gets a block of 16 times its length, so that the overlap stays a
    /// small share and each byte is read about once, up to
    /// MaxSearchBlockBytes; that bounds the kept block unless the text is
    /// longer than half of it: then the block is twice the text's length.
    static constexpr int SearchBlockBytes = 1024 * 1024;
    static constexpr int MaxSearchBlockBytes = 8 << 20;
    static constexpr int64_t EventIntervalMs = 50;
    static constexpr int64_t ProgressAfterMs = 500;

    enum class Direction { Forward, Backward };

    SearchEngine(ViewState &state, Renderer &renderer, MessageService &messages, BusyUi &busy,
                 MenuUi &menus, ThumbPlacement &thumb);

    /// The monotonic clock, in milliseconds, that paces event processing and
    /// the progress text; the system's coarse clock by default.
    void setClock(std::function<int64_t()> nowMs);
    /// The block for short texts, SearchBlockBytes unless set (at least 4 KiB).
    void setBlockBytes(int bytes);

    /// The busy label's caption for the searches to come; shown at once. A
    /// search that showed its progress on the label gives the caption back.
    void setSearchCaption(const QString &caption);

    /// Forward: finds the next occurrence, from the file's first byte when
    /// SearchPos is 0, else from one byte after the first byte of the previous
    /// hit. Backward: the nearest occurrence that starts before the previous
    /// hit, or, when SearchPos is 0, the file's last one. On a hit the view's
    /// offset moves to the hit line and PageBuffer holds its page (nothing is
    /// drawn); without one the view's offset and page are restored. Read errors
    /// are reported as "File I/O Error" and end the search. A search cancelled
    /// while it runs leaves everything as it was before it, but the view's
    /// page is read again and nothing is drawn (searchCancelled() tells).
    void SearchFile(Direction direction = Direction::Forward);
    /// The same for a search state the caller has already changed: a cancel
    /// gives the search state beforeSearch back, whole.
    void SearchFile(Direction direction, const SearchState &beforeSearch);

    /// Brings the hit of the last successful SearchFile onto the display: has
    /// the view place the scroll bar's thumb there, redraws the page from the hit line
    /// with the hit line in red and enables Find next. closeCaller, if given,
    /// runs while scroll changes and repaints are ignored (the find dialog
    /// closes itself there).
    void ShowHit(const std::function<void()> &closeCaller = {});

    /// The Find next command (menu, F3, F4): continues the last search. Beeps
    /// only when there is no search to continue; on no hit it ends the search,
    /// disables Find next, says "Search Unsuccessful" and runs closeFindDialog.
    /// A cancelled search changes nothing and says nothing.
    void FindNext(const std::function<void()> &closeFindDialog = {});
    /// The Find previous command: the same, backwards from the current hit.
    void FindPrevious(const std::function<void()> &closeFindDialog = {});

    /// Moves where Find next and Find previous continue: Forward, the next
    /// Find next looks at occurrences from the 0-based offset0 on; Backward,
    /// the next Find previous at those that start before it. Nothing when
    /// there is no search to continue or offset0 is below 0. (The
    /// continue position is then that of a hit just before offset0, or at it:
    /// SearchIndex 0 stands for the byte before SearchPos.)
    void continueFrom(int64_t offset0, Direction direction);
    /// Run when ShowHit is about to draw a hit, with the search state telling
    /// where it is: what follows the hit does so before it is drawn.
    void setHitShownHandler(std::function<void()> handler) { hitShown_ = std::move(handler); }
    /// The Count command: counts every occurrence of the current search
    /// (SearchText, SearchCompareMode) over the whole file, overlapping ones
    /// included, and says how many ("1,234 occurrences", "No occurrence").
    /// The view and the search position stay; a cancelled count says nothing.
    /// Beeps only when there is no search (as Find next does).
    void Count();
    /// The count itself, with the busy state and "Counting N%" as a search
    /// shows it: none when cancelled or when a read failed ("File I/O
    /// Error", told). A file that shrinks meanwhile is counted as far as it
    /// still reaches. Holes are skipped as the search skips them.
    std::optional<int64_t> countOccurrences();

    /// Stops the running search at its next look at pending events; nothing
    /// when no search runs.
    void cancelSearch();
    /// A search runs (its events are being processed): refuse other commands.
    bool searching() const { return searching_; }
    /// The last SearchFile was cancelled.
    bool searchCancelled() const { return cancelled_; }

    /// Bytes of the kept block (for tests of the memory bound).
    int64_t keptBlockSize() const { return SearchBlock.size(); }

private:
    /// The open file's identity and that of what its path names now.
    struct Identity {
        FileIdentity open;
        std::optional<FileIdentity> path;
        bool operator==(const Identity &) const = default;
    };
    enum class Outcome { Hit, NoHit, Cancelled };
    class Run;
    class DataMap;
    struct Pass;

    void continueSearch(Direction direction, const std::function<void()> &closeFindDialog);
    /// The matcher for SearchText and SearchCompareMode, built again only
    /// when one of them has changed.
    const ByteMatcher &matcher();
    /// What a search or count of the current text reads, as the file is now.
    Pass makePass();
    Outcome searchBlocks(Direction direction, Run &run);
    /// A continuation inside the kept block: true when it found the hit
    /// there. Asks the file system one thing, the open file's identity.
    bool searchKeptBlock(Direction direction, int64_t previousHit);
    Outcome searchForward(const Pass &pass, Run &run, std::optional<int64_t> previousHit);
    Outcome searchBackward(const Pass &pass, Run &run, std::optional<int64_t> previousHit);
    /// Reads [start, end) into SearchBlock and keeps it, as the file the pass
    /// began with; the bytes read, fewer when the file is shorter now.
    int64_t readBlock(const Pass &pass, int64_t start, int64_t end);
    /// Makes the hit at 0-based offset hit of a file of length bytes the
    /// current one and fills the page at its line: from the kept block when
    /// pageFromBlock and the block holds it, else read from the file.
    void takeHit(int64_t length, int64_t hit, bool inBlock, bool pageFromBlock = false);
    void forgetBlock();
    void restoreView();
    std::optional<Identity> currentIdentity() const;
    /// Whether SearchBlock holds the bytes around offset at (0-based).
    bool keptBlockCovers(int64_t at) const;
    /// keptBlockCovers, and the file is the one the block was read from: the
    /// pass goes on past the block, which searchKeptBlock looked in.
    bool keptBlockStands(const Pass &pass, int64_t at) const;

    ViewState &st_;
    Renderer &renderer_;
    MessageService &messages_;
    BusyUi &busy_;
    MenuUi &menus_;
    ThumbPlacement &thumb_;
    std::function<int64_t()> nowMs_;
    std::function<void()> hitShown_;
    int64_t blockBytes_ = SearchBlockBytes;
    QString caption_;
    FileBlock SearchBlock;                 ///< the block last read
    int64_t keptStart_ = -1;               ///< its first byte's 0-based offset; -1: none kept
    std::optional<Identity> keptIdentity_; ///< the file's identity when SearchBlock was read
    std::optional<ByteMatcher> matcher_;   ///< for matcherText_ and matcherMode_
    QByteArray matcherText_;
    CompareMode matcherMode_ = CompareMode::Exact;
    bool searching_ = false;
    bool cancelRequested_ = false;
    bool cancelled_ = false;
};

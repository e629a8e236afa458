#pragma once

#include "app/viewed_file.h"

#include <QByteArray>

#include <cstdint>
#include <functional>
#include <optional>

struct ViewState;
class MessageService;
class Renderer;
class ViewerUi;

/// The search of the open file for SearchText, block by block, and the
/// commands built on it. All its state is in ViewState except the block of the
/// file last read, which it keeps between calls so that Find next continues
/// inside it without reading the file again.
///
/// Consecutive blocks overlap by the length of SearchText minus one, so an
/// occurrence that begins in one block and ends in the next is found, and a
/// new search followed by Find next reports every occurrence exactly once, in
/// file order, overlapping occurrences included.
class SearchEngine {
public:
    /// Bytes read from the file at a time for a search text of up to 2 KiB.
    /// A longer text gets a block of 16 times its length, so that the overlap
    /// stays a small share and each byte is read about once, up to
    /// MaxSearchBlockBytes; that bounds the kept block unless the text is
    /// longer than half of it: then the block is twice the text's length.
    static constexpr int SearchBlockBytes = 32768;
    static constexpr int MaxSearchBlockBytes = 8 << 20;

    SearchEngine(ViewState &state, Renderer &renderer, MessageService &messages, ViewerUi &ui);

    /// Finds the next occurrence: from the file's first byte when SearchPos is
    /// 0, else from one byte after the first byte of the previous hit. On a hit
    /// the view's offset moves to the hit line and PageBuffer holds its page
    /// (nothing is drawn); without one the view's offset and page are restored.
    /// Read errors are reported as "File I/O Error" and end the search.
    void SearchFile();

    /// Brings the hit of the last successful SearchFile onto the display: moves
    /// the scroll bar's thumb without effect, redraws the page from the hit line
    /// with the hit line in red and enables Find next. closeCaller, if given,
    /// runs while scroll changes and repaints are ignored (the find dialog
    /// closes itself there).
    void ShowHit(const std::function<void()> &closeCaller = {});

    /// The Find next command (menu, F3, F4): continues the last search. Beeps
    /// only when there is no search to continue; on no hit it ends the search,
    /// disables Find next, says "Search Unsuccessful" and runs closeFindDialog.
    void FindNext(const std::function<void()> &closeFindDialog = {});

    /// Bytes of the kept block (for tests of the memory bound).
    int64_t keptBlockSize() const { return SearchBlock.size(); }

private:
    /// The open file's identity and that of what its path names now.
    struct Identity {
        FileIdentity open;
        std::optional<FileIdentity> path;
        bool operator==(const Identity &) const = default;
    };
    bool searchBlocks();
    void restoreView();
    std::optional<Identity> currentIdentity() const;
    /// Whether the file is still as it was when the kept block was read.
    bool keptBlockIsCurrent() const;

    ViewState &st_;
    Renderer &renderer_;
    MessageService &messages_;
    ViewerUi &ui_;
    QByteArray SearchBlock; ///< the block last read; SearchPos is its first byte's offset
    std::optional<Identity> keptIdentity_; ///< the file's identity when SearchBlock was read
};

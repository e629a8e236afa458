#include "search/search_engine.h"

#include "app/message_service.h"
#include "app/view_state.h"
#include "app/viewed_file.h"
#include "search/byte_matcher.h"
#include "view/display_line.h"
#include "view/renderer.h"
#include "view/scroll_mapping.h"
#include "view/viewer_ui.h"

#include <algorithm>
#include <cassert>
#include <system_error>

namespace {
/// The busy label and the hourglass, shown for the life of a search and
/// removed on every way out of it.
class BusyState {
public:
    BusyState(ViewState &state, ViewerUi &ui)
        : st_(state)
        , ui_(ui) {
        ui_.setBusyCursor(true);
        ui_.setSearchLabelVisible(true);
    }
    ~BusyState() {
        ui_.setSearchLabelVisible(false);
        ui_.setBusyCursor(false);
        // The next render draws whatever offset it gets.
        st_.LastRenderOffset = -1;
    }
    BusyState(const BusyState &) = delete;
    BusyState &operator=(const BusyState &) = delete;

private:
    ViewState &st_;
    ViewerUi &ui_;
};
} // namespace

SearchEngine::SearchEngine(ViewState &state, Renderer &renderer, MessageService &messages,
                           ViewerUi &ui)
    : st_(state)
    , renderer_(renderer)
    , messages_(messages)
    , ui_(ui) {}

void SearchEngine::SearchFile() {
    BusyState busy(st_, ui_);
    st_.SavedOffset = st_.ReadOffset;
    st_.SearchFound = false;
    try {
        if (searchBlocks())
            return;
        SearchBlock.clear();
        restoreView();
    } catch (const std::system_error &e) {
        reportError(messages_, QStringLiteral("File I/O Error"), ErrorText(e.code().value()));
        st_.SearchPos = 0;
        st_.SearchFound = false;
        SearchBlock.clear();
    }
}

bool SearchEngine::searchBlocks() {
    const int64_t n = st_.SearchText.size();
    if (n == 0 || !st_.fileOpen())
        return false;
    const int64_t fileLength = st_.fileLength();
    // Blocks overlap by n - 1 bytes, a small share of 16n; a block of at least
    // 2n bytes always moves on.
    const int64_t blockBytes =
        std::max(2 * n, std::clamp<int64_t>(16 * n, SearchBlockBytes, MaxSearchBlockBytes));
    const ByteMatcher matcher(st_.SearchText, st_.SearchCompareMode == 1
                                                  ? ByteMatcher::CaseMode::IgnoreCase
                                                  : ByteMatcher::CaseMode::Exact);

    int64_t start = 0; // 1-based file offset of the block's first byte
    int64_t from = 0;  // 0-based index in the block where the search goes on
    int64_t next = 1;  // 1-based file offset of the next block to read
    int64_t fromInNext = 0;
    bool mustRead = true;
    if (st_.SearchPos != 0) {
        // Find next: one byte after the previous hit's first byte, inside the
        // kept block while the file is still what it was when the block was
        // read; else that block is read again.
        start = st_.SearchPos;
        from = st_.SearchIndex;
        if (keptBlockIsCurrent()) {
            mustRead = false;
            next = start + SearchBlock.size() - (n - 1);
        } else {
            next = start;
            fromInNext = from;
        }
    }
    bool lastBlock = false;
    for (;;) {
        if (mustRead) {
            // An occurrence starting at next + fromInNext must end inside the file.
            if (lastBlock || next + fromInNext + n - 1 > fileLength)
                return false;
            const int64_t want = std::min(blockBytes, fileLength - next + 1);
            keptIdentity_ = currentIdentity();
            SearchBlock.resize(want);
            const int64_t got = st_.FileNumber->readAt(next - 1, SearchBlock.data(), want);
            SearchBlock.resize(got);
            // A short read: the file shrank meanwhile, nothing follows.
            lastBlock = got < want;
            start = next;
            from = fromInNext;
            fromInNext = 0;
            next = start + got - (n - 1);
        }
        assert(from >= 0 && from <= SearchBlock.size() && "the search goes on inside the block");
        const int64_t m = matcher.find(SearchBlock.constData(), SearchBlock.size(), from);
        if (m < 0) {
            mustRead = true;
            continue;
        }
        const int64_t hit = start + m; // 1-based offset of the hit's first byte
        st_.ReadOffset = (hit - 1) / ViewState::LineBytes * ViewState::LineBytes + 1;
        st_.SearchPos = start;
        st_.SearchIndex = static_cast<int>(m + 1);
        st_.HitLineLabel = offsetLabel(st_.ReadOffset - 1, offsetDigits(fileLength));
        st_.HitLineOffset = st_.ReadOffset;
        st_.SavedOffset = st_.ReadOffset;
        st_.SearchFound = true;
        int count = ViewState::PageBytes;
        renderer_.formatOnly(count);
        return true;
    }
}

std::optional<SearchEngine::Identity> SearchEngine::currentIdentity() const {
    const std::optional<FileIdentity> open = st_.FileNumber->identity();
    if (!open)
        return std::nullopt;
    return Identity{*open, pathIdentity(st_.OpenFileName)};
}

bool SearchEngine::keptBlockIsCurrent() const {
    if (!keptIdentity_)
        return false;
    return currentIdentity() == keptIdentity_;
}

void SearchEngine::restoreView() {
    st_.ReadOffset = st_.SavedOffset;
    if (!st_.fileOpen())
        return;
    const int64_t fileLength = st_.fileLength();
    if (st_.ReadOffset < 1 || st_.ReadOffset > fileLength) {
        st_.PageBuffer.clear();
        return;
    }
    const int64_t want = std::min<int64_t>(ViewState::PageBytes, fileLength - st_.ReadOffset + 1);
    st_.PageBuffer.resize(want);
    const int64_t got = st_.FileNumber->readAt(st_.ReadOffset - 1, st_.PageBuffer.data(), want);
    st_.PageBuffer.resize(got);
}

void SearchEngine::ShowHit(const std::function<void()> &closeCaller) {
    {
        const IgnoreScrollChanges quiet(st_);
        if (closeCaller)
            closeCaller();
        const int value = valueForOffset(st_.ReadOffset - 1, ui_.scrollMaximum(), st_.ScrollLength);
        ui_.setScrollValue(value);
        // Where a position spans more than a page, the next move starts from the hit.
        if (!scrollPositionsArePages(st_.ScrollLength))
            st_.LastScrollValue = value;
    }

    st_.ShowSearchHit = true;
    int count = ViewState::PageBytes;
    renderer_.RenderLines(count);
    st_.ShowSearchHit = false;
    ui_.setFindNextEnabled(true);
}

void SearchEngine::FindNext(const std::function<void()> &closeFindDialog) {
    if (st_.SearchPos == 0) {
        messages_.beep();
        return;
    }
    SearchFile();
    if (!st_.SearchFound) {
        // showMessage gives the one beep that precedes the box.
        st_.SearchPos = 0;
        ui_.setFindNextEnabled(false);
        showMessage(messages_, QStringLiteral("Search Unsuccessful"), StyleExclamation,
                    QStringLiteral("Warning!"));
        if (closeFindDialog)
            closeFindDialog();
        return;
    }
    ShowHit();
}

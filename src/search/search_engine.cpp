#include "search/search_engine.h"

#include "app/busy_ui.h"
#include "app/coarse_clock.h"
#include "app/error_reports.h"
#include "app/menu_ui.h"
#include "app/message_service.h"
#include "app/thumb_placement.h"
#include "app/view_state.h"
#include "app/viewed_file.h"
#include "search/byte_matcher.h"
#include "view/display_line.h"
#include "view/renderer.h"

#include <algorithm>
#include <system_error>

namespace {
int64_t coarseNowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(coarseMonotonicNow()).count();
}

/// a + b for b >= 0, at most INT64_MAX: the end of a block or a stretch that
/// would reach past 2^63 - 1 ends there, as every file does.
int64_t addClamped(int64_t a, int64_t b) {
    return a > INT64_MAX - b ? INT64_MAX : a + b;
}
} // namespace

/// One search from start to end: the busy state, shown for its life and
/// removed on every way out, and the pace of its event processing and
/// progress text.
class SearchEngine::Run {
public:
    explicit Run(SearchEngine &engine)
        : e_(engine)
        , startMs_(engine.nowMs_())
        , lastEventsMs_(startMs_) {
        e_.searching_ = true;
        e_.busy_.setBusyCursor(true);
        e_.busy_.setSearchLabelVisible(true);
    }
    ~Run() {
        if (shownPercent_ >= 0 && !e_.caption_.isEmpty())
            e_.busy_.setSearchLabelText(e_.caption_);
        e_.busy_.setSearchLabelVisible(false);
        e_.busy_.setBusyCursor(false);
        // The next render draws whatever offset it gets.
        e_.st_.Render.LastRenderOffset = -1;
        e_.searching_ = false;
    }
    Run(const Run &) = delete;
    Run &operator=(const Run &) = delete;

    /// The bytes the search has to cover, for its progress.
    void setSpan(int64_t total) { total_ = total; }

    /// Called between blocks with the bytes covered so far: lets pending
    /// events be processed when their time has come. False when the search
    /// was cancelled meanwhile.
    bool checkpoint(int64_t done) {
        const int64_t now = e_.nowMs_();
        if (now - lastEventsMs_ < EventIntervalMs)
            return true;
        lastEventsMs_ = now;
        if (now - startMs_ > ProgressAfterMs) {
            const int percent =
                total_ > 0 ? static_cast<int>(std::clamp<int64_t>(percentOf(done), 0, 100)) : 100;
            if (percent != shownPercent_) {
                e_.busy_.setSearchLabelText(QStringLiteral("Searching %1%").arg(percent));
                shownPercent_ = percent;
            }
        }
        e_.busy_.processPendingEvents();
        return !e_.cancelRequested_;
    }

private:
    /// done * 100 / total_, rounded down; the product would not fit a span
    /// past 2^56 bytes.
    int64_t percentOf(int64_t done) const {
        return static_cast<int64_t>(static_cast<double>(done) * 100.0 /
                                    static_cast<double>(total_));
    }

    SearchEngine &e_;
    int64_t startMs_;
    int64_t lastEventsMs_;
    int64_t total_ = 0;
    int shownPercent_ = -1;
};

/// Where the file holds data, as far as the file system tells: answers from
/// the last stretch of data it learned while the search stays inside it, so
/// that a file without holes costs a few queries per search.
class SearchEngine::DataMap {
public:
    /// [start, end): data; end is where the next hole begins.
    struct Span {
        int64_t start, end;
    };

    DataMap(ViewedFile &file, int64_t length)
        : file_(file)
        , length_(length) {}

    /// The first stretch of data at or after pos; {length, length} when only
    /// a hole follows, {pos, length} when holes are not known.
    Span dataFrom(int64_t pos) {
        if (known_ && pos >= cachedStart_ && pos < cachedEnd_)
            return {pos, cachedEnd_};
        const std::optional<int64_t> data = ask(&ViewedFile::nextDataAt, pos);
        if (!data)
            return {pos, length_};
        if (*data >= length_)
            return {length_, length_};
        const std::optional<int64_t> hole = ask(&ViewedFile::nextHoleAt, *data);
        if (!hole)
            return {pos, length_};
        remember(*data, std::clamp(*hole, *data + 1, length_));
        return {cachedStart_, cachedEnd_};
    }

    /// The last stretch of data before end: no data lies in [span.end, end),
    /// the byte before span.end is data and its stretch begins at span.start;
    /// {0, 0} when there is no data before end, {0, end} when holes are not
    /// known.
    Span dataBefore(int64_t end) {
        const int64_t x = end - 1;
        if (x < 0)
            return {0, 0};
        if (known_ && x >= cachedStart_ && x < cachedEnd_)
            return {cachedStart_, end};
        const std::optional<int64_t> data = ask(&ViewedFile::nextDataAt, x);
        if (!data)
            return {0, end};
        int64_t last = x; // the last byte of data before end
        if (*data != x) {
            const std::optional<int64_t> found = lastAtOrBefore(&ViewedFile::nextDataAt, x);
            if (!found)
                return {0, end};
            if (*found < 0)
                return {0, 0};
            last = *found;
        }
        const std::optional<int64_t> hole = lastAtOrBefore(&ViewedFile::nextHoleAt, last);
        if (!hole)
            return {0, end};
        remember(*hole + 1, last + 1);
        return {cachedStart_, last + 1};
    }

private:
    using Query = std::optional<int64_t> (ViewedFile::*)(int64_t);

    std::optional<int64_t> ask(Query query, int64_t pos) {
        if (!known_)
            return std::nullopt;
        const std::optional<int64_t> at = (file_.*query)(pos);
        known_ = at.has_value();
        return at;
    }

    void remember(int64_t start, int64_t end) {
        cachedStart_ = start;
        cachedEnd_ = end;
    }

    /// The last place at or before x that query finds (the first place at or
    /// after a position that holds data, or a hole), -1 when there is none:
    /// steps back from x by doubling strides to a position from which query
    /// finds a place up to x, then halves the distance to the last position
    /// from which it finds none. A few queries for any distance.
    std::optional<int64_t> lastAtOrBefore(Query query, int64_t x) {
        int64_t miss = x + 1; // query from miss finds nothing up to x
        int64_t found = -1;
        for (int64_t stride = 65536;; stride = addClamped(stride, stride)) {
            const int64_t from = std::max<int64_t>(0, miss - stride);
            const std::optional<int64_t> at = ask(query, from);
            if (!at)
                return std::nullopt;
            if (*at <= x) {
                found = *at;
                break;
            }
            miss = from;
            if (from == 0)
                return -1;
        }
        while (miss - found > 1) {
            const int64_t mid = found + (miss - found) / 2;
            const std::optional<int64_t> at = ask(query, mid);
            if (!at)
                return std::nullopt;
            if (*at <= x)
                found = *at;
            else
                miss = mid;
        }
        return found;
    }

    ViewedFile &file_;
    int64_t length_;
    bool known_ = true;
    int64_t cachedStart_ = 0, cachedEnd_ = 0;
};

/// What a search looks for, and how it reads.
struct SearchEngine::Pass {
    const ByteMatcher &matcher;
    int64_t n;                        ///< the text's length
    int64_t length;                   ///< the file's length when the search began
    int64_t blockBytes;               ///< the bytes of a block
    bool zeroText;                    ///< the text is zero bytes only
    std::optional<Identity> identity; ///< the file's when the search began
};

SearchEngine::SearchEngine(ViewState &state, Renderer &renderer, MessageService &messages,
                           BusyUi &busy, MenuUi &menus, ThumbPlacement &thumb)
    : st_(state)
    , renderer_(renderer)
    , messages_(messages)
    , busy_(busy)
    , menus_(menus)
    , thumb_(thumb)
    , nowMs_(coarseNowMs) {}

void SearchEngine::setClock(std::function<int64_t()> nowMs) {
    nowMs_ = std::move(nowMs);
}

void SearchEngine::setBlockBytes(int bytes) {
    blockBytes_ = std::clamp<int64_t>(bytes, 4096, MaxSearchBlockBytes);
}

void SearchEngine::setSearchCaption(const QString &caption) {
    caption_ = caption;
    busy_.setSearchLabelText(caption);
}

void SearchEngine::cancelSearch() {
    if (searching_)
        cancelRequested_ = true;
}

void SearchEngine::SearchFile(Direction direction) {
    const SearchState before = st_.Search;
    SearchFile(direction, before);
}

void SearchEngine::SearchFile(Direction direction, const SearchState &beforeSearch) {
    if (searching_)
        return;
    cancelRequested_ = false;
    cancelled_ = false;
    Run run(*this);
    st_.Hit.SavedOffset = st_.View.ReadOffset;
    st_.Search.SearchFound = false;
    try {
        switch (searchBlocks(direction, run)) {
        case Outcome::Hit:
            return;
        case Outcome::NoHit:
            forgetBlock();
            break;
        case Outcome::Cancelled:
            // As before the search: the block it kept still serves if it holds
            // the previous hit.
            st_.Search = beforeSearch;
            cancelled_ = true;
            break;
        }
        restoreView();
    } catch (const std::system_error &e) {
        reportFileIoError(messages_, e.code().value());
        st_.Search.SearchPos = 0;
        st_.Search.SearchFound = false;
        forgetBlock();
    }
}

SearchEngine::Outcome SearchEngine::searchBlocks(Direction direction, Run &run) {
    const int64_t n = st_.Search.SearchText.size();
    if (n == 0 || !st_.fileOpen())
        return Outcome::NoHit;
    const int64_t fileLength = st_.fileLength();
    // Blocks overlap by n - 1 bytes, a small share of 16n; a block of at least
    // 2n bytes always moves on.
    const int64_t blockBytes =
        std::max(2 * n, std::clamp<int64_t>(16 * n, blockBytes_, MaxSearchBlockBytes));
    const ByteMatcher matcher(st_.Search.SearchText,
                              st_.Search.SearchCompareMode == CompareMode::IgnoreCase
                                  ? ByteMatcher::CaseMode::IgnoreCase
                                  : ByteMatcher::CaseMode::Exact);
    const bool zeroText = std::all_of(st_.Search.SearchText.cbegin(), st_.Search.SearchText.cend(),
                                      [](char c) { return c == 0; });
    const Pass pass{matcher, n, fileLength, blockBytes, zeroText, currentIdentity()};

    // A continuation goes on from the previous hit (0-based).
    const std::optional<int64_t> hit =
        st_.Search.SearchPos != 0
            ? std::optional<int64_t>(st_.Search.SearchPos + st_.Search.SearchIndex - 2)
            : std::nullopt;
    if (direction == Direction::Forward)
        return searchForward(pass, run, hit);
    return searchBackward(pass, run, hit);
}

SearchEngine::Outcome SearchEngine::searchForward(const Pass &pass, Run &run,
                                                  std::optional<int64_t> previousHit) {
    const int64_t n = pass.n;
    const int64_t length = pass.length;
    // The first start not yet looked at.
    int64_t from = previousHit ? *previousHit + 1 : 0;
    if (previousHit && keptBlockHolds(pass, *previousHit)) {
        const int64_t m = SearchBlock.scan([&](const char *bytes, int64_t size) {
            return pass.matcher.find(bytes, size, from - keptStart_);
        });
        if (m >= 0) {
            takeHit(pass, keptStart_ + m, true);
            return Outcome::Hit;
        }
        from = keptStart_ + SearchBlock.size() - (n - 1);
    }
    const int64_t origin = from;
    run.setSpan(length - origin);
    DataMap map(*st_.View.FileNumber, length);
    bool lastBlock = false;
    for (;;) {
        if (!run.checkpoint(from - origin))
            return Outcome::Cancelled;
        if (lastBlock || from > length - n)
            return Outcome::NoHit;
        const DataMap::Span data = map.dataFrom(from);
        if (data.start > from) {
            // A hole from here: zeros only, all of them alike.
            if (pass.zeroText) {
                if (data.start - from >= n) {
                    takeHit(pass, from, false);
                    return Outcome::Hit;
                }
            } else {
                from = std::max(from, data.start - (n - 1));
                if (from > length - n)
                    return Outcome::NoHit;
            }
        }
        // The block ends n - 1 bytes into the next hole.
        const int64_t end =
            std::min({addClamped(from, pass.blockBytes), length, addClamped(data.end, n - 1)});
        const int64_t got = readBlock(pass, from, end);
        // A short read: the file shrank meanwhile, nothing follows.
        lastBlock = got < end - from;
        const int64_t m = SearchBlock.scan(
            [&](const char *bytes, int64_t size) { return pass.matcher.find(bytes, size, 0); });
        if (m >= 0) {
            takeHit(pass, from + m, true);
            return Outcome::Hit;
        }
        from += got - (n - 1);
    }
}

SearchEngine::Outcome SearchEngine::searchBackward(const Pass &pass, Run &run,
                                                   std::optional<int64_t> previousHit) {
    const int64_t n = pass.n;
    const int64_t length = pass.length;
    // Starts before `before` are still to be looked at.
    int64_t before = previousHit ? *previousHit : length;
    if (previousHit && keptBlockHolds(pass, *previousHit)) {
        const int64_t m = SearchBlock.scan([&](const char *bytes, int64_t size) {
            return pass.matcher.findLast(bytes, size, before - keptStart_);
        });
        if (m >= 0) {
            takeHit(pass, keptStart_ + m, true);
            return Outcome::Hit;
        }
        before = keptStart_;
    }
    const int64_t origin = before;
    run.setSpan(origin);
    DataMap map(*st_.View.FileNumber, length);
    for (;;) {
        if (!run.checkpoint(origin - before))
            return Outcome::Cancelled;
        // The block ends where an occurrence at before - 1 ends.
        int64_t end = std::min(length, addClamped(before - 1, n));
        if (before <= 0 || end < n)
            return Outcome::NoHit;
        const DataMap::Span data = map.dataBefore(end);
        if (data.end < end) {
            // A hole up to end: zeros only.
            if (pass.zeroText && end - n >= data.end) {
                takeHit(pass, end - n, false);
                return Outcome::Hit;
            }
            end = std::min(end, addClamped(data.end, n - 1));
            if (end < n)
                return Outcome::NoHit;
        }
        // The block begins n - 1 bytes before the data, in the hole before it.
        const int64_t start = std::max({int64_t(0), end - pass.blockBytes, data.start - (n - 1)});
        readBlock(pass, start, end);
        const int64_t m = SearchBlock.scan([&](const char *bytes, int64_t size) {
            return pass.matcher.findLast(bytes, size, before - start);
        });
        if (m >= 0) {
            takeHit(pass, start + m, true);
            return Outcome::Hit;
        }
        before = start;
    }
}

int64_t SearchEngine::readBlock(const Pass &pass, int64_t start, int64_t end) {
    // Kept as the file the search began with: a file changed since, during
    // the search or after it, has another identity, and Find next reads afresh.
    keptIdentity_ = pass.identity;
    keptStart_ = start;
    return SearchBlock.load(*st_.View.FileNumber, start, end);
}

void SearchEngine::takeHit(const Pass &pass, int64_t hit, bool inBlock) {
    if (inBlock) {
        st_.Search.SearchPos = keptStart_ + 1;
        st_.Search.SearchIndex = static_cast<int>(hit - keptStart_ + 1);
    } else {
        // Found in a hole without reading: no block holds it.
        forgetBlock();
        st_.Search.SearchPos = hit + 1;
        st_.Search.SearchIndex = 1;
    }
    const int64_t hitOffset = hit + 1; // 1-based
    st_.View.ReadOffset = (hitOffset - 1) / ViewState::LineBytes * ViewState::LineBytes + 1;
    st_.Hit.HitLineLabel = offsetLabel(st_.View.ReadOffset - 1, offsetDigits(pass.length));
    st_.Hit.HitLineOffset = st_.View.ReadOffset;
    st_.Hit.SavedOffset = st_.View.ReadOffset;
    st_.Search.SearchFound = true;
    int count = ViewState::PageBytes;
    renderer_.formatOnly(count);
}

void SearchEngine::forgetBlock() {
    SearchBlock.clear();
    keptStart_ = -1;
    keptIdentity_.reset();
}

std::optional<SearchEngine::Identity> SearchEngine::currentIdentity() const {
    const std::optional<FileIdentity> open = st_.View.FileNumber->identity();
    if (!open)
        return std::nullopt;
    return Identity{*open, pathIdentity(st_.View.OpenFileName)};
}

bool SearchEngine::keptBlockHolds(const Pass &pass, int64_t at) const {
    if (keptStart_ < 0 || at < keptStart_ || at >= keptStart_ + SearchBlock.size() ||
        !keptIdentity_)
        return false;
    return pass.identity == keptIdentity_;
}

void SearchEngine::restoreView() {
    st_.View.ReadOffset = st_.Hit.SavedOffset;
    if (!st_.fileOpen())
        return;
    const int64_t fileLength = st_.fileLength();
    if (st_.View.ReadOffset < 1 || st_.View.ReadOffset > fileLength) {
        st_.View.PageBuffer.clear();
        return;
    }
    const int64_t want =
        std::min<int64_t>(ViewState::PageBytes, fileLength - st_.View.ReadOffset + 1);
    st_.View.PageBuffer.resize(want);
    const int64_t got =
        st_.View.FileNumber->readAt(st_.View.ReadOffset - 1, st_.View.PageBuffer.data(), want);
    st_.View.PageBuffer.resize(got);
}

void SearchEngine::ShowHit(const std::function<void()> &closeCaller) {
    {
        const IgnoreScrollChanges quiet(st_);
        if (closeCaller)
            closeCaller();
        thumb_.placeThumbAt(st_.View.ReadOffset);
    }

    st_.Render.ShowSearchHit = true;
    int count = ViewState::PageBytes;
    renderer_.RenderLines(count);
    st_.Render.ShowSearchHit = false;
    menus_.setFindNextEnabled(true);
}

void SearchEngine::FindNext(const std::function<void()> &closeFindDialog) {
    continueSearch(Direction::Forward, closeFindDialog);
}

void SearchEngine::FindPrevious(const std::function<void()> &closeFindDialog) {
    continueSearch(Direction::Backward, closeFindDialog);
}

void SearchEngine::continueSearch(Direction direction,
                                  const std::function<void()> &closeFindDialog) {
    if (searching_)
        return;
    if (st_.Search.SearchPos == 0) {
        messages_.beep();
        return;
    }
    SearchFile(direction);
    if (cancelled_)
        return;
    if (!st_.Search.SearchFound) {
        // The report gives the one beep that precedes the box.
        st_.Search.SearchPos = 0;
        menus_.setFindNextEnabled(false);
        reportSearchUnsuccessful(messages_);
        if (closeFindDialog)
            closeFindDialog();
        return;
    }
    ShowHit();
}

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
#include "view/line_format.h"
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
    /// progress names the work in its progress text: "Searching 42%".
    explicit Run(SearchEngine &engine, QString progress = QStringLiteral("Searching"))
        : e_(engine)
        , progress_(std::move(progress))
        , startMs_(engine.nowMs_())
        , lastEventsMs_(startMs_) {
        e_.searching_ = true;
        e_.busy_.setBusyCursor(true);
        e_.busy_.setSearchLabelVisible(true);
    }
    ~Run() {
        if ((shownPercent_ >= 0 || captionChanged_) && !e_.caption_.isEmpty())
            e_.busy_.setSearchLabelText(e_.caption_);
        e_.busy_.setSearchLabelVisible(false);
        e_.busy_.setBusyCursor(false);
        // The next render draws whatever offset it gets.
        e_.st_.Render.LastRenderOffset = -1;
        e_.searching_ = false;
    }
    Run(const Run &) = delete;
    Run &operator=(const Run &) = delete;

    /// Shows text on the busy label until the run ends.
    void setLabel(const QString &text) {
        e_.busy_.setSearchLabelText(text);
        captionChanged_ = true;
    }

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
                e_.busy_.setSearchLabelText(QStringLiteral("%1 %2%").arg(progress_).arg(percent));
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
    QString progress_;
    int64_t startMs_;
    int64_t lastEventsMs_;
    int64_t total_ = 0;
    int shownPercent_ = -1;
    bool captionChanged_ = false;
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

const ByteMatcher &SearchEngine::matcher() {
    const SearchState &search = st_.Search;
    if (!matcher_ || matcherText_ != search.SearchText ||
        matcherMode_ != search.SearchCompareMode) {
        matcher_.emplace(search.SearchText, search.SearchCompareMode == CompareMode::IgnoreCase
                                                ? ByteMatcher::CaseMode::IgnoreCase
                                                : ByteMatcher::CaseMode::Exact);
        matcherText_ = search.SearchText;
        matcherMode_ = search.SearchCompareMode;
    }
    return *matcher_;
}

SearchEngine::Pass SearchEngine::makePass() {
    const int64_t n = st_.Search.SearchText.size();
    // The identity first: a change made while the length is asked or a block
    // is read makes it differ from the file's next one.
    std::optional<Identity> identity = currentIdentity();
    const int64_t fileLength = st_.fileLength();
    // Blocks overlap by n - 1 bytes, a small share of 16n; a block of at least
    // 2n bytes always moves on.
    const int64_t blockBytes =
        std::max(2 * n, std::clamp<int64_t>(16 * n, blockBytes_, MaxSearchBlockBytes));
    const bool zeroText = std::all_of(st_.Search.SearchText.cbegin(), st_.Search.SearchText.cend(),
                                      [](char c) { return c == 0; });
    return Pass{matcher(), n, fileLength, blockBytes, zeroText, identity};
}

SearchEngine::Outcome SearchEngine::searchBlocks(Direction direction, Run &run) {
    if (st_.Search.SearchText.isEmpty() || !st_.fileOpen())
        return Outcome::NoHit;
    // A continuation goes on from the previous hit (0-based).
    const std::optional<int64_t> hit =
        st_.Search.SearchPos != 0
            ? std::optional<int64_t>(st_.Search.SearchPos + st_.Search.SearchIndex - 2)
            : std::nullopt;
    if (hit && searchKeptBlock(direction, *hit))
        return Outcome::Hit;
    const Pass pass = makePass();
    if (direction == Direction::Forward)
        return searchForward(pass, run, hit);
    return searchBackward(pass, run, hit);
}

/// The kept block stands for the file while the open file's identity (its
/// inode, length and time stamps) is the one it had when the block was read:
/// a rewrite, truncation or growth since changes it. That one fstat is all a
/// hit inside the block costs; the path is looked at only when a block is
/// read, since the bytes of the open file do not depend on what the path
/// names now.
bool SearchEngine::searchKeptBlock(Direction direction, int64_t previousHit) {
    if (!keptIdentity_ || !keptBlockCovers(previousHit))
        return false;
    const std::optional<FileIdentity> open = st_.View.FileNumber->identity();
    if (!open || *open != keptIdentity_->open)
        return false;
    const ByteMatcher &m = matcher();
    const int64_t at = SearchBlock.scan([&](const char *bytes, int64_t size) {
        return direction == Direction::Forward ? m.find(bytes, size, previousHit + 1 - keptStart_)
                                               : m.findLast(bytes, size, previousHit - keptStart_);
    });
    if (at < 0)
        return false;
    takeHit(open->length, keptStart_ + at, true, true);
    return true;
}

SearchEngine::Outcome SearchEngine::searchForward(const Pass &pass, Run &run,
                                                  std::optional<int64_t> previousHit) {
    const int64_t n = pass.n;
    const int64_t length = pass.length;
    // The first start not yet looked at: past the kept block when it holds
    // the previous hit (searchKeptBlock looked inside it).
    int64_t from = previousHit ? *previousHit + 1 : 0;
    if (previousHit && keptBlockStands(pass, *previousHit))
        from = keptStart_ + SearchBlock.size() - (n - 1);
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
                    takeHit(pass.length, from, false);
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
            takeHit(pass.length, from + m, true);
            return Outcome::Hit;
        }
        from += got - (n - 1);
    }
}

SearchEngine::Outcome SearchEngine::searchBackward(const Pass &pass, Run &run,
                                                   std::optional<int64_t> previousHit) {
    const int64_t n = pass.n;
    const int64_t length = pass.length;
    // Starts before `before` are still to be looked at: before the kept block
    // when it holds the previous hit (searchKeptBlock looked inside it).
    int64_t before = previousHit ? *previousHit : length;
    if (previousHit && keptBlockStands(pass, *previousHit))
        before = keptStart_;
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
                takeHit(pass.length, end - n, false);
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
            takeHit(pass.length, start + m, true);
            return Outcome::Hit;
        }
        before = start;
    }
}

std::optional<int64_t> SearchEngine::countOccurrences() {
    if (searching_)
        return std::nullopt;
    cancelRequested_ = false;
    cancelled_ = false;
    Run run(*this, QStringLiteral("Counting"));
    run.setLabel(QStringLiteral("Counting 0%"));
    if (st_.Search.SearchText.isEmpty() || !st_.fileOpen())
        return 0;
    try {
        const Pass pass = makePass();
        const int64_t n = pass.n;
        const int64_t length = pass.length;
        run.setSpan(length);
        DataMap map(*st_.View.FileNumber, length);
        int64_t count = 0;
        int64_t from = 0; // the first start not yet counted
        for (;;) {
            if (!run.checkpoint(from)) {
                cancelled_ = true;
                return std::nullopt;
            }
            if (from > length - n)
                return count;
            const DataMap::Span data = map.dataFrom(from);
            if (data.start > from) {
                // A hole from here: a text of zeros lies at every start that
                // ends inside it, any other text at none.
                const int64_t inHole = data.start - n + 1;
                if (pass.zeroText && inHole > from)
                    count += inHole - from;
                from = std::max(from, inHole);
                if (from > length - n)
                    return count;
            }
            // As the search reads: the block ends n - 1 bytes into the next hole.
            const int64_t end =
                std::min({addClamped(from, pass.blockBytes), length, addClamped(data.end, n - 1)});
            const int64_t got = readBlock(pass, from, end);
            count += SearchBlock.scan(
                [&](const char *bytes, int64_t size) { return pass.matcher.count(bytes, size); });
            // A short read: the file shrank meanwhile; what it held is counted.
            if (got < end - from)
                return count;
            from += got - (n - 1);
        }
    } catch (const std::system_error &e) {
        reportFileIoError(messages_, e.code().value());
        forgetBlock();
        return std::nullopt;
    }
}

void SearchEngine::Count() {
    if (searching_)
        return;
    if (st_.Search.SearchPos == 0) {
        messages_.beep();
        return;
    }
    const std::optional<int64_t> count = countOccurrences();
    if (count)
        reportOccurrences(messages_, *count);
}

int64_t SearchEngine::readBlock(const Pass &pass, int64_t start, int64_t end) {
    // Kept as the file the search began with: a file changed since, during
    // the search or after it, has another identity, and Find next reads afresh.
    keptIdentity_ = pass.identity;
    keptStart_ = start;
    return SearchBlock.load(*st_.View.FileNumber, start, end);
}

void SearchEngine::takeHit(int64_t length, int64_t hit, bool inBlock, bool pageFromBlock) {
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
    st_.Hit.HitLineLabel = offsetLabel(st_.View.ReadOffset - 1, offsetDigits(length));
    st_.Hit.HitLineOffset = st_.View.ReadOffset;
    st_.Hit.SavedOffset = st_.View.ReadOffset;
    st_.Search.SearchFound = true;
    int count = ViewState::PageBytes;
    const int64_t pageStart = st_.View.ReadOffset - 1;
    const int64_t pageEnd = std::min(length, addClamped(pageStart, count));
    if (pageFromBlock && pageStart >= keptStart_ && pageEnd <= keptStart_ + SearchBlock.size()) {
        count = static_cast<int>(pageEnd - pageStart);
        st_.View.PageBuffer.resize(count);
        char *page = st_.View.PageBuffer.data();
        SearchBlock.scan([&](const char *bytes, int64_t) {
            std::copy_n(bytes + (pageStart - keptStart_), count, page);
            return int64_t{0};
        });
        renderer_.formatBuffered(count, length);
        return;
    }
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

bool SearchEngine::keptBlockStands(const Pass &pass, int64_t at) const {
    return keptBlockCovers(at) && pass.identity && pass.identity == keptIdentity_;
}

bool SearchEngine::keptBlockCovers(int64_t at) const {
    return keptStart_ >= 0 && at >= keptStart_ && at < keptStart_ + SearchBlock.size();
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

    if (hitShown_)
        hitShown_();
    st_.Render.ShowSearchHit = true;
    int count = ViewState::PageBytes;
    renderer_.RenderLines(count);
    st_.Render.ShowSearchHit = false;
    menus_.setFindNextEnabled(true);
}

void SearchEngine::continueFrom(int64_t offset0, Direction direction) {
    if (searching_ || st_.Search.SearchPos == 0 || offset0 < 0)
        return;
    st_.Search.SearchPos = offset0 + 1;
    st_.Search.SearchIndex = direction == Direction::Forward ? 0 : 1;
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

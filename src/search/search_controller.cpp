#include "search/search_controller.h"

#include "app/coarse_clock.h"
#include "app/colours.h"
#include "app/error_reports.h"
#include "app/message_service.h"
#include "app/text_trim.h"
#include "app/viewed_document.h"
#include "search/block_walk.h"
#include "search/busy_ui.h"
#include "search/form_results.h"
#include "search/form_search.h"
#include "search/hex_pattern.h"
#include "view/byte_cursor.h"
#include "view/command_registry.h"
#include "view/scroller.h"

#include <QAction>
#include <QListView>
#include <QShortcut>

#include <algorithm>
#include <system_error>

namespace {
int64_t coarseNowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(coarseMonotonicNow()).count();
}

/// done of total as a whole percent, 0 to 100; done * 100 would not fit a
/// span past 2^56 bytes.
int percentOf(int64_t done, int64_t total) {
    if (total <= 0)
        return 100;
    return static_cast<int>(std::clamp<int64_t>(
        static_cast<int64_t>(static_cast<double>(done) * 100.0 / static_cast<double>(total)), 0,
        100));
}

/// The hits of needle that start in bytes, whose first is the file's offset
/// base, before startsEnd, but for the one at except (-1: none): merged where they
/// touch, so that no byte has two inks.
std::vector<ByteInk> otherHitInks(const SearchNeedle &needle, QByteArrayView bytes, int64_t base,
                                  int64_t startsEnd, int64_t except, uint32_t colour) {
    std::vector<ByteInk> inks;
    for (int64_t at = needle.find(bytes.data(), bytes.size(), 0, base);
         at >= 0 && base + at < startsEnd;
         at = needle.find(bytes.data(), bytes.size(), at + 1, base)) {
        if (except == base + at)
            continue;
        const int64_t last =
            base + at + std::max<int64_t>(needle.matchAt(bytes.data(), bytes.size(), at, base), 1) -
            1;
        if (!inks.empty() && inks.back().bytes.last + 1 >= base + at)
            inks.back().bytes.last = std::max(inks.back().bytes.last, last);
        else
            inks.push_back({ByteRange{base + at, last}, colour});
    }
    return inks;
}
} // namespace

/// One search from start to end: the busy state, shown for its life and
/// removed on every way out, and the pace of its event processing and
/// progress text.
class SearchController::Run final : public SearchProgress {
public:
    /// progress names the work in its progress text: "Searching 42%".
    explicit Run(SearchController &search, QString progress = QStringLiteral("Searching"))
        : s_(search)
        , progress_(std::move(progress))
        , startMs_(search.nowMs_())
        , lastEventsMs_(startMs_) {
        s_.searching_ = true;
        s_.busy_.setBusyCursor(true);
        s_.busy_.setSearchLabelVisible(true);
    }
    ~Run() override {
        if ((shownPercent_ >= 0 || captionChanged_) && !s_.caption_.isEmpty())
            s_.busy_.setSearchLabelText(s_.caption_);
        s_.busy_.setSearchLabelVisible(false);
        s_.busy_.setBusyCursor(false);
        s_.searching_ = false;
    }
    Run(const Run &) = delete;
    Run &operator=(const Run &) = delete;

    /// Shows text on the busy label until the run ends.
    void setLabel(const QString &text) {
        s_.busy_.setSearchLabelText(text);
        captionChanged_ = true;
    }

    /// Between blocks, with the bytes covered so far: lets pending events be
    /// processed when their time has come. False when the search was
    /// cancelled meanwhile.
    bool checkpoint(int64_t done, int64_t total) override {
        const int64_t now = s_.nowMs_();
        if (now - lastEventsMs_ < EventIntervalMs)
            return true;
        lastEventsMs_ = now;
        if (now - startMs_ > ProgressAfterMs) {
            const int percent = percentOf(done, total);
            if (percent != shownPercent_) {
                s_.busy_.setSearchLabelText(QStringLiteral("%1 %2%").arg(progress_).arg(percent));
                shownPercent_ = percent;
            }
        }
        s_.busy_.processPendingEvents();
        return !s_.cancelRequested_;
    }

private:
    SearchController &s_;
    QString progress_;
    int64_t startMs_;
    int64_t lastEventsMs_;
    int shownPercent_ = -1;
    bool captionChanged_ = false;
};

SearchController::SearchController(Scroller &scroller, ByteCursor &cursor, MessageService &messages,
                                   BusyUi &busy, CommandRegistry &commands, QWidget *window)
    : scroller_(scroller)
    , cursor_(cursor)
    , messages_(messages)
    , busy_(busy)
    , commands_(commands)
    , window_(window)
    , nowMs_(coarseNowMs) {
    createActions(window);
}

SearchController::~SearchController() {
    // The results window shows the controller's list: it goes first.
    delete results_;
}

FormResults *SearchController::resultsWindow() const {
    return results_;
}

void SearchController::createActions(QWidget *window) {
    using When = CommandRegistry::When;
    Menu_Find_First = commands_.command(this, "Menu_Find_First", QStringLiteral("&Find..."),
                                        When::FileOpen, QKeySequence(Qt::CTRL | Qt::Key_F));
    Menu_Find_Next = commands_.command(this, "Menu_Find_Next", QStringLiteral("Find &next"),
                                       When::SearchToContinue, QKeySequence(Qt::Key_F3),
                                       CommandRegistry::KeyStops::Nothing);
    Menu_Find_Previous = commands_.command(
        this, "Menu_Find_Previous", QStringLiteral("Find &previous"), When::SearchToContinue,
        QKeySequence(Qt::SHIFT | Qt::Key_F3), CommandRegistry::KeyStops::Nothing);
    Menu_Count =
        commands_.command(this, "Menu_Count", QStringLiteral("C&ount..."), When::SearchToContinue);
    Menu_Find_All =
        commands_.command(this, "Menu_Find_All", QStringLiteral("Find &all"),
                          When::SearchToContinue, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
    connect(Menu_Find_First, &QAction::triggered, this, [this] {
        FormSearch dialog(*this, window_);
        dialog.exec();
    });
    // The find dialog is modal, so none is open when Find next runs.
    connect(Menu_Find_Next, &QAction::triggered, this, &SearchController::FindNext);
    connect(Menu_Find_Previous, &QAction::triggered, this, &SearchController::FindPrevious);
    connect(Menu_Count, &QAction::triggered, this, &SearchController::Count);
    connect(Menu_Find_All, &QAction::triggered, this, &SearchController::FindAll);
    // The other hits follow the page on view, line steps too.
    connect(&scroller_, &Scroller::pageShown, this, [this] { updateOtherHits(); });
    if (window) {
        // F4 also runs Find next, but only while it is available.
        auto *f4 = new QShortcut(QKeySequence(Qt::Key_F4), window);
        connect(f4, &QShortcut::activated, this, [this] {
            if (Menu_Find_Next->isEnabled())
                FindNext();
        });
    }
}

void SearchController::fileOpened(ViewedDocument &document) {
    searchPosBefore_ = state_.SearchPos;
    document_ = &document;
    // A search of the previous file has nothing to continue here.
    state_.SearchPos.reset();
    setFound(false);
    search_.forget();
    setFindNextEnabled(false);
    busy_.setSearchLabelVisible(false);
    forgetHitMarks();
    // The list's hits were the other file's.
    list_.reset(nullptr, nullptr, encoding_);
    if (results_)
        results_->hide();
}

void SearchController::fileReloaded() {
    state_.SearchPos = searchPosBefore_;
    setFindNextEnabled(state_.SearchPos.has_value());
}

void SearchController::fileClosed() {
    document_ = nullptr;
    state_.SearchPos.reset();
    setFound(false);
    search_.forget();
    setFindNextEnabled(false);
    forgetHitMarks();
    list_.reset(nullptr, nullptr, encoding_);
    if (results_)
        results_->hide();
}

void SearchController::setCharacters(CharEncoding encoding) {
    encoding_ = encoding;
    list_.setCharacters(encoding);
}

void SearchController::setClock(std::function<int64_t()> nowMs) {
    nowMs_ = std::move(nowMs);
}

void SearchController::setSearchCaption(const QString &caption) {
    caption_ = caption;
    busy_.setSearchLabelText(caption);
}

void SearchController::setFound(bool found) {
    state_.SearchFound = found;
    scroller_.renderer().setHitLine(found ? std::optional<int64_t>(HitLineOffset) : std::nullopt);
}

void SearchController::setFindNextEnabled(bool enabled) {
    commands_.setSearchToContinue(enabled);
}

std::optional<SearchHit> SearchController::shownHit() const {
    if (!state_.SearchFound)
        return std::nullopt;
    return SearchHit{state_.HitOffset, state_.HitLength};
}

void SearchController::cancelSearch() {
    if (searching_)
        cancelRequested_ = true;
}

void SearchController::startNewSearch() {
    // The state of a fresh dialog: a new search from the file's first byte.
    state_.SearchPos.reset();
    setFound(false);
    setFindNextEnabled(false);
    forgetHitMarks();
}

SearchController::Outcome SearchController::begin(const QString &typed, Mode mode,
                                                  CompareMode compare,
                                                  const std::function<void()> &closeDialog) {
    if (searching_)
        return Outcome::KeepOpen;
    // What a cancelled search gives back: the search before this one.
    const SearchState previous = state_;
    state_.SearchPos.reset();
    setFindNextEnabled(false);
    state_.SearchCompareMode = compare;

    const QString text = withoutTrailingBlanks(typed);
    if (text.isEmpty()) {
        messages_.beep();
        return Outcome::KeepOpen;
    }
    setSearchCaption(QStringLiteral("Searching for: \"") + text + QLatin1Char('"'));

    if (mode == Mode::Hex) {
        // Hex as it is pasted (our own Copy writes "7F 45 4C 46"), with free digits.
        const std::optional<BytePattern> pattern = parseHexPattern(text);
        if (!pattern) {
            reportHexValueInvalid(messages_);
            return Outcome::KeepOpen;
        }
        state_.SearchText =
            pattern->exact() ? SearchPattern::ofBytes(pattern->bytes, ByteMatcher::CaseMode::Exact)
                             : SearchPattern::ofMasked(pattern->bytes, pattern->masks);
    } else {
        state_.SearchText = characterPattern(text, compare);
        if (!state_.SearchText) {
            // A character the view's encoding lacks: the file cannot hold the text so.
            forgetHitMarks();
            reportSearchUnsuccessful(messages_);
            return Outcome::NotFound;
        }
    }

    SearchFile(SearchDirection::Forward, previous);
    if (cancelled_) {
        setFindNextEnabled(previous.SearchPos.has_value());
        return Outcome::Cancelled;
    }
    // The ticks of the search before are not this text's.
    emit hitStretchesFound(0, {});
    if (!state_.SearchFound) {
        markOtherHits(false);
        reportSearchUnsuccessful(messages_);
        return Outcome::NotFound;
    }
    ShowHit(closeDialog);
    return Outcome::Found;
}

std::shared_ptr<const SearchPattern> SearchController::characterPattern(const QString &text,
                                                                        CompareMode compare) const {
    const bool fold = compare == CompareMode::IgnoreCase;
    // Standard looks for the text's UTF-8 bytes, the encoding of text files
    // here, with A-Z and a-z folded.
    if (encoding_ == CharEncoding::Standard)
        return SearchPattern::ofBytes(text.toUtf8(), fold ? ByteMatcher::CaseMode::IgnoreCase
                                                          : ByteMatcher::CaseMode::Exact);
    // A UTF-16 text lies in whole code units, at even offsets.
    const int step =
        encoding_ == CharEncoding::Utf16Le || encoding_ == CharEncoding::Utf16Be ? 2 : 1;
    if (fold) {
        const std::optional<QList<CaseVariants>> forms = caseVariants(encoding_, text);
        return forms ? SearchPattern::ofForms(*forms, step) : nullptr;
    }
    const std::optional<QByteArray> bytes = encode(encoding_, text);
    return bytes ? SearchPattern::ofBytes(*bytes, ByteMatcher::CaseMode::Exact, step) : nullptr;
}

void SearchController::SearchFile(SearchDirection direction, const SearchState &before) {
    if (searching_)
        return;
    cancelRequested_ = false;
    cancelled_ = false;
    Run run(*this);
    setFound(false);
    hitPage_.reset();
    if (!state_.SearchText || !document_)
        return;
    try {
        const FileSearch::Found found =
            search_.find(*document_, state_.SearchText->needle(), state_.SearchPos, direction, run);
        switch (found.outcome) {
        case FileSearch::Found::Outcome::Hit:
            takeHit(found);
            return;
        case FileSearch::Found::Outcome::NoHit:
            return;
        case FileSearch::Found::Outcome::Cancelled:
            state_ = before;
            setFound(state_.SearchFound);
            cancelled_ = true;
            return;
        }
    } catch (const std::system_error &e) {
        reportFileIoError(messages_, e.code().value());
        state_.SearchPos.reset();
        setFound(false);
    }
}

void SearchController::takeHit(const FileSearch::Found &found) {
    const SearchHit hit = *found.hit;
    const int64_t line = scroller_.viewport().lineBytes();
    state_.SearchPos = hit.offset;
    state_.HitOffset = hit.offset;
    state_.HitLength = hit.length;
    HitLineOffset = hit.offset / line * line;
    setFound(true);
    // A hit that the kept block held, found without reading, has its page
    // there too, when the block holds all of it.
    if (!found.inKeptBlock)
        return;
    const int64_t size =
        std::clamp<int64_t>(found.fileLength - HitLineOffset, 0, scroller_.viewport().pageBytes());
    QByteArray page(static_cast<qsizetype>(size), Qt::Uninitialized);
    if (search_.copyKept(HitLineOffset, page.data(), page.size()))
        hitPage_ = std::move(page);
}

void SearchController::ShowHit(const std::function<void()> &closeCaller) {
    Renderer &renderer = scroller_.renderer();
    {
        const Renderer::HeldRepaints held(renderer);
        if (closeCaller)
            closeCaller();
        scroller_.placeThumbAt(HitLineOffset);
    }
    cursor_.selectHit(state_.HitOffset, state_.HitLength, HitLineOffset);
    // The other hits of the page to come, drawn with it where the kept block
    // holds them, or after it from its rows.
    otherHits_ = true;
    {
        const Renderer::HeldRepaints held(renderer);
        updateOtherHits(HitBytes::KeptBlock);
    }
    if (hitPage_) {
        renderer.showPage(HitLineOffset, *hitPage_);
    } else {
        scroller_.viewport().setReadOffset(HitLineOffset);
        renderer.forgetLastRender();
        int count = static_cast<int>(scroller_.viewport().pageBytes());
        renderer.ReadAndShow(count);
    }
    updateOtherHits();
    setFindNextEnabled(true);
}

void SearchController::continueFrom(int64_t offset0, SearchDirection direction) {
    if (searching_ || !state_.SearchPos || offset0 < 0)
        return;
    state_.SearchPos = direction == SearchDirection::Forward ? offset0 - 1 : offset0;
}

void SearchController::continueFromCursor(SearchDirection direction) {
    if (document_ && cursor_.movedSinceHit())
        continueFrom(cursor_.state().CursorOffset, direction);
}

void SearchController::FindNext() {
    continueFromCursor(SearchDirection::Forward);
    continueSearch(SearchDirection::Forward);
}

void SearchController::FindPrevious() {
    continueFromCursor(SearchDirection::Backward);
    continueSearch(SearchDirection::Backward);
}

void SearchController::continueSearch(SearchDirection direction) {
    if (searching_)
        return;
    if (!state_.SearchPos) {
        messages_.beep();
        return;
    }
    const SearchState before = state_;
    SearchFile(direction, before);
    if (cancelled_)
        return;
    if (!state_.SearchFound) {
        // The report gives the one beep that precedes the box.
        state_.SearchPos.reset();
        setFindNextEnabled(false);
        reportSearchUnsuccessful(messages_);
        return;
    }
    ShowHit();
}

std::optional<int64_t> SearchController::countOccurrences() {
    if (searching_)
        return std::nullopt;
    cancelRequested_ = false;
    cancelled_ = false;
    Run run(*this, QStringLiteral("Counting"));
    run.setLabel(QStringLiteral("Counting 0%"));
    if (!state_.SearchText || !document_)
        return 0;
    try {
        HitStretches stretches{stretchBytes_, {}};
        const std::optional<int64_t> count =
            search_.count(*document_, state_.SearchText->needle(), run, &stretches);
        if (!count)
            cancelled_ = true;
        else if (stretchBytes_ > 0)
            emit hitStretchesFound(stretches.stretchBytes, stretches.hit);
        return count;
    } catch (const std::system_error &e) {
        reportFileIoError(messages_, e.code().value());
        return std::nullopt;
    }
}

void SearchController::Count() {
    if (searching_)
        return;
    if (!state_.SearchPos) {
        messages_.beep();
        return;
    }
    const std::optional<int64_t> count = countOccurrences();
    if (count)
        reportOccurrences(messages_, *count);
}

void SearchController::forgetHitMarks() {
    markOtherHits(false);
    emit hitStretchesFound(0, {});
}

void SearchController::markOtherHits(bool on) {
    otherHits_ = on;
    if (on)
        updateOtherHits();
    else
        scroller_.renderer().setInks(Renderer::InkLayer::OtherHits, {});
}

void SearchController::updateOtherHits(HitBytes from) {
    if (!otherHits_ || !document_ || !state_.SearchText)
        return;
    const SearchNeedle needle = state_.SearchText->needle();
    const int64_t n = needle.maxLength();
    if (n > MaxMarkedLength) {
        scroller_.renderer().setInks(Renderer::InkLayer::OtherHits, {});
        return;
    }
    // The page on view is about to show HitLineOffset's page, or shows its own.
    const Viewport &view = scroller_.viewport();
    const int64_t top =
        from == HitBytes::KeptBlock ? HitLineOffset : std::max<int64_t>(view.top(), 0);
    const int64_t pageEnd = addClamped(top, view.pageBytes());
    // The page's bytes and a text's length less one around them: the hits
    // that start on the page, and those that end on it. Where the search's
    // kept block holds them; else the page's own, which the rows on the
    // picture hold: the hits across its edges are not seen then.
    const int64_t first = std::max<int64_t>(0, top - (n - 1));
    const int64_t end = std::min(addClamped(pageEnd, n - 1), document_->knownLength());
    Renderer::ShownBytes bytes{
        first,
        QByteArray(static_cast<qsizetype>(std::max<int64_t>(end - first, 0)), Qt::Uninitialized)};
    try {
        if (!search_.copyKept(first, bytes.bytes.data(), bytes.bytes.size())) {
            // The page to come is drawn without; its rows tell them after.
            if (from == HitBytes::KeptBlock) {
                scroller_.renderer().setInks(Renderer::InkLayer::OtherHits, {});
                return;
            }
            bytes = scroller_.renderer().shownRun();
            if (bytes.offset0 != top)
                return;
        }
    } catch (const std::system_error &) {
        // The kept block lost its pages: the next search tells.
        return;
    }
    // The hit on view is selected: it needs no ink.
    const int64_t shown = state_.SearchFound ? state_.HitOffset : -1;
    scroller_.renderer().setInks(
        Renderer::InkLayer::OtherHits,
        otherHitInks(needle, bytes.bytes, bytes.offset0, pageEnd, shown, Colour::LightRed));
}

void SearchController::showResults() {
    if (!results_) {
        results_ = new FormResults(list_, window_);
        connect(results_, &FormResults::cancelRequested, this, &SearchController::cancelSearch);
        connect(results_, &FormResults::hitChosen, this, &SearchController::showListedHit);
    }
    list_.reset(document_, state_.SearchText, encoding_);
    results_->setFilling(true);
    setResultsTitle(0, 0);
    results_->show();
    results_->raise();
    results_->activateWindow();
    results_->list()->setFocus(Qt::OtherFocusReason);
}

void SearchController::setResultsTitle(std::optional<int> percent, int64_t total) {
    if (results_)
        results_->setWindowTitle(resultsTitle(list_.rowCount(), total, percent));
}

void SearchController::FindAll() {
    if (searching_)
        return;
    if (!state_.SearchPos) {
        messages_.beep();
        return;
    }
    if (!document_ || !state_.SearchText)
        return;
    cancelRequested_ = false;
    cancelled_ = false;
    showResults();

    /// The list's share of the search: its rows as they come, its title as
    /// the search goes on, and the busy state's pace.
    class Listing final : public SearchProgress, public HitSink {
    public:
        Listing(SearchController &search, Run &run)
            : s_(search)
            , run_(run) {}
        bool checkpoint(int64_t done, int64_t total) override {
            percent_ = percentOf(done, total);
            s_.setResultsTitle(percent_, hits_);
            return run_.checkpoint(done, total);
        }
        void hitsFound(std::span<const int64_t> offsets, int64_t hitsSoFar) override {
            s_.list_.append(offsets);
            hits_ = hitsSoFar;
        }
        int64_t hits() const { return hits_; }

    private:
        SearchController &s_;
        Run &run_;
        int percent_ = 0;
        int64_t hits_ = 0;
    };

    std::optional<int64_t> total;
    int64_t listed = 0;
    HitStretches stretches{stretchBytes_, {}};
    {
        Run run(*this);
        Listing listing(*this, run);
        try {
            total = search_.findAll(*document_, state_.SearchText->needle(), MaxListedHits, listing,
                                    listing, &stretches);
            cancelled_ = !total;
        } catch (const std::system_error &e) {
            reportFileIoError(messages_, e.code().value());
        }
        listed = listing.hits();
    }
    if (!results_)
        return;
    results_->setFilling(false);
    // Stopped: what was found stays, and the title tells as much.
    setResultsTitle(std::nullopt, total.value_or(std::min<int64_t>(listed, list_.rowCount())));
    if (!total)
        return;
    if (stretchBytes_ > 0)
        emit hitStretchesFound(stretches.stretchBytes, stretches.hit);
    markOtherHits(true);
}

void SearchController::showListedHit(int64_t offset0) {
    const std::shared_ptr<const SearchPattern> &pattern = list_.pattern();
    if (searching_ || !document_ || !pattern || list_.document() != document_)
        return;
    int64_t length = 0;
    try {
        QByteArray bytes(static_cast<qsizetype>(pattern->maxLength()), Qt::Uninitialized);
        bytes.resize(
            static_cast<qsizetype>(document_->readAt(offset0, bytes.data(), bytes.size())));
        length = pattern->hitAt(bytes, 0, offset0);
    } catch (const std::system_error &e) {
        reportFileIoError(messages_, e.code().value());
        return;
    }
    if (length == 0) {
        // The file holds other bytes there now.
        reportSearchUnsuccessful(messages_);
        return;
    }
    // The list's search is the one that goes on from its hit.
    state_.SearchText = pattern;
    hitPage_.reset();
    takeHit(
        FileSearch::Found{FileSearch::Found::Outcome::Hit, SearchHit{offset0, length}, false, 0});
    ShowHit();
}

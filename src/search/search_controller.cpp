#include "search/search_controller.h"

#include "app/coarse_clock.h"
#include "app/error_reports.h"
#include "app/message_service.h"
#include "app/text_trim.h"
#include "app/viewed_document.h"
#include "search/busy_ui.h"
#include "search/form_search.h"
#include "search/hex_pattern.h"
#include "view/byte_cursor.h"
#include "view/command_registry.h"
#include "view/scroller.h"

#include <QAction>
#include <QShortcut>

#include <algorithm>
#include <system_error>

namespace {
int64_t coarseNowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(coarseMonotonicNow()).count();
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
            // done * 100 would not fit a span past 2^56 bytes.
            const int percent = total > 0
                                    ? static_cast<int>(std::clamp<int64_t>(
                                          static_cast<int64_t>(static_cast<double>(done) * 100.0 /
                                                               static_cast<double>(total)),
                                          0, 100))
                                    : 100;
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

SearchController::~SearchController() = default;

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
    connect(Menu_Find_First, &QAction::triggered, this, [this] {
        FormSearch dialog(*this, window_);
        dialog.exec();
    });
    // The find dialog is modal, so none is open when Find next runs.
    connect(Menu_Find_Next, &QAction::triggered, this, &SearchController::FindNext);
    connect(Menu_Find_Previous, &QAction::triggered, this, &SearchController::FindPrevious);
    connect(Menu_Count, &QAction::triggered, this, &SearchController::Count);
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
    document_ = &document;
    // A search of the previous file has nothing to continue here.
    state_.SearchPos.reset();
    setFound(false);
    search_.forget();
    setFindNextEnabled(false);
    busy_.setSearchLabelVisible(false);
}

void SearchController::fileClosed() {
    document_ = nullptr;
    state_.SearchPos.reset();
    setFound(false);
    search_.forget();
    setFindNextEnabled(false);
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
    return SearchHit{state_.HitOffset, state_.SearchText.size()};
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
    // The search looks for the text's UTF-8 bytes, the encoding of text files here.
    state_.SearchText = text.toUtf8();
    setSearchCaption(QStringLiteral("Searching for: \"") + text + QLatin1Char('"'));

    state_.SearchMask.clear();
    if (mode == Mode::Hex) {
        // Hex as it is pasted (our own Copy writes "7F 45 4C 46"), with free digits.
        std::optional<BytePattern> pattern = parseHexPattern(text);
        if (!pattern) {
            reportHexValueInvalid(messages_);
            return Outcome::KeepOpen;
        }
        state_.SearchText = std::move(pattern->bytes);
        if (!pattern->exact())
            state_.SearchMask = std::move(pattern->masks);
    }

    SearchFile(SearchDirection::Forward, previous);
    if (cancelled_) {
        setFindNextEnabled(previous.SearchPos.has_value());
        return Outcome::Cancelled;
    }
    if (!state_.SearchFound) {
        reportSearchUnsuccessful(messages_);
        return Outcome::NotFound;
    }
    ShowHit(closeDialog);
    return Outcome::Found;
}

const ByteMatcher &SearchController::matcher() {
    if (!matcher_ || matcherText_ != state_.SearchText || matcherMask_ != state_.SearchMask ||
        matcherMode_ != state_.SearchCompareMode) {
        if (!state_.SearchMask.isEmpty())
            matcher_.emplace(state_.SearchText, state_.SearchMask);
        else
            matcher_.emplace(state_.SearchText, state_.SearchCompareMode == CompareMode::IgnoreCase
                                                    ? ByteMatcher::CaseMode::IgnoreCase
                                                    : ByteMatcher::CaseMode::Exact);
        matcherText_ = state_.SearchText;
        matcherMask_ = state_.SearchMask;
        matcherMode_ = state_.SearchCompareMode;
    }
    return *matcher_;
}

void SearchController::SearchFile(SearchDirection direction, const SearchState &before) {
    if (searching_)
        return;
    cancelRequested_ = false;
    cancelled_ = false;
    Run run(*this);
    setFound(false);
    hitPage_.reset();
    if (state_.SearchText.isEmpty() || !document_)
        return;
    try {
        const FileSearch::Found found =
            search_.find(*document_, matcher(), state_.SearchPos, direction, run);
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
    cursor_.selectHit(*state_.SearchPos, state_.SearchText.size(), HitLineOffset);
    if (hitPage_) {
        renderer.showPage(HitLineOffset, *hitPage_);
    } else {
        scroller_.viewport().setReadOffset(HitLineOffset);
        renderer.forgetLastRender();
        int count = static_cast<int>(scroller_.viewport().pageBytes());
        renderer.ReadAndShow(count);
    }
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
    if (state_.SearchText.isEmpty() || !document_)
        return 0;
    try {
        const std::optional<int64_t> count = search_.count(*document_, matcher(), run);
        if (!count)
            cancelled_ = true;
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

#pragma once

#include "search/compare_mode.h"
#include "search/file_search.h"
#include "search/hit_list_model.h"
#include "search/search_pattern.h"
#include "view/char_codec.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class BusyUi;
class ByteCursor;
class CommandRegistry;
class FormResults;
class MessageService;
class QAction;
class QWidget;
class Scroller;
class ViewedDocument;

/// The search's commands and everything that follows from them: Search >
/// Find... (the find dialog), Find next (F3, F4), Find previous (Shift+F3),
/// Count... and Find all (Ctrl+Shift+F, its results window); a hit's page
/// shown from its line, drawn in red, its bytes selected and the thumb at its
/// place; the other hits on the page on view in a light red; the busy state
/// while a search runs; the messages; and whether Find next and its
/// neighbours are enabled.
///
/// The search itself is FileSearch's; this holds what is looked for
/// (SearchText, SearchCompareMode) and where the last hit is (SearchPos).
/// A search processes pending events every EventIntervalMs, shows how far it
/// has come on the busy label once it has run for ProgressAfterMs, and stops
/// when cancelSearch() is called meanwhile.
class SearchController final : public QObject {
    Q_OBJECT
public:
    static constexpr int64_t EventIntervalMs = 50;
    static constexpr int64_t ProgressAfterMs = 500;
    /// Find all lists this many hits at most (8 bytes each) and counts on.
    static constexpr int64_t MaxListedHits = 1'000'000;
    /// The other hits on the page are marked for texts up to this long.
    static constexpr int64_t MaxMarkedLength = 4096;

    /// The find dialog's text modes.
    enum class Mode { Character, Hex };
    /// How the find dialog's Begin ended.
    enum class Outcome {
        KeepOpen,  ///< blanks only (a beep) or invalid hex (a box): the text is to be corrected
        NotFound,  ///< "Search Unsuccessful" was shown
        Found,     ///< the hit is shown; closeDialog ran first
        Cancelled, ///< the search was stopped while it ran: the previous search goes on as before
    };

    /// window parents the find dialog and holds the F4 key.
    SearchController(Scroller &scroller, ByteCursor &cursor, MessageService &messages, BusyUi &busy,
                     CommandRegistry &commands, QWidget *window = nullptr);
    ~SearchController() override;

    QAction *findAction() const { return Menu_Find_First; }
    QAction *findNextAction() const { return Menu_Find_Next; }
    QAction *findPreviousAction() const { return Menu_Find_Previous; }
    QAction *countAction() const { return Menu_Count; }
    QAction *findAllAction() const { return Menu_Find_All; }

    /// A file was opened or closed: no search goes on from the file before.
    void fileOpened(ViewedDocument &document);
    void fileClosed();
    /// The file opened was the one before, opened again from its path (File >
    /// Reload): Find next, Find previous and Count go on with the search as it
    /// was before the open, from the same place.
    void fileReloaded();

    /// The monotonic clock, in milliseconds, that paces event processing and
    /// the progress text; the system's coarse clock by default.
    void setClock(std::function<int64_t()> nowMs);
    /// The block for short texts (FileSearch::setBlockBytes).
    void setBlockBytes(int bytes) { search_.setBlockBytes(bytes); }
    /// How the searches use the cores (FileSearch::setThreads).
    void setThreads(const FileSearch::Threads &threads) { search_.setThreads(threads); }
    /// The encoding of View > Characters: Character mode looks for the typed
    /// text encoded so (a UTF-16 text at even offsets only), and Ignore Case
    /// folds that encoding's letters (caseVariants). Standard: the text's
    /// UTF-8 bytes with A-Z and a-z folded, as ever. Taken by the next Begin;
    /// Find all's rows show their characters so at once.
    void setCharacters(CharEncoding encoding);
    /// Count and Find all fill the stretches of this many bytes that hold a
    /// hit (hitStretchesFound); 0, the default: none.
    void setHitStretchBytes(int64_t bytes) { stretchBytes_ = bytes; }

    /// A new find dialog: no search goes on, nothing is found, Find next is
    /// disabled.
    void startNewSearch();
    /// The find dialog's Cancel while no search runs: the same.
    void abandonSearch() { startNewSearch(); }
    /// The find dialog's Begin: a new search from the file's first byte for
    /// the typed text. Trailing blanks of typed are ignored; the text searched
    /// for is the UTF-8 bytes of the rest, or in hex mode the bytes its digits
    /// stand for, read as parseHexPattern reads them (blanks between pairs,
    /// 0x, free digits). On a hit, closeDialog runs while repaints are held, before
    /// the thumb moves.
    Outcome begin(const QString &typed, Mode mode, CompareMode compare,
                  const std::function<void()> &closeDialog = {});

    /// Find next: continues the last search from its hit, or from the cursor
    /// when that was moved since. Beeps only when there is no search to
    /// continue; on no hit it ends the search, disables Find next and says
    /// "Search Unsuccessful". A cancelled search changes nothing and says nothing.
    void FindNext();
    /// Find previous: the same, backwards from the current hit.
    void FindPrevious();
    /// Moves where Find next and Find previous continue: Forward, the next
    /// Find next looks at occurrences from the 0-based offset0 on; Backward,
    /// the next Find previous at those that start before it. Nothing when
    /// there is no search to continue or offset0 is below 0.
    void continueFrom(int64_t offset0, SearchDirection direction);
    /// Count: every occurrence of the current search over the whole file,
    /// overlapping ones included, said as "1,234 occurrences" or "No
    /// occurrence". The view and the search position stay; a cancelled
    /// count says nothing. Beeps only when there is no search (as Find next).
    void Count();
    /// The count itself, with the busy state and "Counting N%" as a search
    /// shows it: none when cancelled or when a read failed ("File I/O Error",
    /// told). Holes are skipped as the search skips them.
    std::optional<int64_t> countOccurrences();
    /// Find all: every occurrence of the current search in the results
    /// window, the first MaxListedHits listed as they are found, the title
    /// telling how many and how far. Escape or the window's Cancel stops it:
    /// the rows found stay. Beeps only when there is no search (as Find next).
    void FindAll();
    /// A row of the list chosen: its hit is shown as Find next shows one, and
    /// the list's search is the one Find next goes on with; "Search
    /// Unsuccessful" when its bytes no longer match.
    void showListedHit(int64_t offset0);
    /// The results window, once Find all made it; and its rows.
    FormResults *resultsWindow() const;
    HitListModel &resultsList() { return list_; }

    /// Stops the running search at its next look at pending events; nothing
    /// when no search runs.
    void cancelSearch();
    /// A search runs (its events are being processed): refuse other commands.
    bool searching() const { return searching_; }
    /// The last search was cancelled.
    bool searchCancelled() const { return cancelled_; }
    /// The hit the last search found and the display shows; none when the
    /// last search found nothing.
    std::optional<SearchHit> shownHit() const;
    /// Bytes of the search's kept block (for tests of the memory bound).
    int64_t keptBlockSize() const { return search_.keptBlockSize(); }

signals:
    /// Count or Find all ran to the end with stretches asked for
    /// (setHitStretchBytes): which stretches of the file hold a hit. An
    /// empty hit: the search was forgotten (a new Find, another file, none).
    void hitStretchesFound(qint64 stretchBytes, const std::vector<bool> &hit);

private:
    class Run;
    /// What is looked for and where the last hit is: a value, saved and given
    /// back whole when a search is cancelled.
    struct SearchState {
        /// What is looked for, as the find dialog's text and mode made it;
        /// none before the first Begin.
        std::shared_ptr<const SearchPattern> SearchText;
        CompareMode SearchCompareMode = CompareMode::Exact;
        /// The 0-based offset Find next and Find previous go on from: the last
        /// hit, or the byte before a place to go on from; none when there is no
        /// search to continue.
        std::optional<int64_t> SearchPos;
        /// The 0-based offset of the hit last taken, which SearchPos leaves
        /// when Find next goes on from elsewhere (continueFrom), and its length.
        int64_t HitOffset = 0;
        int64_t HitLength = 0;
        /// The last search found its text: the hit line is shown in red.
        bool SearchFound = false;
    };

    void createActions(QWidget *window);
    /// Find next and Find previous after the cursor was moved go on from it.
    void continueFromCursor(SearchDirection direction);
    /// The search from SearchPos; before: the state a cancel gives back.
    void SearchFile(SearchDirection direction, const SearchState &before);
    void continueSearch(SearchDirection direction);
    /// Brings the hit of the last successful SearchFile onto the display.
    /// closeCaller, if given, runs while repaints are held.
    void ShowHit(const std::function<void()> &closeCaller = {});
    void takeHit(const FileSearch::Found &found);
    /// SearchFound, and the hit line the display draws red with it.
    void setFound(bool found);
    void setFindNextEnabled(bool enabled);
    /// The busy label's caption for the searches to come; shown at once. A
    /// search that showed its progress on the label gives the caption back.
    void setSearchCaption(const QString &caption);
    /// The pattern of the typed text in Character mode: its bytes in the
    /// view's encoding, its case forms when ignoring case; none when a
    /// character of it has no form there.
    std::shared_ptr<const SearchPattern> characterPattern(const QString &text,
                                                          CompareMode compare) const;
    /// The hits shown as other hits: those of the current search, from now on.
    void markOtherHits(bool on);
    /// The search is forgotten: no other hits on the page, no ticks on the map.
    void forgetHitMarks();
    /// Where the other hits are looked for: the search's kept block alone (a
    /// page about to be drawn), or else the rows on the picture. Never read.
    enum class HitBytes { KeptBlock, KeptBlockOrPicture };
    /// The other hits on the page on view, in their light red.
    void updateOtherHits(HitBytes from = HitBytes::KeptBlockOrPicture);
    void showResults();
    void setResultsTitle(std::optional<int> percent, int64_t total);

    Scroller &scroller_;
    ByteCursor &cursor_;
    MessageService &messages_;
    BusyUi &busy_;
    CommandRegistry &commands_;
    QWidget *window_;
    ViewedDocument *document_ = nullptr;
    FileSearch search_;
    SearchState state_;
    /// Where the search of the file before stood, for a reload of it.
    std::optional<int64_t> searchPosBefore_;
    /// The 0-based offset of the line of the hit last taken.
    int64_t HitLineOffset = 0;
    /// The page from the hit line when the kept block held it; else it is read.
    std::optional<QByteArray> hitPage_;
    std::function<int64_t()> nowMs_;
    QString caption_;
    CharEncoding encoding_ = CharEncoding::Standard;
    int64_t stretchBytes_ = 0;
    /// The other hits on the page are drawn: after a hit was shown or listed.
    bool otherHits_ = false;
    HitListModel list_;
    /// Made at the first Find all.
    QPointer<FormResults> results_;
    bool searching_ = false;
    bool cancelRequested_ = false;
    bool cancelled_ = false;

    QAction *Menu_Find_First = nullptr;
    QAction *Menu_Find_Next = nullptr;
    QAction *Menu_Find_Previous = nullptr;
    QAction *Menu_Count = nullptr;
    QAction *Menu_Find_All = nullptr;
};

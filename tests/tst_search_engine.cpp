#include "support/ui/search_fixture.h"

#include "app/message_service.h"
#include "search/byte_matcher.h"
#include "support/message_checks.h"
#include "support/print_sparse.h"
#include "view/display_surface.h"

#include <QTest>

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
/// How the file changes between two searches.
enum class Change { None, Rewrite, Move, Truncate };
/// The search command given.
enum class Command { New, Next, Previous };
} // namespace
// The macro specialises a Qt template, so it must stand at global scope, outside the unnamed
// namespace, and before the first addColumn or QFETCH that uses the type.
Q_DECLARE_METATYPE(Change)
Q_DECLARE_METATYPE(Command)

namespace {
using Mode = SearchController::Mode;
using Outcome = SearchController::Outcome;
using Read = std::pair<int64_t, int64_t>; ///< a read's 0-based position and length

/// count bytes of filler (no 'x', 'X' or 'y') with text put at each 0-based offset.
QByteArray fileWith(int64_t count, const QByteArray &text, std::initializer_list<int64_t> at) {
    QByteArray bytes(count, '.');
    for (const int64_t offset : at)
        bytes.replace(offset, text.size(), text);
    return bytes;
}

/// Writes bytes over the file at path from the 0-based offset at, in place.
void overwrite(const QByteArray &path, int64_t at, const QByteArray &bytes) {
    QFile out(QFile::decodeName(path));
    QVERIFY(out.open(QIODevice::ReadWrite));
    QVERIFY(out.seek(at));
    QCOMPARE(out.write(bytes), bytes.size());
}

/// An old time stamp for the file at path, so that a rewrite within the
/// clock's tick still shows in its identity.
void ageFile(const QByteArray &path) {
    const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    QVERIFY(::utimensat(AT_FDCWD, path.constData(), old, 0) == 0);
}

void verifyUnsuccessful(const RecordingMessages &messages) {
    QVERIFY_ONE_BOX(messages, QStringLiteral("Search Unsuccessful"), StyleExclamation,
                    QStringLiteral("Warning!"));
}
} // namespace

class TestSearchEngine : public QObject {
    Q_OBJECT

private slots:
    void hitMovesViewToHitLine_data();
    void hitMovesViewToHitLine();
    void occurrenceAcrossBlockBoundaryIsFound();
    void findNextContinuesAfterPreviousHit();
    void continueFromAnOffset_data();
    void continueFromAnOffset();
    void findNextInsideKeptBlockReadsNoBlock();
    void findNextReadsFollowingBlocks();
    void shortFileIsOneBlock();
    void ignoreCase_data();
    void ignoreCase();
    void noHitLeavesTheView();
    void busyStateShownBeforeFirstRead();
    void showHitMovesThumbQuietlyAndDrawsHitLineRed();
    void thumbStopsAtScrollMaximum();
    void hitLineIsKnownByFullOffset();
    void findNextAfterLastHit();
    void findNextWithoutSearchOnlyBeeps();
    void readErrorDuringNewSearch();
    void readErrorDuringFindNext();
    void keptBlockIsOneBlock();
    void findNextSeesTheFileAsItIsNow_data();
    void findNextSeesTheFileAsItIsNow();
    void findNextSeesAChangeMadeAsTheHitWasShown();
    void lengthFailureEndsTheSearch();
    void longTextGetsLongerBlocks_data();
    void longTextGetsLongerBlocks();
    void findPreviousFindsNothingBefore_data();
    void findPreviousFindsNothingBefore();
    void findPreviousAndFindNextTakeTurns();
    void cancelLeavesTheSearchAsBefore_data();
    void cancelLeavesTheSearchAsBefore();
    void progressShownAfterHalfASecond_data();
    void progressShownAfterHalfASecond();
    void holesAreSkipped();
    void countLeavesViewAndSearch();
    void countCancelledAtACheckpoint_data();
    void countCancelledAtACheckpoint();
    void countOfAFileChangedMeanwhile_data();
    void countOfAFileChangedMeanwhile();
    void walksNear2To63_data();
    void walksNear2To63();
    void hitsNear2To63AreShown_data();
    void hitsNear2To63AreShown();
};

void TestSearchEngine::hitMovesViewToHitLine_data() {
    QTest::addColumn<qint64>("hitOffset0");
    QTest::addColumn<qint64>("top"); // the hit line: the page on view's first line
    QTest::addColumn<QByteArray>("label");

    QTest::newRow("first byte") << qint64(0) << qint64(0) << QByteArray("000000");
    QTest::newRow("16th byte of a line") << qint64(15) << qint64(0) << QByteArray("000000");
    QTest::newRow("17th byte") << qint64(16) << qint64(16) << QByteArray("000010");
    QTest::newRow("16th byte of line 0x120")
        << qint64(0x12F) << qint64(0x120) << QByteArray("000120");
    QTest::newRow("second block") << qint64(40010) << qint64(40000) << QByteArray("009C40");
}

/// The hit's page is shown from its line, that line in red, and the hit's
/// bytes are selected with the cursor on the first.
void TestSearchEngine::hitMovesViewToHitLine() {
    QFETCH(qint64, hitOffset0);
    QFETCH(qint64, top);
    QFETCH(QByteArray, label);

    SearchFixture f;
    const QByteArray bytes = fileWith(50000, "xyz", {hitOffset0});
    f.open(bytes);
    f.surface.ops.clear();
    QCOMPARE(f.newSearch("xyz", 0), Outcome::Found);
    QCOMPARE(f.engine.shownHit(), std::optional<SearchHit>(SearchHit{hitOffset0, 3}));
    QCOMPARE(f.viewport.top(), top);
    const QList<QByteArray> rows = f.surface.shownLines();
    QCOMPARE(rows.size(), 16);
    QVERIFY(rows[0].startsWith(label + "   "));
    QCOMPARE(f.redRows().size(), size_t(1));
    QVERIFY(f.redRows()[0].startsWith(' ' + label + "   "));
    QCOMPARE(f.pageOnView().left(3), QByteArray(hitOffset0 % 16 == 0 ? "xyz" : "..."));
    QCOMPARE(f.pageOnView(), bytes.mid(top, 256));
    QCOMPARE(f.cursor.state().CursorOffset, hitOffset0);
    QCOMPARE(f.cursor.state().Selection,
             std::optional<ByteRange>(ByteRange{hitOffset0, hitOffset0 + 2}));
    QVERIFY(f.findNextEnabled());
    QVERIFY(f.messages.boxes.empty());
}

void TestSearchEngine::occurrenceAcrossBlockBoundaryIsFound() {
    // The text's first byte is the first block's last byte (file offset 32768).
    SearchFixture f;
    f.open(fileWith(70000, "xyz", {32767}));
    QCOMPARE(f.newSearch("xyz", 0), Outcome::Found);
    QCOMPARE(f.hitOffset0(), qint64(32767));
    QCOMPARE(f.viewport.top(), qint64(32752));
}

void TestSearchEngine::findNextContinuesAfterPreviousHit() {
    // Two equal bytes in a run of three are found at its first and second byte.
    SearchFixture f;
    f.open(fileWith(1000, "xxx", {100}));
    QCOMPARE(f.allHits("xx", 0), (std::vector<int64_t>{100, 101}));
    verifyUnsuccessful(f.messages);
}

// An offset counts as included going forward and as excluded going backward. From 20000 forward
// the occurrence at 20000 itself is found, but from 50000 backward the one at 50000 is passed over
// and 20000 is the answer.
void TestSearchEngine::continueFromAnOffset_data() {
    QTest::addColumn<qint64>("from");
    QTest::addColumn<bool>("forward");
    QTest::addColumn<qint64>("hit"); // -1: "Search Unsuccessful"
    // Occurrences at 10, 20000 and 50000; the first was found.
    QTest::newRow("on from an occurrence's first byte") << qint64(20000) << true << qint64(20000);
    // The occurrence at 20000 covers 20001 and 20002 as well, but what counts is where an
    // occurrence begins, so going on from 20001 leads to 50000.
    QTest::newRow("on from the byte after it") << qint64(20001) << true << qint64(50000);
    QTest::newRow("on from the first byte") << qint64(0) << true << qint64(10);
    QTest::newRow("back from an occurrence's first byte")
        << qint64(50000) << false << qint64(20000);
    QTest::newRow("back from the byte after it") << qint64(50001) << false << qint64(50000);
    QTest::newRow("back from the first byte") << qint64(0) << false << qint64(-1);
    QTest::newRow("on from the last byte") << qint64(59999) << true << qint64(-1);
}

/// After continueFrom, Find next looks from the offset on and Find previous
/// before it, inside the kept block or not.
void TestSearchEngine::continueFromAnOffset() {
    QFETCH(qint64, from);
    QFETCH(bool, forward);
    QFETCH(qint64, hit);
    SearchFixture f;
    f.open(fileWith(60000, "xyz", {10, 20000, 50000}));
    f.newSearch("xyz", 0);
    QCOMPARE(f.hitOffset0(), qint64(10));
    f.surface.ops.clear();
    f.engine.continueFrom(from, forward ? SearchDirection::Forward : SearchDirection::Backward);
    if (forward)
        f.engine.FindNext();
    else
        f.engine.FindPrevious();
    if (hit < 0) {
        QVERIFY(!f.engine.shownHit());
        verifyUnsuccessful(f.messages);
        QVERIFY(!f.findNextEnabled());
        // Nothing to continue now: a position from outside changes that not.
        f.engine.continueFrom(0, SearchDirection::Forward);
        f.engine.FindNext();
        QCOMPARE(f.messages.boxes.size(), size_t(1));
        QCOMPARE(f.messages.beeps, 2);
        QVERIFY(!f.findNextEnabled());
        return;
    }
    QCOMPARE(f.hitOffset0(), hit);
    QCOMPARE(f.redRows().size(), size_t(1));
    QVERIFY(f.messages.boxes.empty());
}

void TestSearchEngine::findNextInsideKeptBlockReadsNoBlock() {
    SearchFixture f;
    FailingFile *file = f.openFailing(fileWith(60000, "xyz", {10, 20000}));
    QCOMPARE(f.newSearch("xyz", 0), Outcome::Found);
    const int reads = file->reads;
    f.surface.ops.clear();
    f.engine.FindNext();
    QCOMPARE(f.hitOffset0(), qint64(20000));
    // Nothing at all: the page at the hit line lies in the kept block too.
    QCOMPARE(file->reads, reads);
    QCOMPARE(f.pageOnView(), fileWith(60000, "xyz", {10, 20000}).mid(20000, 256));
    QCOMPARE(f.redRows().size(), size_t(1));
}

void TestSearchEngine::findNextReadsFollowingBlocks() {
    SearchFixture f;
    ProbeFile *file = f.openProbe(fileWith(200000, "xyz", {10, 150000}));
    QCOMPARE(f.newSearch("xyz", 0), Outcome::Found);
    std::vector<Read> reads;
    file->beforeRead = [&reads](int64_t pos, int64_t n) { reads.emplace_back(pos, n); };
    f.engine.FindNext();
    QCOMPARE(f.hitOffset0(), qint64(150000));
    // Blocks 2 to 5, each n - 1 bytes into the one before (the hit lies in
    // the fifth), then the page at the hit line.
    QCOMPARE(reads,
             (std::vector<Read>{
                 {32766, 32768}, {65532, 32768}, {98298, 32768}, {131064, 32768}, {150000, 256}}));
}

void TestSearchEngine::shortFileIsOneBlock() {
    SearchFixture f;
    ProbeFile *file = f.openProbe(fileWith(1000, "xyz", {990}));
    std::vector<Read> reads;
    file->beforeRead = [&reads](int64_t pos, int64_t n) { reads.emplace_back(pos, n); };
    QCOMPARE(f.newSearch("xyz", 0), Outcome::Found);
    QCOMPARE(f.hitOffset0(), qint64(990));
    // The block is the whole file; then the renderer reads the page from the hit line.
    QCOMPARE(reads, (std::vector<Read>{{0, 1000}, {976, 24}}));
}

void TestSearchEngine::ignoreCase_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("ignore");
    QTest::addColumn<qint64>("firstHit"); // -1: "Search Unsuccessful"

    // The file holds "Hello", "HELLO", "hello" and "hÉllo" (UTF-8) at 100,
    // 200, 300, 400, between backquotes.
    QTest::newRow("exact lower") << "hello" << false << qint64(300);
    QTest::newRow("exact upper") << "HELLO" << false << qint64(200);
    QTest::newRow("ignore case lower") << "hello" << true << qint64(100);
    QTest::newRow("ignore case mixed") << "hElLo" << true << qint64(100);
    QTest::newRow("exact no hit") << "hELLO" << false << qint64(-1);
    // É and é are C3 89 and C3 A9: bytes 0x20 apart that are no letters.
    QTest::newRow("high bytes do not fold")
        << QString::fromUtf8("h\xC3\xA9llo") << true << qint64(-1);
    QTest::newRow("high bytes exact") << QString::fromUtf8("H\xC3\x89LLO") << true << qint64(400);
    QTest::newRow("at and backquote differ") << "@" << true << qint64(-1);
}

void TestSearchEngine::ignoreCase() {
    QFETCH(QString, typed);
    QFETCH(bool, ignore);
    QFETCH(qint64, firstHit);

    SearchFixture f;
    QByteArray bytes(1000, '`');
    bytes.replace(100, 5, "Hello").replace(200, 5, "HELLO").replace(300, 5, "hello");
    bytes.replace(400, 6, "h\xC3\x89llo");
    f.open(bytes);
    f.engine.startNewSearch();
    const Outcome outcome = f.engine.begin(typed, Mode::Character,
                                           ignore ? CompareMode::IgnoreCase : CompareMode::Exact);
    QCOMPARE(outcome, firstHit >= 0 ? Outcome::Found : Outcome::NotFound);
    QCOMPARE(f.hitOffset0(), firstHit);
}

/// A search that finds nothing leaves the page on view as it is and draws
/// nothing; the next redraw shows it again, without a red line.
void TestSearchEngine::noHitLeavesTheView() {
    SearchFixture f;
    const QByteArray bytes = countingBytes(5000);
    f.open(bytes);
    f.scroller.goToOffset(1024);
    QCOMPARE(f.pageOnView(), bytes.mid(1024, 256));
    const QList<QByteArray> picture = f.surface.picture();
    f.surface.ops.clear();
    QCOMPARE(f.newSearch("nowhere", 0), Outcome::NotFound);

    QVERIFY(!f.engine.shownHit());
    QCOMPARE(f.viewport.top(), qint64(1024));
    QVERIFY(f.surface.ops.empty());
    QCOMPARE(f.surface.picture(), picture);
    QCOMPARE(f.engine.keptBlockSize(), 0);
    verifyUnsuccessful(f.messages);
    QVERIFY(!f.ui.searchLabelVisible);
    QVERIFY(!f.ui.busyCursor);

    f.renderer.RedrawPage();
    QCOMPARE(f.surface.textOps().size(), size_t(16));
    QVERIFY(f.redRows().empty());
    QCOMPARE(f.surface.picture(), picture);
}

void TestSearchEngine::busyStateShownBeforeFirstRead() {
    SearchFixture f;
    ProbeFile *file = f.openProbe(fileWith(100000, "xyz", {90000}));
    std::vector<bool> busyAtRead;
    file->beforeRead = [&](int64_t, int64_t) {
        busyAtRead.push_back(f.ui.searchLabelVisible && f.ui.busyCursor);
    };
    QCOMPARE(f.newSearch("xyz", 0), Outcome::Found);
    // Three blocks while the search runs; then, the search over, the page at
    // the hit line as it is drawn.
    QCOMPARE(busyAtRead, (std::vector<bool>{true, true, true, false}));
    QVERIFY(!f.ui.searchLabelVisible);
    QVERIFY(!f.ui.busyCursor);
}

void TestSearchEngine::showHitMovesThumbQuietlyAndDrawsHitLineRed() {
    SearchFixture f;
    f.open(fileWith(100000, "xyz", {70000}));
    // The user has moved the thumb to position 3 before the search.
    f.ui.setScrollValue(3);
    QCOMPARE(f.viewport.top(), qint64(0x300));
    int drawnAtClose = -1;
    f.surface.ops.clear();
    f.engine.startNewSearch();
    const Outcome outcome =
        f.engine.begin(QStringLiteral("xyz"), Mode::Character, CompareMode::Exact, [&] {
            // The dialog's window leaves the display: its
            // repaint waits for the hit's page.
            f.renderer.repaintPage();
            drawnAtClose = int(f.surface.ops.size());
        });
    QCOMPARE(outcome, Outcome::Found);
    QCOMPARE(drawnAtClose, 0);
    QCOMPARE(f.ui.value, 70000 / 256);
    // The program's move of the thumb showed no page of its own.
    QCOMPARE(f.viewport.top(), qint64(0x11170));
    QVERIFY(f.findNextEnabled());
    const std::vector<RecordingSurface::Op> rows = f.surface.textOps();
    QCOMPARE(rows.size(), size_t(16));
    QVERIFY(rows[0].text.startsWith(" 011170"));
    QCOMPARE(rows[0].colour, Colour::Red);
    QCOMPARE(rows[1].colour, Colour::Black);
    QCOMPARE(f.redRows().size(), size_t(1));
    // The thumb's move was no move of the user's either: the scroll bar's next
    // step is a jump from position 3 to position 274's page.
    f.ui.setScrollValue(274);
    QCOMPARE(f.viewport.top(), qint64(274 * 256));
}

void TestSearchEngine::thumbStopsAtScrollMaximum() {
    SearchFixture f;
    f.open(fileWith(100000, "xyz", {90000}));
    f.ui.setScrollRange(0, 100, 1, 4);
    QCOMPARE(f.newSearch("xyz", 0), Outcome::Found);
    QCOMPARE(f.ui.value, 100);
}

void TestSearchEngine::hitLineIsKnownByFullOffset() {
    // Lines 16 MiB apart have the same six low digits.
    SearchFixture f;
    f.open(fileWith(0x1000000 + 4096, "xyz", {0x20}));
    QCOMPARE(f.newSearch("xyz", 0), Outcome::Found);
    QCOMPARE(f.redRows().size(), size_t(1));
    QVERIFY(f.redRows()[0].startsWith(" 0000020   "));

    f.surface.ops.clear();
    f.scroller.goToOffset(0x1000000 + 0x20);
    const std::vector<RecordingSurface::Op> rows = f.surface.textOps();
    QVERIFY(!rows.empty());
    QVERIFY(rows[0].text.startsWith(" 1000020   "));
    QVERIFY(f.redRows().empty());
}

void TestSearchEngine::findNextAfterLastHit() {
    SearchFixture f;
    f.open(fileWith(70000, "xyz", {5, 66000}));
    f.newSearch("xyz", 0);
    f.engine.FindNext();
    QCOMPARE(f.hitOffset0(), qint64(66000));
    QVERIFY(f.findNextEnabled());

    const QList<QByteArray> picture = f.surface.picture();
    f.surface.ops.clear();
    f.engine.FindNext();
    QVERIFY(!f.engine.shownHit());
    QVERIFY(!f.findNextEnabled());
    verifyUnsuccessful(f.messages);
    // The view stays on the last hit's page.
    QCOMPARE(f.viewport.top(), qint64(66000));
    QVERIFY(f.surface.ops.empty());
    QCOMPARE(f.surface.picture(), picture);

    // A further Find next only beeps.
    f.engine.FindNext();
    QCOMPARE(f.messages.boxes.size(), size_t(1));
    QCOMPARE(f.messages.beeps, 2);
}

void TestSearchEngine::findNextWithoutSearchOnlyBeeps() {
    SearchFixture f;
    FailingFile *file = f.openFailing(fileWith(1000, "xyz", {5}));
    const int reads = file->reads;
    QVERIFY(!f.findNextEnabled());
    f.engine.FindNext();
    QCOMPARE(f.messages.beeps, 1);
    QVERIFY(f.messages.boxes.empty());
    QCOMPARE(file->reads, reads);
    QVERIFY(!f.ui.searchLabelVisible);
}

/// A read error ends a new search with the File I/O box (while the busy label
/// is still shown) and then "Search Unsuccessful"; the view stays.
void TestSearchEngine::readErrorDuringNewSearch() {
    SearchFixture f;
    FailingFile *file = f.openFailing(fileWith(100000, "xyz", {90000}));
    f.scroller.goToOffset(256);
    file->failReadsWith = EIO;
    bool busyAtReport = false;
    f.messages.onShow = [&] {
        if (f.messages.boxes.size() == 1)
            busyAtReport = f.ui.searchLabelVisible;
    };
    f.surface.ops.clear();
    QCOMPARE(f.newSearch("xyz", 0), Outcome::NotFound);

    QCOMPARE(f.messages.boxes.size(), size_t(2));
    QCOMPARE(f.messages.boxes[0].text, QStringLiteral("File I/O Error\r\n") + ErrorText(EIO));
    QCOMPARE(f.messages.boxes[0].style, 48);
    QCOMPARE(f.messages.boxes[0].title, QStringLiteral("Error!"));
    QCOMPARE(f.messages.boxes[0].beepsBefore, 1);
    QCOMPARE(f.messages.boxes[1].text, QStringLiteral("Search Unsuccessful"));
    QCOMPARE(f.messages.boxes[1].beepsBefore, 1);
    QVERIFY(busyAtReport);
    QVERIFY(!f.ui.searchLabelVisible);
    QVERIFY(!f.ui.busyCursor);
    QVERIFY(!f.engine.shownHit());
    QVERIFY(!f.findNextEnabled());
    QCOMPARE(f.viewport.top(), qint64(256));
    QVERIFY(f.surface.ops.empty());
    QCOMPARE(f.engine.keptBlockSize(), 0);

    f.engine.FindNext();
    QCOMPARE(f.messages.boxes.size(), size_t(2));
    QCOMPARE(f.messages.beeps, 3);
}

void TestSearchEngine::readErrorDuringFindNext() {
    SearchFixture f;
    FailingFile *file = f.openFailing(fileWith(100000, "xyz", {10, 90000}));
    f.newSearch("xyz", 0);
    file->failReadsWith = EIO;
    f.engine.FindNext();

    // The read error, then the end of the search, each after one beep.
    QCOMPARE(f.messages.boxes.size(), size_t(2));
    QCOMPARE(f.messages.boxes[0].title, QStringLiteral("Error!"));
    QCOMPARE(f.messages.boxes[0].beepsBefore, 1);
    QCOMPARE(f.messages.boxes[1].text, QStringLiteral("Search Unsuccessful"));
    QCOMPARE(f.messages.boxes[1].beepsBefore, 1);
    QVERIFY(!f.findNextEnabled());
    QVERIFY(!f.ui.searchLabelVisible);
    QVERIFY(!f.ui.busyCursor);

    file->failReadsWith = 0;
    f.engine.FindNext();
    QCOMPARE(f.messages.boxes.size(), size_t(2));
    QCOMPARE(f.messages.beeps, 3);
}

void TestSearchEngine::keptBlockIsOneBlock() {
    SearchFixture f;
    f.engine.setBlockBytes(FileSearch::SearchBlockBytes); // the program's block
    f.open(fileWith(3 * 1024 * 1024, "xyz", {3 * 1024 * 1024 - 10}));
    QCOMPARE(f.newSearch("xyz", 1), Outcome::Found);
    QCOMPARE(f.hitOffset0(), qint64(3 * 1024 * 1024 - 10));
    QVERIFY(f.engine.keptBlockSize() <= FileSearch::SearchBlockBytes);
    QVERIFY(f.engine.keptBlockSize() > 0);
}

// Each row changes the file after a hit has been shown and tells what the command must then
// report, and whether the kept block may still be used for it.
void TestSearchEngine::findNextSeesTheFileAsItIsNow_data() {
    QTest::addColumn<bool>("backward");
    QTest::addColumn<Change>("change");
    QTest::addColumn<qint64>("nextHit"); // -1: "Search Unsuccessful"
    QTest::addColumn<bool>("blockRead");
    // Find next goes on from the hit at 100, Find previous from the hit at 200.
    QTest::newRow("unchanged: the kept block serves")
        << false << Change::None << qint64(200) << false;
    // The new bytes have the same length as the old, so the file's size alone would not give the
    // change away.
    QTest::newRow("rewritten without the text") << false << Change::Rewrite << qint64(-1) << true;
    QTest::newRow("rewritten with the text moved") << false << Change::Move << qint64(300) << true;
    // What is left after the hit is read again.
    QTest::newRow("truncated before the next hit")
        << false << Change::Truncate << qint64(-1) << true;
    QTest::newRow("previous, unchanged: the kept block serves")
        << true << Change::None << qint64(100) << false;
    QTest::newRow("previous, rewritten without the text")
        << true << Change::Rewrite << qint64(-1) << true;
    // Going back from 200, only the occurrence moved to 60 lies before it; the one at 300 is
    // behind the starting point and must not be reported.
    QTest::newRow("previous, rewritten with the text moved")
        << true << Change::Move << qint64(60) << true;
    // Cut at 150, the file loses the hit at 200 from which the search goes back but still holds
    // the one at 100. The start beyond the new end must not stop it from being found.
    QTest::newRow("previous, truncated after the previous hit")
        << true << Change::Truncate << qint64(100) << true;
}

/// After the file changed, Find next and Find previous report only what the
/// file holds now, even where the change lies inside the block the search kept.
void TestSearchEngine::findNextSeesTheFileAsItIsNow() {
    QFETCH(bool, backward);
    QFETCH(Change, change);
    QFETCH(qint64, nextHit);
    QFETCH(bool, blockRead);
    SearchFixture f;
    const QByteArray before = fileWith(60000, "xyz", {100, 200});
    ProbeFile *file = f.openProbe(before);
    const QByteArray path = f.doc().path();
    ageFile(path);
    f.newSearch("xyz", 0);
    QCOMPARE(f.hitOffset0(), qint64(100));
    if (backward) {
        f.engine.FindNext();
        QCOMPARE(f.hitOffset0(), qint64(200));
    }

    if (change == Change::Rewrite || change == Change::Move) {
        // In place: the same inode.
        overwrite(path, 0,
                  change == Change::Move ? fileWith(60000, "xyz", {backward ? 60 : 100, 300})
                                         : fileWith(60000, "abc", {100, 200}));
    } else if (change == Change::Truncate) {
        QVERIFY(::truncate(path.constData(), 150) == 0);
    }
    // Every read but that of the page at the hit line.
    int blockReads = 0;
    file->beforeRead = [&](int64_t pos, int64_t n) {
        blockReads += pos != f.viewport.readOffset() || n > 256;
    };
    f.surface.ops.clear();
    if (backward)
        f.engine.FindPrevious();
    else
        f.engine.FindNext();
    QCOMPARE(blockReads > 0, blockRead);
    if (nextHit < 0) {
        QVERIFY(!f.engine.shownHit());
        verifyUnsuccessful(f.messages);
        QVERIFY(f.redRows().empty());
    } else {
        QCOMPARE(f.hitOffset0(), nextHit);
        QCOMPARE(f.redRows().size(), size_t(1));
        QVERIFY(f.messages.boxes.empty());
    }
}

/// The file is rewritten after the search read the block it keeps, while the
/// page at the hit is read: Find next must read that block again.
void TestSearchEngine::findNextSeesAChangeMadeAsTheHitWasShown() {
    SearchFixture f;
    ProbeFile *file = f.openProbe(fileWith(60000, "xyz", {100, 200}));
    const QByteArray path = f.doc().path();
    ageFile(path);
    bool rewritten = false;
    file->beforeRead = [&](int64_t, int64_t n) {
        if (rewritten || n > f.viewport.pageBytes())
            return;
        overwrite(path, 0, fileWith(60000, "xyz", {100, 300}));
        rewritten = true;
    };
    f.newSearch("xyz", 0);
    QVERIFY(rewritten);
    QCOMPARE(f.hitOffset0(), qint64(100));
    f.engine.FindNext();
    QCOMPARE(f.hitOffset0(), qint64(300));
}

void TestSearchEngine::lengthFailureEndsTheSearch() {
    SearchFixture f;
    FailingFile *file = f.openFailing(fileWith(100000, "xyz", {10, 90000}));
    file->failLengthWith = EIO;
    QCOMPARE(f.newSearch("xyz", 0), Outcome::NotFound);
    QCOMPARE(f.messages.boxes.size(), size_t(2));
    QCOMPARE(f.messages.boxes[0].text, QStringLiteral("File I/O Error\r\n") + ErrorText(EIO));
    QCOMPARE(f.messages.boxes[0].title, QStringLiteral("Error!"));
    QCOMPARE(f.messages.boxes[0].beepsBefore, 1);
    QCOMPARE(f.messages.boxes[1].text, QStringLiteral("Search Unsuccessful"));
    QVERIFY(!f.engine.shownHit());
    QVERIFY(!f.findNextEnabled());
    QVERIFY(!f.ui.searchLabelVisible);
}

void TestSearchEngine::longTextGetsLongerBlocks_data() {
    QTest::addColumn<qint64>("textBytes");
    QTest::addColumn<qint64>("fileBytes");
    QTest::addColumn<Read>("firstRead");
    QTest::addColumn<Read>("secondRead");

    // The second block begins textBytes - 1 before the end of the first.
    QTest::newRow("2 KiB") << qint64(2048) << qint64(100000) << Read{0, 32768}
                           << Read{30721, 32768};
    QTest::newRow("2 KiB and a byte: 16 times the text")
        << qint64(2049) << qint64(100000) << Read{0, 32784} << Read{30736, 32784};
    QTest::newRow("64 KiB: 1 MiB")
        << qint64(65536) << qint64(3 << 20) << Read{0, 1 << 20} << Read{983041, 1 << 20};
    QTest::newRow("512 KiB and a byte: the 8 MiB bound")
        << qint64(524289) << qint64(12 << 20) << Read{0, 8 << 20} << Read{7864320, 4718592};
    QTest::newRow("5 MiB: twice the text")
        << qint64(5 << 20) << qint64(12 << 20) << Read{0, 10 << 20} << Read{5242881, 7340031};
}

void TestSearchEngine::longTextGetsLongerBlocks() {
    QFETCH(qint64, textBytes);
    QFETCH(qint64, fileBytes);
    QFETCH(Read, firstRead);
    QFETCH(Read, secondRead);

    SearchFixture f;
    ProbeFile *file = f.openProbe(QByteArray(fileBytes, '.'));
    std::vector<Read> reads;
    file->beforeRead = [&reads](int64_t pos, int64_t n) { reads.emplace_back(pos, n); };
    QCOMPARE(f.newSearch(QByteArray(textBytes, 'x'), 0), Outcome::NotFound);
    QVERIFY(reads.size() >= 2);
    QCOMPARE(reads[0], firstRead);
    QCOMPARE(reads[1], secondRead);
}

// Find previous can fail in two ways: with a search to continue it reports its end in a box, and
// without one it only beeps. The column beepOnly tells them apart.
void TestSearchEngine::findPreviousFindsNothingBefore_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<qint64>("firstHit"); // -1: the new search finds nothing
    QTest::addColumn<qint64>("truncateTo");
    QTest::addColumn<bool>("beepOnly"); // no search to continue

    QTest::newRow("hit at offset 0")
        << fileWith(1000, "xyz", {0}) << QByteArray("xyz") << qint64(0) << qint64(-1) << false;
    QTest::newRow("one-byte file")
        << QByteArray("x") << QByteArray("x") << qint64(0) << qint64(-1) << false;
    QTest::newRow("text longer than the file")
        << QByteArray("xy") << QByteArray("xyz") << qint64(-1) << qint64(-1) << true;
    // The hit was real when found, but two bytes are left and the text has three. No block can
    // hold it now, and the length left minus the text's length would be negative.
    QTest::newRow("file now shorter than the text")
        << fileWith(1000, "xyz", {500}) << QByteArray("xyz") << qint64(500) << qint64(2) << false;
    // An empty text stands for "no new search is made" in the test below; it is not searched for.
    QTest::newRow("no search to continue")
        << fileWith(1000, "xyz", {500}) << QByteArray() << qint64(-1) << qint64(-1) << true;
}

void TestSearchEngine::findPreviousFindsNothingBefore() {
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, text);
    QFETCH(qint64, firstHit);
    QFETCH(qint64, truncateTo);
    QFETCH(bool, beepOnly);

    SearchFixture f;
    FailingFile *file = f.openFailing(bytes);
    if (!text.isEmpty()) {
        QCOMPARE(f.newSearch(text, 0), firstHit >= 0 ? Outcome::Found : Outcome::NotFound);
        QCOMPARE(f.hitOffset0(), firstHit);
    }
    if (truncateTo >= 0)
        QVERIFY(::truncate(f.doc().path().constData(), truncateTo) == 0);
    const int64_t top = f.viewport.top();
    const int reads = file->reads;
    const size_t boxes = f.messages.boxes.size();
    const int beeps = f.messages.beeps;
    f.surface.ops.clear();
    f.engine.FindPrevious();

    QVERIFY(!f.engine.shownHit());
    QVERIFY(!f.findNextEnabled());
    QVERIFY(!f.ui.searchLabelVisible);
    QCOMPARE(f.viewport.top(), top);
    QVERIFY(f.surface.ops.empty());
    if (beepOnly) {
        QCOMPARE(f.messages.beeps, beeps + 1);
        QCOMPARE(f.messages.boxes.size(), boxes);
        QCOMPARE(file->reads, reads);
        return;
    }
    verifyUnsuccessful(f.messages);
    // A further Find previous only beeps.
    f.engine.FindPrevious();
    QCOMPARE(f.messages.boxes.size(), size_t(1));
    QCOMPARE(f.messages.beeps, 2);
}

void TestSearchEngine::findPreviousAndFindNextTakeTurns() {
    SearchFixture f;
    ProbeFile *file = f.openProbe(fileWith(200000, "xyz", {10, 100, 150000}));
    std::vector<Read> reads;
    file->beforeRead = [&reads](int64_t pos, int64_t n) { reads.emplace_back(pos, n); };
    f.newSearch("xyz", 0);
    f.engine.FindNext();
    f.engine.FindNext();
    QCOMPARE(f.hitOffset0(), qint64(150000));

    const struct {
        bool previous;
        int64_t hit;
        std::vector<Read> reads; ///< the blocks, then the page at the hit line
    } steps[] = {
        // Back from the fifth block [131064, 163830): the blocks before it,
        // each n - 1 bytes into the one after it.
        {true, 100, {{98298, 32768}, {65532, 32768}, {32766, 32768}, {0, 32768}, {96, 256}}},
        // Inside the kept block: its bytes give the page as well.
        {true, 10, {}},
        {false, 100, {}},
        // Forward from the block read backwards: the blocks after it.
        {false,
         150000,
         {{32766, 32768}, {65532, 32768}, {98298, 32768}, {131064, 32768}, {150000, 256}}},
        {true, 100, {{98298, 32768}, {65532, 32768}, {32766, 32768}, {0, 32768}, {96, 256}}},
    };
    for (const auto &step : steps) {
        reads.clear();
        f.surface.ops.clear();
        if (step.previous)
            f.engine.FindPrevious();
        else
            f.engine.FindNext();
        QCOMPARE(f.hitOffset0(), step.hit);
        QCOMPARE(reads, step.reads);
        QCOMPARE(f.redRows().size(), size_t(1));
    }
    QVERIFY(f.messages.boxes.empty());
}

void TestSearchEngine::cancelLeavesTheSearchAsBefore_data() {
    QTest::addColumn<Command>("command");
    QTest::addColumn<int>("cancelAfterReads"); // blocks read when the cancel comes
    QTest::addColumn<qint64>("awayTop");       // the page the user scrolled to before it
    QTest::addColumn<qint64>("hitAfter");      // what the command finds after the cancel

    // Ten blocks; the text at 10 and in the last block, at 320000. Scrolling
    // takes the cursor along (to 1034 from the hit at 10, to 300000 from the
    // one at 320000), and Find next and Find previous go on from it: inside
    // the block the search kept, before or after the hit, as from the hit.
    QTest::newRow("new search, first block") << Command::New << 1 << qint64(1024) << qint64(10);
    QTest::newRow("new search, last block") << Command::New << 10 << qint64(1024) << qint64(10);
    QTest::newRow("Find next, first block") << Command::Next << 1 << qint64(1024) << qint64(320000);
    QTest::newRow("Find next, last block") << Command::Next << 8 << qint64(1024) << qint64(320000);
    QTest::newRow("Find previous, first block")
        << Command::Previous << 1 << qint64(300000) << qint64(10);
    QTest::newRow("Find previous, last block")
        << Command::Previous << 8 << qint64(300000) << qint64(10);
}

void TestSearchEngine::cancelLeavesTheSearchAsBefore() {
    QFETCH(Command, command);
    QFETCH(int, cancelAfterReads);
    QFETCH(qint64, awayTop);
    QFETCH(qint64, hitAfter);

    SearchFixture f;
    const QByteArray bytes = fileWith(327680, "xyz", {10, 320000});
    ProbeFile *file = f.openProbe(bytes);
    int64_t now = 0;
    f.engine.setClock([&now] { return now += 100; });
    if (command != Command::New) {
        QCOMPARE(f.newSearch("xyz", 0), Outcome::Found);
        if (command == Command::Previous)
            f.engine.FindNext();
    }
    // The user has scrolled away from the hit meanwhile.
    f.scroller.goToOffset(awayTop);
    QCOMPARE(f.viewport.top(), awayTop);
    const std::optional<SearchHit> shown = f.engine.shownHit();
    const bool findNextEnabled = f.findNextEnabled();
    const CursorState cursor = f.cursor.state();

    int blockReads = 0;
    file->beforeRead = [&](int64_t, int64_t n) { blockReads += n > 256; };
    bool searchingDuringEvents = true;
    f.ui.onProcessEvents = [&] {
        searchingDuringEvents = searchingDuringEvents && f.engine.searching();
        // Commands given meanwhile do nothing.
        f.engine.FindNext();
        f.engine.FindPrevious();
        f.engine.Count();
        if (blockReads == cancelAfterReads)
            f.engine.cancelSearch();
    };
    f.surface.ops.clear();
    Outcome outcome = Outcome::Found;
    if (command == Command::New)
        outcome = f.newSearch("xyz\x01", 0); // nowhere: the search reads every block
    else if (command == Command::Next)
        f.engine.FindNext();
    else
        f.engine.FindPrevious();

    QVERIFY(f.engine.searchCancelled());
    if (command == Command::New)
        QCOMPARE(outcome, Outcome::Cancelled);
    QVERIFY(searchingDuringEvents);
    QVERIFY(!f.engine.searching());
    QCOMPARE(blockReads, cancelAfterReads);
    QCOMPARE(f.viewport.top(), awayTop);
    QCOMPARE(f.pageOnView(), bytes.mid(awayTop, 256));
    QCOMPARE(f.engine.shownHit(), shown);
    QCOMPARE(f.findNextEnabled(), findNextEnabled);
    QCOMPARE(f.cursor.state(), cursor);
    QVERIFY(f.messages.boxes.empty());
    QCOMPARE(f.messages.beeps, 0);
    QVERIFY(f.surface.ops.empty());
    QVERIFY(!f.ui.searchLabelVisible);
    QVERIFY(!f.ui.busyCursor);

    // The same command again, not cancelled, goes on from where the cancelled
    // one began; a new search after a cancelled one finds the first hit.
    f.ui.onProcessEvents = nullptr;
    if (command == Command::New)
        f.newSearch("xyz", 0);
    else if (command == Command::Next)
        f.engine.FindNext();
    else
        f.engine.FindPrevious();
    QVERIFY(!f.engine.searchCancelled());
    QCOMPARE(f.hitOffset0(), hitAfter);
}

void TestSearchEngine::progressShownAfterHalfASecond_data() {
    QTest::addColumn<bool>("backward");
    // Entry 0 is the start, entry 1 the look before the first block at 0%, and entry 11 the one at
    // the end at 100%. The rows fix two limits: events are let through once 50 ms have passed
    // since the last pass, and progress is shown only at such a pass, once more than 500 ms have
    // gone by.
    QTest::addColumn<QList<qint64>>("clock"); // at the start, then at each look between blocks
    QTest::addColumn<int>("eventPasses");
    QTest::addColumn<QStringList>("labelTexts");

    const QString caption = QStringLiteral("Searching for: \"x\"");
    const QList<qint64> every100{0, 100, 200, 300, 400, 500, 600, 700, 800, 900, 1000, 1100};
    // The file is ten blocks; the search looks at the clock before each of
    // them and once more at the end.
    QTest::newRow("under half a second")
        << false << QList<qint64>{0, 10, 50, 90, 140, 200, 260, 320, 380, 440, 500, 500} << 8
        << QStringList{};
    // The look at exactly 500 ms is entry 5, at 40%, and shows nothing yet; 600 ms at 50% is the
    // first to do so. The caption comes back last because the progress had taken its place.
    QTest::newRow("every 100 ms") << false << every100 << 11
                                  << QStringList{"Searching 50%", "Searching 60%", "Searching 70%",
                                                 "Searching 80%", "Searching 90%", "Searching 100%",
                                                 caption};
    QTest::newRow("backwards, every 100 ms")
        << true << every100 << 11
        << QStringList{"Searching 50%", "Searching 60%",  "Searching 70%", "Searching 80%",
                       "Searching 90%", "Searching 100%", caption};
    // Passes come at 480, 530, 600 and 700 ms. The look at 510 ms is past half a second but only
    // 30 ms after the last pass, so 10% is not shown; the first text is 20%, at 530 ms.
    QTest::newRow("events only 50 ms apart")
        << false << QList<qint64>{0, 480, 510, 530, 560, 570, 600, 601, 602, 603, 700, 701} << 4
        << QStringList{"Searching 20%", "Searching 50%", "Searching 90%", caption};
    // The first block takes 900 ms, so one pass comes after it, at 10%. The clock then stands
    // still and no other pass follows, but the caption is still put back.
    QTest::newRow("a slow first block")
        << false << QList<qint64>{0, 0, 900, 900, 900, 900, 900, 900, 900, 900, 900, 900} << 1
        << QStringList{"Searching 10%", caption};
}

void TestSearchEngine::progressShownAfterHalfASecond() {
    QFETCH(bool, backward);
    QFETCH(QList<qint64>, clock);
    QFETCH(int, eventPasses);
    QFETCH(QStringList, labelTexts);

    SearchFixture f;
    QByteArray bytes(327680, '.'); // ten blocks of 32768 bytes for a one-byte text
    bytes[0] = 'x';
    f.open(bytes);
    QCOMPARE(f.newSearch("x", 0), Outcome::Found);
    // The file no longer holds it: a search on from before its first byte or
    // back from past its last covers all ten blocks and finds nothing.
    overwrite(f.doc().path(), 0, ".");
    f.engine.continueFrom(backward ? 327680 : 0,
                          backward ? SearchDirection::Backward : SearchDirection::Forward);
    int calls = 0;
    f.engine.setClock([&] { return clock[std::min<qsizetype>(calls++, clock.size() - 1)]; });
    f.ui.searchLabelTexts.clear();
    f.ui.eventPasses = 0;
    if (backward)
        f.engine.FindPrevious();
    else
        f.engine.FindNext();
    QVERIFY(!f.engine.shownHit());
    verifyUnsuccessful(f.messages);
    QCOMPARE(calls, 12);
    QCOMPARE(f.ui.eventPasses, eventPasses);
    QCOMPARE(f.ui.searchLabelTexts, labelTexts);
}

/// Count answers in a box of its own, draws nothing, and leaves the view,
/// the cursor and the search where they were: Find next goes on from the hit.
void TestSearchEngine::countLeavesViewAndSearch() {
    SearchFixture f;
    FailingFile *file = f.openFailing(fileWith(100000, "xyz", {10, 5000, 40000, 99990}));
    f.newSearch("xyz", 0);
    f.engine.FindNext();
    QCOMPARE(f.hitOffset0(), qint64(5000));
    const int64_t top = f.viewport.top();
    const QList<QByteArray> picture = f.surface.picture();
    const std::optional<SearchHit> shown = f.engine.shownHit();
    const CursorState cursor = f.cursor.state();
    f.surface.ops.clear();
    f.engine.Count();
    QVERIFY_ONE_BOX(f.messages, QStringLiteral("4 occurrences"), 64, QStringLiteral("Nibbler"));
    QVERIFY(f.surface.ops.empty());
    QCOMPARE(f.viewport.top(), top);
    QCOMPARE(f.surface.picture(), picture);
    QCOMPARE(f.engine.shownHit(), shown);
    QCOMPARE(f.cursor.state(), cursor);
    QVERIFY(f.findNextEnabled());
    QVERIFY(!f.ui.searchLabelVisible);
    QVERIFY(!f.ui.busyCursor);
    f.engine.FindNext();
    QCOMPARE(f.hitOffset0(), qint64(40000));

    // A read error ends the count with the File I/O box alone.
    f.messages.boxes.clear();
    f.messages.beeps = 0;
    file->failReadsWith = EIO;
    f.engine.Count();
    QVERIFY_ONE_BOX(f.messages, QStringLiteral("File I/O Error\r\n") + ErrorText(EIO), 48,
                    QStringLiteral("Error!"));
}

void TestSearchEngine::countCancelledAtACheckpoint_data() {
    QTest::addColumn<int>("cancelAfterReads"); // -1: not cancelled
    QTest::addColumn<QString>("lastProgress");

    // 100 blocks of 32768 bytes for a one-byte text: block k begins at k %.
    QTest::newRow("at 1 %") << 1 << QStringLiteral("Counting 0%");
    // By this look the progress has long been updating, and 99% is put up before the events are
    // let through that bring the cancel.
    QTest::newRow("at 99 %") << 99 << QStringLiteral("Counting 99%");
    QTest::newRow("to the end") << -1 << QStringLiteral("Counting 100%");
}

/// Escape (cancelSearch) during the count: the count stops at its next look
/// at pending events and says nothing; the progress reads "Counting N%".
void TestSearchEngine::countCancelledAtACheckpoint() {
    QFETCH(int, cancelAfterReads);
    QFETCH(QString, lastProgress);

    SearchFixture f;
    QByteArray bytes(100 * 32768, '.');
    bytes[5] = 'x';
    bytes[100 * 32768 - 1] = 'x';
    ProbeFile *file = f.openProbe(bytes);
    QCOMPARE(f.newSearch("x", 0), Outcome::Found);
    int64_t now = 0;
    f.engine.setClock([&now] { return now += 100; });
    f.ui.searchLabelTexts.clear();
    int blockReads = 0;
    file->beforeRead = [&](int64_t, int64_t n) { blockReads += n > 256; };
    f.ui.onProcessEvents = [&] {
        if (blockReads == cancelAfterReads)
            f.engine.cancelSearch();
    };
    f.engine.Count();

    QCOMPARE(f.engine.searchCancelled(), cancelAfterReads >= 0);
    if (cancelAfterReads >= 0) {
        QCOMPARE(blockReads, cancelAfterReads);
        QVERIFY(f.messages.boxes.empty());
        QCOMPARE(f.messages.beeps, 0);
    } else {
        QVERIFY_ONE_BOX(f.messages, QStringLiteral("2 occurrences"), 64, QStringLiteral("Nibbler"));
        QVERIFY(f.ui.searchLabelTexts.contains(QStringLiteral("Counting 42%")));
    }
    QCOMPARE(f.ui.searchLabelTexts.front(), QStringLiteral("Counting 0%"));
    QCOMPARE(f.ui.searchLabelTexts.at(f.ui.searchLabelTexts.size() - 2), lastProgress);
    QCOMPARE(f.ui.searchLabelTexts.back(), QStringLiteral("Searching for: \"x\""));
    QVERIFY(!f.ui.searchLabelVisible);
    QVERIFY(!f.ui.busyCursor);
    QVERIFY(!f.engine.searching());
    QCOMPARE(f.hitOffset0(), qint64(5));
}

void TestSearchEngine::countOfAFileChangedMeanwhile_data() {
    QTest::addColumn<int>("atRead");        // the block read before which the file changes
    QTest::addColumn<qint64>("truncateTo"); // -1: rewritten in place instead
    QTest::addColumn<QString>("answer");

    // The text at 10, 40000, 69000, 100000 and 320000; blocks of 32768 bytes.
    QTest::newRow("truncated inside the third block")
        << 3 << qint64(70000) << QStringLiteral("3 occurrences");
    QTest::newRow("truncated to nothing") << 2 << qint64(0) << QStringLiteral("1 occurrence");
    QTest::newRow("truncated before the first block")
        << 1 << qint64(0) << QStringLiteral("No occurrence");
    // The text is now at 20 only: what was counted before stays counted.
    QTest::newRow("rewritten after the second block")
        << 3 << qint64(-1) << QStringLiteral("2 occurrences");
}

/// A file that shrinks or is rewritten while it is counted: the count of what
/// the reads found, never a failure.
void TestSearchEngine::countOfAFileChangedMeanwhile() {
    QFETCH(int, atRead);
    QFETCH(qint64, truncateTo);
    QFETCH(QString, answer);

    SearchFixture f;
    ProbeFile *file = f.openProbe(fileWith(327680, "xyz", {10, 40000, 69000, 100000, 320000}));
    const QByteArray path = f.doc().path();
    QCOMPARE(f.newSearch("xyz", 0), Outcome::Found);
    int blockReads = 0;
    file->beforeRead = [&](int64_t, int64_t n) {
        if (n <= 256 || ++blockReads != atRead)
            return;
        if (truncateTo >= 0) {
            QVERIFY(::truncate(path.constData(), truncateTo) == 0);
            return;
        }
        overwrite(path, 0, fileWith(327680, "xyz", {20}));
    };
    f.engine.Count();
    QVERIFY_ONE_BOX(f.messages, answer, 64, QStringLiteral("Nibbler"));
    QVERIFY(!f.ui.searchLabelVisible);
}

void TestSearchEngine::holesAreSkipped() {
    // 1 GiB of holes, data at 4 MiB, 700 MiB and near the end, before a last hole.
    constexpr int64_t size = int64_t(1) << 30;
    SearchFixture f;
    const QByteArray path = QFile::encodeName(f.dir.filePath(QStringLiteral("sparse.bin")));
    QVERIFY(writeSparseFile(path, size,
                            {{int64_t(4) << 20, "..xyz.."},
                             {int64_t(700) << 20, "..xyz.."},
                             {size - 100000, "x.y.z"}}));
    ProbeFile *file = f.openProbePath(path);
    const std::optional<int64_t> hole = file->nextHoleAt(0);
    if (!hole || *hole >= size)
        QSKIP("the file system here reports no holes");
    int64_t bytesRead = 0;
    file->beforeRead = [&](int64_t, int64_t n) { bytesRead += n; };

    const struct {
        const char *command;
        QByteArray text;
        int64_t hit; ///< -1: "Search Unsuccessful"
    } steps[] = {
        {"new", "xyz", (int64_t(4) << 20) + 2},
        {"next", "xyz", (int64_t(700) << 20) + 2},
        {"next", "xyz", -1}, // the file ends in a hole: nothing is left to read
        {"new", "xyz", (int64_t(4) << 20) + 2},
        {"next", "xyz", (int64_t(700) << 20) + 2},
        {"previous", "xyz", (int64_t(4) << 20) + 2},
        {"previous", "xyz", -1},
        // Zeros are found in the first hole without reading it.
        {"new", QByteArray(4, '\0'), 0},
        {"next", QByteArray(4, '\0'), 1},
    };
    for (const auto &step : steps) {
        bytesRead = 0;
        if (qstrcmp(step.command, "new") == 0)
            f.newSearch(step.text, 0);
        else if (qstrcmp(step.command, "next") == 0)
            f.engine.FindNext();
        else
            f.engine.FindPrevious();
        QCOMPARE(f.hitOffset0(), step.hit);
        // A few blocks at the data and the pages: never the holes' 1 GiB.
        QVERIFY2(bytesRead < 200000, qPrintable(QString::number(bytesRead)));
    }
    QCOMPARE(f.messages.boxes.size(), size_t(2));
}

void TestSearchEngine::walksNear2To63_data() {
    QTest::addColumn<qint64>("length");
    QTest::addColumn<Command>("command");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<qint64>("from"); // 0-based: where a continued search goes on from
    QTest::addColumn<qint64>("hit");  // 0-based; -1: none
    const struct {
        const char *name;
        qint64 length;
    } files[] = {
        {"2^63 - 1", INT64_MAX},
        {"2^63 - 16", INT64_MAX - 15},
        {"2^62", qint64(1) << 62},
    };
    for (const auto &f : files) {
        const qint64 last = f.length - 6; // "needle" ends at the last byte
        QTest::addRow("%s: a new search finds the text a few lines before the end", f.name)
            << f.length << Command::New << QByteArray("needle") << qint64(0) << f.length - 0x300;
        QTest::addRow("%s: Find next finds the text that ends the file", f.name)
            << f.length << Command::Next << QByteArray("needle") << f.length - 0x100 << last;
        QTest::addRow("%s: Find next after the last one", f.name)
            << f.length << Command::Next << QByteArray("needle") << last + 1 << qint64(-1);
        QTest::addRow("%s: Find previous from the last one", f.name)
            << f.length << Command::Previous << QByteArray("needle") << last << f.length - 0x300;
        QTest::addRow("%s: zeros just before the end", f.name)
            << f.length << Command::Next << QByteArray(4, '\0') << f.length - 0x10
            << f.length - 0x10;
        QTest::addRow("%s: a text that is not there", f.name)
            << f.length << Command::New << QByteArray("absent") << qint64(0) << qint64(-1);
    }
}

/// The walk over sparse files whose ends lie just below 2^63 (on tmpfs): no
/// sum of an offset and a block, a text or the progress leaves 64 bits (the
/// sanitizer build checks them), and the hit at the very end is found.
void TestSearchEngine::walksNear2To63() {
    QFETCH(qint64, length);
    QFETCH(Command, command);
    QFETCH(QByteArray, text);
    QFETCH(qint64, from);
    QFETCH(qint64, hit);
    const std::unique_ptr<QTemporaryDir> dir = hugeFileDir();
    if (!dir)
        QSKIP("no tmpfs folder at /dev/shm for a file of 2^63 - 1 bytes");
    const QByteArray path = QFile::encodeName(dir->filePath(QStringLiteral("huge.bin")));
    QVERIFY(writeSparseFile(path, length, {{length - 0x300, "needle"}, {length - 6, "needle"}}));
    ViewedDocument document(path, PosixFileSystem().openReadOnly(path), length);
    FileSearch search;
    search.setBlockBytes(SearchFixture::TestBlockBytes);
    const ByteMatcher matcher(text, ByteMatcher::CaseMode::Exact);
    WalkProgress progress;
    // As if the previous hit had been at from - 1 (at from for Find previous).
    std::optional<int64_t> previousHit;
    if (command == Command::Next)
        previousHit = from - 1;
    else if (command == Command::Previous)
        previousHit = from;
    const FileSearch::Found found = search.find(
        document, matcher, previousHit,
        command == Command::Previous ? SearchDirection::Backward : SearchDirection::Forward,
        progress);
    QCOMPARE(found.outcome,
             hit < 0 ? FileSearch::Found::Outcome::NoHit : FileSearch::Found::Outcome::Hit);
    if (hit >= 0) {
        QCOMPARE(found.hit, std::optional<SearchHit>(SearchHit{hit, text.size()}));
        QCOMPARE(found.fileLength, length);
    }
    QVERIFY(progress.checkpoints > 0);
    QVERIFY(progress.inRange);
}

void TestSearchEngine::hitsNear2To63AreShown_data() {
    QTest::addColumn<qint64>("length");
    QTest::addColumn<QByteArray>("firstLine"); // the labels of the hits' lines
    QTest::addColumn<QByteArray>("lastLine");
    QTest::addColumn<QByteArray>("lastPage"); // its bytes, "needle" the last six
    QTest::newRow("2^63 - 1") << qint64(INT64_MAX) << QByteArray("7FFFFFFFFFFFFCF0")
                              << QByteArray("7FFFFFFFFFFFFFF0") << QByteArray(9, '\0') + "needle";
    QTest::newRow("2^63 - 16") << qint64(INT64_MAX - 15) << QByteArray("7FFFFFFFFFFFFCF0")
                               << QByteArray("7FFFFFFFFFFFFFE0") << QByteArray(10, '\0') + "needle";
    QTest::newRow("2^62") << (qint64(1) << 62) << QByteArray("3FFFFFFFFFFFFD00")
                          << QByteArray("3FFFFFFFFFFFFFF0") << QByteArray(10, '\0') + "needle";
}

/// Hits in the last lines of a file just below 2^63 are shown from their
/// line, the thumb at the scroll bar's end for the last; the progress of a
/// search that finds nothing is worked out at every look between blocks.
void TestSearchEngine::hitsNear2To63AreShown() {
    QFETCH(qint64, length);
    QFETCH(QByteArray, firstLine);
    QFETCH(QByteArray, lastLine);
    QFETCH(QByteArray, lastPage);
    const std::unique_ptr<QTemporaryDir> dir = hugeFileDir();
    if (!dir)
        QSKIP("no tmpfs folder at /dev/shm for a file of 2^63 - 1 bytes");
    const QByteArray path = QFile::encodeName(dir->filePath(QStringLiteral("huge.bin")));
    QVERIFY(writeSparseFile(path, length, {{length - 0x300, "needle"}, {length - 6, "needle"}}));
    SearchFixture f;
    f.openPath(path);
    int64_t now = 0;
    f.engine.setClock([&] { return now += 1000; });

    QCOMPARE(f.newSearch("needle", 0), Outcome::Found);
    QCOMPARE(f.hitOffset0(), length - 0x300);
    QCOMPARE(f.viewport.top(), firstLine.toLongLong(nullptr, 16));
    QCOMPARE(f.redRows().size(), size_t(1));
    QVERIFY(f.redRows()[0].startsWith(' ' + firstLine + "   "));

    f.surface.ops.clear();
    f.engine.FindNext();
    QCOMPARE(f.hitOffset0(), length - 6);
    QCOMPARE(f.viewport.top(), lastLine.toLongLong(nullptr, 16));
    QCOMPARE(f.redRows().size(), size_t(1));
    QVERIFY(f.redRows()[0].startsWith(' ' + lastLine + "   "));
    QCOMPARE(f.pageOnView(), lastPage);
    QCOMPARE(f.ui.value, f.ui.maximum);

    f.engine.FindNext();
    verifyUnsuccessful(f.messages);

    f.messages.boxes.clear();
    f.messages.beeps = 0;
    f.ui.searchLabelTexts.clear();
    QCOMPARE(f.newSearch("absent", 0), Outcome::NotFound);
    verifyUnsuccessful(f.messages);
    // Past the holes at once: the data at the end is all that is read.
    const QString caption = QStringLiteral("Searching for: \"absent\"");
    QCOMPARE(f.ui.searchLabelTexts, (QStringList{caption, QStringLiteral("Searching 0%"),
                                                 QStringLiteral("Searching 100%"), caption}));
}

QTEST_MAIN(TestSearchEngine)
#include "tst_search_engine.moc"

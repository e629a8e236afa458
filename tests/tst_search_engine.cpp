/*
 * Drives the search engine over files on disk and checks, besides the hits, what each command
 * reads, draws, reports and leaves behind. A new search runs from the file's start and keeps the
 * block its hit lies in; ShowHit then moves the thumb and draws, and Find next and Find previous
 * go on from the kept position. Hits and planted offsets are 0-based, while ReadOffset,
 * HitLineOffset and SearchPos are 1-based, hence many expected values one greater. Blocks overlap
 * by the text's length minus one, so for "xyz" they begin 32766 bytes apart, and the expected read
 * counts rest on that. Callbacks before reads, at event passes and as boxes show let a test look
 * at the state, change the file or cancel in mid-command.
 */
#include "support/search_fixture.h"

#include "app/message_service.h"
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
/// count bytes of filler (no 'x', 'X' or 'y') with text put at each 0-based offset.
QByteArray fileWith(int64_t count, const QByteArray &text, std::initializer_list<int64_t> at) {
    // The result keeps count bytes only while each offset plus the text's length stays within
    // count; past the end, replace would make the array longer. Where two copies overlap, the
    // later one in the list wins.
    QByteArray bytes(count, '.');
    for (const int64_t offset : at)
        bytes.replace(offset, text.size(), text);
    return bytes;
}
} // namespace

// Each test function builds its own SearchFixture, so no search state, view or message passes from
// one test or data row to the next. Qt Test pairs a slot with the one of the same name ending in
// _data and runs it once for each row.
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
    void noHitRestoresView();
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
    void searchesNear2To63_data();
    void searchesNear2To63();
};

// The view's offset is the start of the hit's 16-byte line, made 1-based: hitOffset0 / 16 * 16 +
// 1. For 0x12F this gives 0x120 + 1 = 0x121, and the label shows the 0-based 0x120.
void TestSearchEngine::hitMovesViewToHitLine_data() {
    QTest::addColumn<qint64>("hitOffset0");
    QTest::addColumn<qint64>("readOffset");
    QTest::addColumn<QByteArray>("label");

    QTest::newRow("first byte") << qint64(0) << qint64(1) << QByteArray("000000");
    QTest::newRow("16th byte of a line") << qint64(15) << qint64(1) << QByteArray("000000");
    QTest::newRow("17th byte") << qint64(16) << qint64(17) << QByteArray("000010");
    QTest::newRow("16th byte of line 0x120")
        << qint64(0x12F) << qint64(0x121) << QByteArray("000120");
    // The hit is past the first 32768 bytes, so its offset has to be put together from the block's
    // start and the place in it: 32766 + 7244 = 40010. The line starts at 2500 * 16 = 40000, which
    // is 0x9C40.
    QTest::newRow("second block") << qint64(40010) << qint64(40001) << QByteArray("009C40");
}

void TestSearchEngine::hitMovesViewToHitLine() {
    QFETCH(qint64, hitOffset0);
    QFETCH(qint64, readOffset);
    QFETCH(QByteArray, label);

    SearchFixture f;
    f.open(fileWith(50000, "xyz", {hitOffset0}));
    f.newSearch("xyz", 0);
    QVERIFY(f.st.Search.SearchFound);
    QCOMPARE(f.hitOffset0(), hitOffset0);
    QCOMPARE(f.st.View.ReadOffset, readOffset);
    QCOMPARE(f.st.Hit.SavedOffset, readOffset);
    QCOMPARE(f.st.Hit.HitLineOffset, readOffset);
    QCOMPARE(f.st.Hit.HitLineLabel, label);
    // The page starting at the hit line is in PageBuffer; nothing is drawn yet.
    QCOMPARE(f.st.View.PageBuffer.left(3), QByteArray(hitOffset0 % 16 == 0 ? "xyz" : "..."));
    // A full page, since at least 256 bytes follow every hit line used here; near the file's end
    // the page would be shorter.
    QCOMPARE(f.st.View.PageBuffer.size(), 256);
    QVERIFY(!f.st.Scroll.IgnoreScrollChange);
    // No 1-based offset equals -1, so the next render cannot take this page for one already drawn.
    QCOMPARE(f.st.Render.LastRenderOffset, qint64(-1));
}

// Only the overlap makes this hit visible: the first block ends after the "x" at 32767, and the
// second begins at 32766 and so holds all of "xyz" from its second byte on. With blocks laid end
// to end, neither would hold the whole text.
void TestSearchEngine::occurrenceAcrossBlockBoundaryIsFound() {
    // The text's first byte is the first block's last byte (file offset 32768).
    SearchFixture f;
    f.open(fileWith(70000, "xyz", {32767}));
    f.newSearch("xyz", 0);
    QVERIFY(f.st.Search.SearchFound);
    QCOMPARE(f.hitOffset0(), qint64(32767));
    QCOMPARE(f.st.View.ReadOffset, qint64(32753));
}

// The search goes on one byte after a hit's first byte, not after its last. In "xxx" at 100 this
// gives 100 and 101, while 102 has only one "x" left; going on by the text's length would miss
// 101.
void TestSearchEngine::findNextContinuesAfterPreviousHit() {
    // Two equal bytes in a run of three are found at its first and second byte.
    SearchFixture f;
    f.open(fileWith(1000, "xxx", {100}));
    // The extra parentheses keep the comma in the braces from splitting the macro's argument.
    // allHits runs on until the search fails, which accounts for the one box checked next.
    QCOMPARE(f.allHits("xx", 0), (std::vector<int64_t>{100, 101}));
    QVERIFY_ONE_BOX(f.messages, QStringLiteral("Search Unsuccessful"), 48,
                    QStringLiteral("Warning!"));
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
    // The search now keeps the block from 0 to 32768. The rows with an answer at 10 or 20000 lie
    // inside it, while 50000 lies beyond it.
    QCOMPARE(f.hitOffset0(), qint64(10));
    const auto direction =
        forward ? SearchEngine::Direction::Forward : SearchEngine::Direction::Backward;
    // The direction given here must be that of the command that follows, because the same offset
    // means "from here on" for one and "before here" for the other.
    f.engine.continueFrom(from, direction);
    if (forward)
        f.engine.FindNext();
    else
        f.engine.FindPrevious();
    if (hit < 0) {
        QVERIFY(!f.st.Search.SearchFound);
        QVERIFY_ONE_BOX(f.messages, QStringLiteral("Search Unsuccessful"), 48,
                        QStringLiteral("Warning!"));
        // Nothing to continue now: a position from outside changes that not.
        f.engine.continueFrom(0, SearchEngine::Direction::Forward);
        // SearchPos 0 marks that there is no search to continue. Were continueFrom to set it, the
        // next Find next would run a search that has already ended instead of only beeping.
        QCOMPARE(f.st.Search.SearchPos, qint64(0));
        return;
    }
    QVERIFY(f.st.Search.SearchFound);
    QCOMPARE(f.hitOffset0(), hit);
    QVERIFY(f.messages.boxes.empty());
}

// Both occurrences lie in the first 32768 bytes, so the block read for the first hit also answers
// the second.
void TestSearchEngine::findNextInsideKeptBlockReadsNoBlock() {
    SearchFixture f;
    FailingFile *file = f.openFailing(fileWith(60000, "xyz", {10, 20000}));
    f.newSearch("xyz", 0);
    QVERIFY(f.st.Search.SearchFound);
    f.engine.ShowHit();
    // Taken after ShowHit, so that reads made by the new search and by showing its hit are not put
    // down to Find next.
    const int reads = file->reads;
    f.engine.FindNext();
    QVERIFY(f.st.Search.SearchFound);
    QCOMPARE(f.hitOffset0(), qint64(20000));
    // Nothing at all: the page at the hit line lies in the kept block too.
    QCOMPARE(file->reads, reads);
}

// The blocks begin at 0, 32766, 65532, 98298 and 131064. The first is kept from the hit at 10, so
// Find next reads the other four, and the last of them reaches to 163832 and holds 150000.
void TestSearchEngine::findNextReadsFollowingBlocks() {
    SearchFixture f;
    FailingFile *file = f.openFailing(fileWith(200000, "xyz", {10, 150000}));
    f.newSearch("xyz", 0);
    f.engine.ShowHit();
    const int reads = file->reads;
    f.engine.FindNext();
    QVERIFY(f.st.Search.SearchFound);
    QCOMPARE(f.hitOffset0(), qint64(150000));
    // Blocks 2 to 5 (the hit lies in the fifth block), then the page.
    QCOMPARE(file->reads, reads + 4 + 1);
    // SearchPos is the 1-based start of the kept block, not of the hit: 1 + 4 * 32766 = 131065.
    // The hit's place within the block is held apart from it, in SearchIndex.
    QCOMPARE(f.st.Search.SearchPos, qint64(1 + 4 * (32768 - 2)));
}

// Both reads are cut at the file's end: the block asks for 1000 bytes instead of 32768, and the
// page from the hit line at 990 / 16 * 16 = 976 asks for the 24 bytes that are left instead of
// 256.
void TestSearchEngine::shortFileIsOneBlock() {
    SearchFixture f;
    ProbeFile *file = f.openProbe(fileWith(1000, "xyz", {990}));
    std::vector<std::pair<int64_t, int64_t>> reads;
    file->beforeRead = [&reads](int64_t pos, int64_t n) { reads.emplace_back(pos, n); };
    f.newSearch("xyz", 0);
    QVERIFY(f.st.Search.SearchFound);
    QCOMPARE(f.hitOffset0(), qint64(990));
    // The block is the whole file; then the renderer reads the page from the hit line.
    QCOMPARE(reads, (std::vector<std::pair<int64_t, int64_t>>{{0, 1000}, {976, 24}}));
}

// Ignoring case joins only A to Z with a to z. The last three rows use bytes that differ by 0x20
// just as letter pairs do, so a comparison that merely masks that bit would give false hits on
// them.
void TestSearchEngine::ignoreCase_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("mode");
    QTest::addColumn<qint64>("firstHit");

    // The file holds "Hello", "HELLO", "hello" and "h\xC9llo" at 100, 200, 300, 400.
    QTest::newRow("exact lower") << QByteArray("hello") << 0 << qint64(300);
    // With case kept, "Hello" at 100 is passed over although it comes first; the same letters with
    // case ignored stop there.
    QTest::newRow("exact upper") << QByteArray("HELLO") << 0 << qint64(200);
    QTest::newRow("ignore case lower") << QByteArray("hello") << 1 << qint64(100);
    QTest::newRow("ignore case mixed") << QByteArray("hElLo") << 1 << qint64(100);
    QTest::newRow("exact no hit") << QByteArray("hELLO") << 0 << qint64(-1);
    // 0xC9 and 0xE9 differ only in the bit 0x20, yet neither is an ASCII letter, so the text must
    // not match the bytes at 400.
    QTest::newRow("high bytes do not fold") << QByteArray("h\xE9llo") << 1 << qint64(-1);
    // The letters around the high byte fold while the byte itself matches as it is, so "H\xC9LLO"
    // finds "h\xC9llo" at 400.
    QTest::newRow("high bytes exact") << QByteArray("H\xC9LLO") << 1 << qint64(400);
    // "@" is 0x40 and the backquote 0x60. The file is filled with backquotes, so folding these two
    // would report a hit at offset 0.
    QTest::newRow("at and backquote differ") << QByteArray("@") << 1 << qint64(-1);
}

void TestSearchEngine::ignoreCase() {
    QFETCH(QByteArray, text);
    QFETCH(int, mode);
    QFETCH(qint64, firstHit);

    SearchFixture f;
    QByteArray bytes(1000, '`');
    bytes.replace(100, 5, "Hello").replace(200, 5, "HELLO").replace(300, 5, "hello");
    // A hex escape takes in all hex digits that follow; it ends after C9 here because "l" is not
    // one, so the text has five bytes and the file keeps its length.
    bytes.replace(400, 5, "h\xC9llo");
    f.open(bytes);
    f.newSearch(text, mode);
    QCOMPARE(f.st.Search.SearchFound, firstHit >= 0);
    if (firstHit >= 0)
        QCOMPARE(f.hitOffset0(), firstHit);
}

// A new search that finds nothing puts the view back and stays silent: no box, no beep and no
// drawing. Telling the user is left to whoever started the search, unlike Find next, which reports
// its own failure.
void TestSearchEngine::noHitRestoresView() {
    SearchFixture f;
    const QByteArray bytes = countingBytes(5000);
    f.open(bytes);
    f.st.View.ReadOffset = 1025;
    // A marker that no read of this file could give, so that the check below proves the page was
    // filled again from the file and not just left alone.
    f.st.View.PageBuffer = "stale";
    f.surface.ops.clear();
    f.newSearch("nowhere", 0);

    QVERIFY(!f.st.Search.SearchFound);
    QCOMPARE(f.st.View.ReadOffset, qint64(1025));
    QCOMPARE(f.st.Hit.SavedOffset, qint64(1025));
    QCOMPARE(f.st.View.PageBuffer, bytes.mid(1024, 256));
    QCOMPARE(f.st.Render.LastRenderOffset, qint64(-1));
    // Without a hit there is nothing to continue from, so the block's memory is given up too.
    QCOMPARE(f.engine.keptBlockSize(), 0);
    QVERIFY(f.surface.ops.empty());
    QVERIFY(f.messages.boxes.empty());
    QCOMPARE(f.messages.beeps, 0);
    QVERIFY(!f.ui.searchLabelVisible);
    QVERIFY(!f.ui.busyCursor);

    // The next render draws, although its offset was drawn before.
    f.st.Render.LastRenderOffset = -1;
    int count = 256;
    f.renderer.RenderLines(count);
    // 256 bytes at 16 to a line make 16 rows, each drawn by one text operation.
    QCOMPARE(f.surface.textOps().size(), size_t(16));
}

// The label and the busy cursor must be up before the first read, since a slow read would
// otherwise leave the user without a sign of work, and they must stay up until the page at the hit
// has been read.
void TestSearchEngine::busyStateShownBeforeFirstRead() {
    SearchFixture f;
    ProbeFile *file = f.openProbe(fileWith(100000, "xyz", {90000}));
    int readsWhileBusy = 0;
    int reads = 0;
    file->beforeRead = [&](int64_t, int64_t) {
        ++reads;
        // The condition adds 1 only when label and cursor are both on, so equality with the number
        // of reads below means that not one read ran outside the busy state.
        readsWhileBusy += f.ui.searchLabelVisible && f.ui.busyCursor;
    };
    f.newSearch("xyz", 0);
    QVERIFY(f.st.Search.SearchFound);
    // The blocks begin at 0, 32766 and 65532; the third reaches to 98300 and so holds 90000.
    QCOMPARE(reads, 4); // three blocks and the page
    QCOMPARE(readsWhileBusy, 4);
    QVERIFY(!f.ui.searchLabelVisible);
    QVERIFY(!f.ui.busyCursor);
}

// Moving the thumb from code fires the same change event as the user's drag. IgnoreScrollChange
// has to be on while that happens, or the view would be taken away from the hit line to where the
// thumb's coarser position points.
void TestSearchEngine::showHitMovesThumbQuietlyAndDrawsHitLineRed() {
    SearchFixture f;
    f.open(fileWith(100000, "xyz", {70000}));
    // A value unlike the thumb's new one, so that a scroll handled as the user's would show as a
    // change of LastScrollValue.
    f.st.Scroll.LastScrollValue = 3;
    bool quiet = false;
    f.ui.onScrollChange = [&](int) { quiet = f.st.Scroll.IgnoreScrollChange; };
    bool closedQuietly = false;
    f.newSearch("xyz", 0);
    f.surface.ops.clear();
    // The callback runs inside the quiet stretch as well, so scroll events caused by what it
    // closes are ignored too.
    f.engine.ShowHit([&] { closedQuietly = f.st.Scroll.IgnoreScrollChange; });

    QVERIFY(closedQuietly);
    QVERIFY(quiet);
    // The thumb counts pages of 256 bytes: 70001 / 256 = 273, rounded down.
    QCOMPARE(f.ui.value, 70001 / 256);
    QCOMPARE(f.st.Scroll.LastScrollValue, 3);
    QVERIFY(!f.st.Scroll.IgnoreScrollChange);
    // The flag serves one drawing only and is off again afterwards; the red row itself comes from
    // that one pass.
    QVERIFY(!f.st.Render.ShowSearchHit);
    QVERIFY(f.ui.findNextEnabled);
    const std::vector<RecordingSurface::Op> rows = f.surface.textOps();
    QCOMPARE(rows.size(), size_t(16));
    // 70000 is 0x11170 and a multiple of 16, so the hit begins the first row shown, and that row
    // alone is red.
    QVERIFY(rows[0].text.startsWith(" 011170"));
    QCOMPARE(rows[0].colour, Colour::Red);
    QCOMPARE(rows[1].colour, Colour::Black);
    QCOMPARE(f.redRows().size(), size_t(1));
}

// The view's offset is 90001, which would put the thumb at 90001 / 256 = 351. The range set here
// ends at 100, so the value is cut to that before it reaches the scroll bar.
void TestSearchEngine::thumbStopsAtScrollMaximum() {
    SearchFixture f;
    f.open(fileWith(100000, "xyz", {90000}));
    f.ui.setScrollRange(0, 100, 1, 4);
    f.newSearch("xyz", 0);
    f.engine.ShowHit();
    QCOMPARE(f.ui.value, 100);
}

// The red row is chosen by the line's offset and not by its label, since labels cut to six digits
// repeat every 0x1000000 bytes.
void TestSearchEngine::hitLineIsKnownByFullOffset() {
    // Lines 16 MiB apart have the same six-digit label.
    SearchFixture f;
    f.open(fileWith(0x1000000 + 4096, "xyz", {0x20}));
    f.newSearch("xyz", 0);
    f.engine.ShowHit();
    QCOMPARE(f.redRows().size(), size_t(1));

    f.surface.ops.clear();
    // This page begins at 0-based 0x1000020, whose last six digits are those of the hit line at
    // 0x20. A comparison of six-digit labels would colour its first row red.
    f.st.View.ReadOffset = 0x1000000 + 0x20 + 1;
    int count = 256;
    f.renderer.ReadAndShow(count);
    const std::vector<RecordingSurface::Op> rows = f.surface.textOps();
    QVERIFY(!rows.empty());
    QVERIFY(rows[0].text.startsWith(" 1000020   "));
    QVERIFY(f.redRows().empty());
}

// Running out of occurrences ends the search for good: SearchPos goes to 0, the Find next button
// is disabled, the callback runs and one box is shown. The view stays at the last hit.
void TestSearchEngine::findNextAfterLastHit() {
    SearchFixture f;
    f.open(fileWith(70000, "xyz", {5, 66000}));
    f.newSearch("xyz", 0);
    f.engine.ShowHit();
    f.engine.FindNext();
    QCOMPARE(f.hitOffset0(), qint64(66000));
    QVERIFY(f.ui.findNextEnabled);

    bool closed = false;
    f.engine.FindNext([&closed] { closed = true; });
    QVERIFY(!f.st.Search.SearchFound);
    QCOMPARE(f.st.Search.SearchPos, qint64(0));
    QVERIFY(!f.ui.findNextEnabled);
    QVERIFY(closed);
    QVERIFY_ONE_BOX(f.messages, QStringLiteral("Search Unsuccessful"), 48,
                    QStringLiteral("Warning!"));
    // The view went back to the last hit's page.
    QCOMPARE(f.st.View.ReadOffset, qint64(66001));

    // A further Find next only beeps.
    f.engine.FindNext();
    QCOMPARE(f.messages.boxes.size(), size_t(1));
    // One beep came with the box and one from the last Find next, which found no search to
    // continue.
    QCOMPARE(f.messages.beeps, 2);
}

// The text is in the file, but no search was begun, so Find next has no position to go on from and
// must return before it touches the file or the busy label.
void TestSearchEngine::findNextWithoutSearchOnlyBeeps() {
    SearchFixture f;
    FailingFile *file = f.openFailing(fileWith(1000, "xyz", {5}));
    const int reads = file->reads;
    f.engine.FindNext();
    QCOMPARE(f.messages.beeps, 1);
    QVERIFY(f.messages.boxes.empty());
    QCOMPARE(file->reads, reads);
    QVERIFY(!f.ui.searchLabelVisible);
}

// A failed read ends a new search as if there were nothing to continue: the view returns to its
// page, the block is dropped and SearchPos is 0. The user sees the read error alone, without
// "Search Unsuccessful" after it.
void TestSearchEngine::readErrorDuringNewSearch() {
    SearchFixture f;
    FailingFile *file = f.openFailing(fileWith(100000, "xyz", {90000}));
    f.st.View.ReadOffset = 257;
    file->failReadsWith = EIO;
    bool busyAtReport = false;
    // Runs while the box is up, and so tells that the busy label is taken down only after the
    // error has been reported.
    f.messages.onShow = [&] { busyAtReport = f.ui.searchLabelVisible; };
    f.newSearch("xyz", 0);

    QVERIFY_ONE_BOX(f.messages, QStringLiteral("File I/O Error\r\n") + ErrorText(EIO), 48,
                    QStringLiteral("Error!"));
    QVERIFY(busyAtReport);
    QVERIFY(!f.ui.searchLabelVisible);
    QVERIFY(!f.ui.busyCursor);
    QVERIFY(!f.st.Search.SearchFound);
    QCOMPARE(f.st.Search.SearchPos, qint64(0));
    QCOMPARE(f.st.View.ReadOffset, qint64(257));
    QCOMPARE(f.st.Render.LastRenderOffset, qint64(-1));
    QCOMPARE(f.engine.keptBlockSize(), 0);

    f.engine.FindNext();
    QCOMPARE(f.messages.boxes.size(), size_t(1));
    // The first beep belongs to the error box, the second to the Find next that had nothing to
    // continue.
    QCOMPARE(f.messages.beeps, 2);
}

// Unlike a new search, Find next reports its own end, so a read error here gives two boxes: first
// the error, then "Search Unsuccessful". The hit at 10 leaves the first block kept, and 90000 can
// only be reached by reading.
void TestSearchEngine::readErrorDuringFindNext() {
    SearchFixture f;
    FailingFile *file = f.openFailing(fileWith(100000, "xyz", {10, 90000}));
    f.newSearch("xyz", 0);
    f.engine.ShowHit();
    file->failReadsWith = EIO;
    f.engine.FindNext();

    // The read error, then the end of the search, each after one beep.
    QCOMPARE(f.messages.boxes.size(), size_t(2));
    QCOMPARE(f.messages.boxes[0].title, QStringLiteral("Error!"));
    QCOMPARE(f.messages.boxes[0].beepsBefore, 1);
    QCOMPARE(f.messages.boxes[1].text, QStringLiteral("Search Unsuccessful"));
    QCOMPARE(f.messages.boxes[1].beepsBefore, 1);
    QVERIFY(!f.ui.findNextEnabled);
    QVERIFY(!f.ui.searchLabelVisible);
    QVERIFY(!f.ui.busyCursor);

    file->failReadsWith = 0;
    f.engine.FindNext();
    QCOMPARE(f.messages.boxes.size(), size_t(2));
    // Two beeps came with the two boxes. The third shows that the search stays ended even though
    // reads work again.
    QCOMPARE(f.messages.beeps, 3);
}

// The hit is at the end of 3 MiB, so many blocks are read on the way. Only the last of them may
// remain in memory, which bounds what a search holds whatever the file's length.
void TestSearchEngine::keptBlockIsOneBlock() {
    SearchFixture f;
    f.open(fileWith(3 * 1024 * 1024, "xyz", {3 * 1024 * 1024 - 10}));
    f.newSearch("xyz", 1);
    QVERIFY(f.st.Search.SearchFound);
    QVERIFY(f.engine.keptBlockSize() <= SearchEngine::SearchBlockBytes);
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
    // An old time stamp, so that a rewrite within the clock's tick still shows.
    const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    QVERIFY(::utimensat(AT_FDCWD, f.st.View.OpenFileName.constData(), old, 0) == 0);
    f.newSearch("xyz", 0);
    QCOMPARE(f.hitOffset0(), qint64(100));
    f.engine.ShowHit();
    if (backward) {
        // Find previous needs a hit with another one before it, so the backward rows first move on
        // to 200.
        f.engine.FindNext();
        QCOMPARE(f.hitOffset0(), qint64(200));
    }

    QFile out(QFile::decodeName(f.st.View.OpenFileName));
    if (change == Change::Rewrite || change == Change::Move) {
        // ReadWrite does not truncate, so the file keeps its length and all 60000 bytes are
        // written over in place. A replaced file would be a new inode, which an already open
        // handle would not see.
        QVERIFY(out.open(QIODevice::ReadWrite)); // in place: the same inode
        out.write(change == Change::Move ? fileWith(60000, "xyz", {backward ? 60 : 100, 300})
                                         : fileWith(60000, "abc", {100, 200}));
        // Closing writes out what QFile has buffered; before that, the next search could still
        // read old bytes.
        out.close();
    } else if (change == Change::Truncate) {
        QVERIFY(::truncate(f.st.View.OpenFileName.constData(), 150) == 0);
    }
    // Every read but that of the page at the hit line.
    int blockReads = 0;
    // A read counts as the page only if it starts at the view's offset and asks for no more than
    // 256 bytes; a block starting at the same place asks for more.
    file->beforeRead = [&](int64_t pos, int64_t n) {
        blockReads += pos != f.st.View.ReadOffset - 1 || n > 256;
    };
    // Drops what ShowHit drew earlier, so that a red row found below can only come from the
    // command under test.
    f.surface.ops.clear();
    if (backward)
        f.engine.FindPrevious();
    else
        f.engine.FindNext();
    // Compares whether blocks were read and not how many, since the number depends on where the
    // search goes on.
    QCOMPARE(blockReads > 0, blockRead);
    if (nextHit < 0) {
        QVERIFY(!f.st.Search.SearchFound);
        QVERIFY_ONE_BOX(f.messages, QStringLiteral("Search Unsuccessful"), 48,
                        QStringLiteral("Warning!"));
        QVERIFY(f.redRows().empty());
    } else {
        QVERIFY(f.st.Search.SearchFound);
        QCOMPARE(f.hitOffset0(), nextHit);
        QVERIFY(f.messages.boxes.empty());
    }
}

/// The file is rewritten after the search read the block it keeps, while it
/// reads the page at the hit: Find next must read that block again.
void TestSearchEngine::findNextSeesAChangeMadeAsTheHitWasShown() {
    // The dangerous moment is between reading the block and showing its hit. If the file's state
    // were noted only after the page was read, the old block would seem to match the changed file
    // and Find next would report 200.
    SearchFixture f;
    ProbeFile *file = f.openProbe(fileWith(60000, "xyz", {100, 200}));
    const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    QVERIFY(::utimensat(AT_FDCWD, f.st.View.OpenFileName.constData(), old, 0) == 0);
    bool rewritten = false;
    // The block asks for 32768 bytes, so the first read of a page or less is the page at the hit.
    // The flag keeps later page reads from rewriting the file again.
    file->beforeRead = [&](int64_t, int64_t n) {
        if (rewritten || n > ViewState::PageBytes)
            return;
        QFile out(QFile::decodeName(f.st.View.OpenFileName));
        // QVERIFY in a lambda returns from the lambda only, so the test would run on after a
        // failure here; the check of rewritten after the search catches that. The file object goes
        // out of scope before the read goes on, which writes out its buffer.
        QVERIFY(out.open(QIODevice::ReadWrite));
        out.write(fileWith(60000, "xyz", {100, 300}));
        rewritten = true;
    };
    f.newSearch("xyz", 0);
    QVERIFY(rewritten);
    QCOMPARE(f.hitOffset0(), qint64(100));
    f.engine.FindNext();
    QVERIFY(f.st.Search.SearchFound);
    // The kept block still shows the text at 200, where the file now has filler; 300 is the first
    // occurrence the file really holds after 100.
    QCOMPARE(f.hitOffset0(), qint64(300));
}

// Reads would succeed here and only asking for the length fails. That must be reported once, as an
// I/O error, and not pass for an empty file in which nothing is found.
void TestSearchEngine::lengthFailureEndsTheSearch() {
    SearchFixture f;
    FailingFile *file = f.openFailing(fileWith(100000, "xyz", {10, 90000}));
    file->failLengthWith = EIO;
    f.newSearch("xyz", 0);
    QVERIFY_ONE_BOX(f.messages, QStringLiteral("File I/O Error\r\n") + ErrorText(EIO), 48,
                    QStringLiteral("Error!"));
    QVERIFY(!f.st.Search.SearchFound);
    QVERIFY(!f.ui.searchLabelVisible);
}

void TestSearchEngine::longTextGetsLongerBlocks_data() {
    using Read = std::pair<int64_t, int64_t>;
    // The expected reads follow one rule: 32768 bytes, or 16 times the text if that is more, at
    // most 8 MiB, yet at least twice the text. Each pair is a read's 0-based start and its length.
    QTest::addColumn<qint64>("textBytes");
    QTest::addColumn<qint64>("fileBytes");
    QTest::addColumn<Read>("firstRead");
    QTest::addColumn<Read>("secondRead");

    // The second block begins textBytes - 1 before the end of the first.
    QTest::newRow("2 KiB") << qint64(2048) << qint64(100000) << Read{0, 32768}
                           << Read{30721, 32768};
    // 16 * 2049 = 32784 is just above the usual block. The overlap is 2048 bytes, so the second
    // block begins at 32784 - 2048 = 30736.
    QTest::newRow("2 KiB and a byte: 16 times the text")
        << qint64(2049) << qint64(100000) << Read{0, 32784} << Read{30736, 32784};
    QTest::newRow("64 KiB: 1 MiB")
        << qint64(65536) << qint64(3 << 20) << Read{0, 1 << 20} << Read{983041, 1 << 20};
    // 16 * 524289 is 16 bytes above 8 MiB, so the bound applies. The second block begins at
    // 8388608 - 524288 = 7864320 and is cut to the 4718592 bytes left in the file.
    QTest::newRow("512 KiB and a byte: the 8 MiB bound")
        << qint64(524289) << qint64(12 << 20) << Read{0, 8 << 20} << Read{7864320, 4718592};
    // A block must be longer than the text for each read to cover new starting places, so twice
    // the text overrides the 8 MiB bound. The second read begins at 10485760 - 5242879 = 5242881
    // and ends with the file.
    QTest::newRow("5 MiB: twice the text")
        << qint64(5 << 20) << qint64(12 << 20) << Read{0, 10 << 20} << Read{5242881, 7340031};
}

void TestSearchEngine::longTextGetsLongerBlocks() {
    using Read = std::pair<int64_t, int64_t>;
    QFETCH(qint64, textBytes);
    QFETCH(qint64, fileBytes);
    // The alias is needed here: written out, the comma in the pair's template arguments would
    // split the macro's argument in two.
    QFETCH(Read, firstRead);
    QFETCH(Read, secondRead);

    SearchFixture f;
    ProbeFile *file = f.openProbe(QByteArray(fileBytes, '.'));
    std::vector<Read> reads;
    file->beforeRead = [&reads](int64_t pos, int64_t n) { reads.emplace_back(pos, n); };
    // The file holds no "x", so the search runs to the end and at least two block reads come
    // before any read of a page.
    f.newSearch(QByteArray(textBytes, 'x'), 0);
    QVERIFY(!f.st.Search.SearchFound);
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
        f.newSearch(text, 0);
        QCOMPARE(f.st.Search.SearchFound, firstHit >= 0);
        if (firstHit >= 0) {
            QCOMPARE(f.hitOffset0(), firstHit);
            f.engine.ShowHit();
        } else {
            // The search by itself leaves its position behind when nothing is found. Resetting it
            // to 0 is what makes the following command take the beep-only path.
            f.st.Search.SearchPos = 0; // as the find dialog ends a search without a hit
        }
    }
    if (truncateTo >= 0)
        QVERIFY(::truncate(f.st.View.OpenFileName.constData(), truncateTo) == 0);
    // Taken after the hit was shown, so the check at the end tells that a failed Find previous
    // leaves the view at that hit.
    const int64_t readOffset = f.st.View.ReadOffset;
    const int reads = file->reads;
    bool closed = false;
    f.engine.FindPrevious([&closed] { closed = true; });

    QVERIFY(!f.st.Search.SearchFound);
    QCOMPARE(f.st.Search.SearchPos, qint64(0));
    QVERIFY(!f.ui.findNextEnabled);
    QVERIFY(!f.ui.searchLabelVisible);
    if (beepOnly) {
        QCOMPARE(f.messages.beeps, 1);
        QVERIFY(f.messages.boxes.empty());
        // In the beep-only case the command returns before any read, and the callback is not run
        // either, since no search was ended.
        QCOMPARE(file->reads, reads);
        QVERIFY(!closed);
        return;
    }
    QCOMPARE(f.messages.boxes.size(), size_t(1));
    QCOMPARE(f.messages.boxes[0].text, QStringLiteral("Search Unsuccessful"));
    QCOMPARE(f.messages.boxes[0].title, QStringLiteral("Warning!"));
    QCOMPARE(f.messages.boxes[0].beepsBefore, 1);
    QVERIFY(closed);
    QCOMPARE(f.st.View.ReadOffset, readOffset);
    // A further Find previous only beeps.
    f.engine.FindPrevious();
    QCOMPARE(f.messages.boxes.size(), size_t(1));
    QCOMPARE(f.messages.beeps, 2);
}

// Changing direction must neither repeat the current hit nor skip one, and must read only what the
// kept block lacks. The lists of reads pin down both where each block starts and the order in
// which they come.
void TestSearchEngine::findPreviousAndFindNextTakeTurns() {
    using Read = std::pair<int64_t, int64_t>;
    SearchFixture f;
    ProbeFile *file = f.openProbe(fileWith(200000, "xyz", {10, 100, 150000}));
    std::vector<Read> reads;
    file->beforeRead = [&reads](int64_t pos, int64_t n) { reads.emplace_back(pos, n); };
    f.newSearch("xyz", 0);
    f.engine.ShowHit();
    f.engine.FindNext();
    f.engine.FindNext();
    QCOMPARE(f.hitOffset0(), qint64(150000));

    // From the block at 131064 the steps back are 32766 bytes each: 98298, 65532, 32766, 0. The
    // block at 0 holds both 10 and 100, and going backward its last occurrence, 100, is the one to
    // report; the page then starts at 100 / 16 * 16 = 96.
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
        QVERIFY(f.st.Search.SearchFound);
        QCOMPARE(f.hitOffset0(), step.hit);
        // Equal lists also rule out a needless second read of the kept block when the direction
        // turns.
        QCOMPARE(reads, step.reads);
        QCOMPARE(f.redRows().size(), size_t(1));
    }
    QVERIFY(f.messages.boxes.empty());
}

// Each command is cancelled once early and once late. A cancel must come before the block with the
// hit is searched, or the command would end by itself.
void TestSearchEngine::cancelLeavesTheSearchAsBefore_data() {
    QTest::addColumn<Command>("command");
    QTest::addColumn<int>("cancelAfterReads"); // blocks read when the cancel comes
    QTest::addColumn<qint64>("hitAfter");      // what the command finds after the cancel

    // Ten blocks; the text at 10 and in the last block, at 320000.
    QTest::newRow("new search, first block") << Command::New << 1 << qint64(10);
    QTest::newRow("new search, last block") << Command::New << 10 << qint64(10);
    QTest::newRow("Find next, first block") << Command::Next << 1 << qint64(320000);
    // The first block is kept from the hit at 10, so Find next needs nine more and the ninth holds
    // 320000. Cancelling after eight stops it just before that one.
    QTest::newRow("Find next, last block") << Command::Next << 8 << qint64(320000);
    QTest::newRow("Find previous, first block") << Command::Previous << 1 << qint64(10);
    // The mirror case: the tenth block is kept, the eighth read is the second block, and the first
    // block with the hit at 10 is still to come.
    QTest::newRow("Find previous, last block") << Command::Previous << 8 << qint64(10);
}

void TestSearchEngine::cancelLeavesTheSearchAsBefore() {
    QFETCH(Command, command);
    QFETCH(int, cancelAfterReads);
    QFETCH(qint64, hitAfter);

    SearchFixture f;
    const QByteArray bytes = fileWith(327680, "xyz", {10, 320000});
    ProbeFile *file = f.openProbe(bytes);
    int64_t now = 0;
    // Each look at the clock is 100 ms after the last, which is enough for an event pass at every
    // checkpoint, so the cancel can come after any chosen block.
    f.engine.setClock([&now] { return now += 100; });
    // The added byte occurs nowhere in the file, so the new search passes over "xyz" at 10 and
    // really reaches the tenth block. With "xyz" alone it would end in the first.
    const QByteArray text = command == Command::New ? "xyz\x01" : "xyz";
    if (command != Command::New) {
        f.newSearch(text, 0);
        f.engine.ShowHit();
        if (command == Command::Previous)
            f.engine.FindNext();
        QVERIFY(f.st.Search.SearchFound);
    }
    // The user has scrolled away from the hit meanwhile.
    f.st.View.ReadOffset = 1025;
    int count = 256;
    f.renderer.ReadAndShow(count);
    // The position, the index and the found flag together are what Find next goes on from; all
    // three must be the same after the cancel.
    const int64_t searchPos = f.st.Search.SearchPos;
    const int searchIndex = f.st.Search.SearchIndex;
    const bool found = f.st.Search.SearchFound;
    const bool findNextEnabled = f.ui.findNextEnabled;

    int blockReads = 0;
    // Counts blocks only: a page read asks for at most 256 bytes.
    file->beforeRead = [&](int64_t, int64_t n) { blockReads += n > 256; };
    bool searchingDuringEvents = true;
    // Event passes happen inside the running search, where a user's key press could start another
    // command. Such a command must return at once without a beep or a change of state, which the
    // unchanged values below confirm.
    f.ui.onProcessEvents = [&] {
        searchingDuringEvents = searchingDuringEvents && f.engine.searching();
        // Commands given meanwhile do nothing.
        f.engine.FindNext();
        f.engine.FindPrevious();
        if (blockReads == cancelAfterReads)
            f.engine.cancelSearch();
    };
    f.surface.ops.clear();
    if (command == Command::New)
        f.newSearch(text, 0);
    else if (command == Command::Next)
        f.engine.FindNext();
    else
        f.engine.FindPrevious();

    QVERIFY(f.engine.searchCancelled());
    QVERIFY(searchingDuringEvents);
    QVERIFY(!f.engine.searching());
    // The cancel takes effect at the checkpoint where it is given: no further block is read.
    QCOMPARE(blockReads, cancelAfterReads);
    QCOMPARE(f.st.View.ReadOffset, qint64(1025));
    QCOMPARE(f.st.View.PageBuffer, bytes.mid(1024, 256));
    QCOMPARE(f.st.Search.SearchPos, searchPos);
    QCOMPARE(f.st.Search.SearchIndex, searchIndex);
    QCOMPARE(f.st.Search.SearchFound, found);
    QCOMPARE(f.ui.findNextEnabled, findNextEnabled);
    QVERIFY(f.messages.boxes.empty());
    QCOMPARE(f.messages.beeps, 0);
    // The page is put back in the buffer but not drawn, since the screen still shows it.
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
    QVERIFY(f.st.Search.SearchFound);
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
    f.open(QByteArray(327680, '.')); // ten blocks of 32768 bytes for a one-byte text
    int calls = 0;
    // Past the list's end the last value is given again, so a surplus look cannot read out of
    // range; the count of calls below would show it.
    f.engine.setClock([&] { return clock[std::min<qsizetype>(calls++, clock.size() - 1)]; });
    f.engine.setSearchCaption(QStringLiteral("Searching for: \"x\""));
    f.ui.searchLabelTexts.clear();
    // Position 0 makes SearchFile go over the whole file in either direction, so both give the
    // same number of looks.
    f.st.Search.SearchPos = 0;
    f.st.Search.SearchText = "x";
    f.engine.SearchFile(backward ? SearchEngine::Direction::Backward
                                 : SearchEngine::Direction::Forward);
    QVERIFY(!f.st.Search.SearchFound);
    // One look at the start, ten before the blocks and one at the end.
    QCOMPARE(calls, 12);
    QCOMPARE(f.ui.eventPasses, eventPasses);
    QCOMPARE(f.ui.searchLabelTexts, labelTexts);
}

/// Count answers in a box of its own, draws nothing, and leaves the view,
/// the page and the search where they were: Find next goes on from the hit.
void TestSearchEngine::countLeavesViewAndSearch() {
    SearchFixture f;
    FailingFile *file = f.openFailing(fileWith(100000, "xyz", {10, 5000, 40000, 99990}));
    f.newSearch("xyz", 0);
    f.engine.ShowHit();
    f.engine.FindNext();
    QCOMPARE(f.hitOffset0(), qint64(5000));
    const int64_t readOffset = f.st.View.ReadOffset;
    // Built from pointer and length, this holds its own copy of the bytes, so a later write into
    // the page buffer cannot change it as well.
    const QByteArray page(f.st.View.PageBuffer.data(), f.st.View.PageBuffer.size());
    const SearchState search = f.st.Search;
    f.surface.ops.clear();
    f.engine.Count();
    QVERIFY_ONE_BOX(f.messages, QStringLiteral("4 occurrences"), 64, QStringLiteral("Nibbler"));
    QVERIFY(f.surface.ops.empty());
    QCOMPARE(f.st.View.ReadOffset, readOffset);
    QCOMPARE(f.st.View.PageBuffer, page);
    QCOMPARE(f.st.Search.SearchPos, search.SearchPos);
    QCOMPARE(f.st.Search.SearchIndex, search.SearchIndex);
    QVERIFY(f.st.Search.SearchFound);
    QVERIFY(!f.ui.searchLabelVisible);
    QVERIFY(!f.ui.busyCursor);
    f.engine.FindNext();
    // The count went past 40000 and 99990, but Find next still goes on from 5000, as if nothing
    // had happened in between.
    QCOMPARE(f.hitOffset0(), qint64(40000));

    // A read error ends the count with the File I/O box alone.
    f.messages.boxes.clear();
    // Set only now, after the successful count and Find next, so the error falls on this count
    // alone. A partial number must not be shown with it.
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
    // One occurrence at the start and one in the very last byte, so the full count of 2 is reached
    // only if the last block is read too.
    bytes[5] = 'x';
    bytes[100 * 32768 - 1] = 'x';
    ProbeFile *file = f.openProbe(bytes);
    f.newSearch("x", 0);
    f.engine.ShowHit();
    f.engine.setSearchCaption(QStringLiteral("Searching for: \"x\""));
    int64_t now = 0;
    f.engine.setClock([&now] { return now += 100; });
    f.ui.searchLabelTexts.clear();
    int blockReads = 0;
    file->beforeRead = [&](int64_t, int64_t n) { blockReads += n > 256; };
    f.ui.onProcessEvents = [&] {
        // With -1 this is not true at any pass, so the count runs to its end.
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
    // The last text is the caption put back after the count, so the one before it is the last
    // progress shown.
    QCOMPARE(f.ui.searchLabelTexts.at(f.ui.searchLabelTexts.size() - 2), lastProgress);
    QCOMPARE(f.ui.searchLabelTexts.back(), QStringLiteral("Searching for: \"x\""));
    QVERIFY(!f.ui.searchLabelVisible);
    QVERIFY(!f.ui.busyCursor);
    QVERIFY(!f.engine.searching());
    // The position of the search survives a count whether it ends or is cancelled.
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
    f.newSearch("xyz", 0);
    f.engine.ShowHit();
    int blockReads = 0;
    file->beforeRead = [&](int64_t, int64_t n) {
        // The order matters: the size is tested first, so reads of a page do not advance the block
        // number.
        if (n <= 256 || ++blockReads != atRead)
            return;
        if (truncateTo >= 0) {
            // The length asked for was worked out before this cut, so the read that follows
            // returns less than it asked for and the count must take that as the file's end.
            QVERIFY(::truncate(f.st.View.OpenFileName.constData(), truncateTo) == 0);
            return;
        }
        QFile out(QFile::decodeName(f.st.View.OpenFileName));
        QVERIFY(out.open(QIODevice::ReadWrite));
        out.write(fileWith(327680, "xyz", {20}));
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
    // A file system that does not track holes reports the first one at the file's end, so both no
    // answer and an answer of size or more mean that nothing could be skipped.
    const std::optional<int64_t> hole = file->nextHoleAt(0);
    if (!hole || *hole >= size)
        QSKIP("the file system here reports no holes");
    int64_t bytesRead = 0;
    file->beforeRead = [&](int64_t, int64_t n) { bytesRead += n; };

    // The steps build on each other, since each goes on from the state the one before left. After
    // a step that finds nothing the search has ended, which is why a new one follows. For four
    // zeros, 0 and 1 are both hits because occurrences may overlap.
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
        // Set back for each step, so the limit below holds for single commands; six full blocks
        // make 196608 bytes and just fit.
        bytesRead = 0;
        if (qstrcmp(step.command, "new") == 0) {
            f.newSearch(step.text, 0);
            if (f.st.Search.SearchFound)
                f.engine.ShowHit();
        } else if (qstrcmp(step.command, "next") == 0) {
            f.engine.FindNext();
        } else {
            f.engine.FindPrevious();
        }
        QCOMPARE(f.st.Search.SearchFound, step.hit >= 0);
        if (step.hit >= 0)
            QCOMPARE(f.hitOffset0(), step.hit);
        // A few blocks at the data and the pages: never the holes' 1 GiB.
        QVERIFY2(bytesRead < 200000, qPrintable(QString::number(bytesRead)));
    }
    // The two boxes come from the Find next and the Find previous that found nothing; the new
    // searches add none.
    QCOMPARE(f.messages.boxes.size(), size_t(2));
}

void TestSearchEngine::searchesNear2To63_data() {
    QTest::addColumn<qint64>("length");
    QTest::addColumn<Command>("command");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<qint64>("from"); // 0-based: where a continued search goes on from
    QTest::addColumn<qint64>("hit");  // 0-based; -1: "Search Unsuccessful"
    const struct {
        const char *name;
        qint64 length;
    } files[] = {
        {"2^63 - 1", INT64_MAX},
        {"2^63 - 16", INT64_MAX - 15},
        {"2^62", qint64(1) << 62},
    };
    for (const auto &f : files) {
        // The last place at which six bytes fit. For a length of 2^63 - 1 this is 2^63 - 7, so
        // adding a block of 32768 bytes to it would leave 64 bits.
        const qint64 last = f.length - 6; // "needle" ends at the last byte
        QTest::addRow("%s: a new search finds the text a few lines before the end", f.name)
            << f.length << Command::New << QByteArray("needle") << qint64(0) << f.length - 0x300;
        QTest::addRow("%s: Find next finds the text that ends the file", f.name)
            << f.length << Command::Next << QByteArray("needle") << f.length - 0x100 << last;
        // Five bytes are left from here, fewer than the text has, so the search must end without a
        // block that could hold it.
        QTest::addRow("%s: Find next after the last one", f.name)
            << f.length << Command::Next << QByteArray("needle") << last + 1 << qint64(-1);
        QTest::addRow("%s: Find previous from the last one", f.name)
            << f.length << Command::Previous << QByteArray("needle") << last << f.length - 0x300;
        // The 16 bytes before the end start with ten zeros ahead of "needle", so four zeros are
        // found exactly where the search goes on.
        QTest::addRow("%s: zeros just before the end", f.name)
            << f.length << Command::Next << QByteArray(4, '\0') << f.length - 0x10
            << f.length - 0x10;
        // The search covers the whole length, so the percentage is worked out on offsets near
        // 2^63, where multiplying by 100 first would overflow.
        QTest::addRow("%s: a text that is not there, with progress shown", f.name)
            << f.length << Command::New << QByteArray("absent") << qint64(0) << qint64(-1);
    }
}

/// Searches over sparse files whose ends lie just below 2^63 (on tmpfs): no
/// sum of an offset and a block, a text or the progress leaves 64 bits (the
/// sanitizer build checks them), and the hit at the very end is found.
void TestSearchEngine::searchesNear2To63() {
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
    SearchFixture f;
    f.openProbePath(path);
    // Every checkpoint a second after the last: the progress is worked out at each.
    int64_t now = 0;
    // Steps of a second are above both the event and the progress limits, so no checkpoint skips
    // the calculation.
    f.engine.setClock([&] { return now += 1000; });
    f.st.Search.SearchText = text;
    f.st.Search.SearchCompareMode = CompareMode::Exact;
    if (command == Command::New) {
        f.newSearch(text, 0);
    } else {
        // As if the previous hit had been at from - 1 (from for Find previous).
        const bool next = command == Command::Next;
        // Puts a previous hit at the wanted place without searching up to it: a block starting
        // there with the hit at its first byte, index 1. For Find next from 20 the previous hit is
        // at 19, whose 1-based position is 20.
        f.st.Search.SearchPos = (next ? from - 1 : from) + 1;
        f.st.Search.SearchIndex = 1;
        if (next)
            f.engine.FindNext();
        else
            f.engine.FindPrevious();
    }
    if (hit < 0) {
        QVERIFY(!f.st.Search.SearchFound);
        // Of the commands used here only Find next reports its failure itself; a new search leaves
        // that to its caller, so no box may be there.
        if (command == Command::Next)
            QVERIFY_ONE_BOX(f.messages, QStringLiteral("Search Unsuccessful"), StyleExclamation,
                            QStringLiteral("Warning!"));
        else
            QVERIFY(f.messages.boxes.empty());
        return;
    }
    QVERIFY(f.messages.boxes.empty());
    QVERIFY(f.st.Search.SearchFound);
    QCOMPARE(f.hitOffset0(), hit);
    // Dividing before adding keeps the sum within 64 bits: for a hit at 2^63 - 7 the line starts
    // at 2^63 - 16, and the 1-based offset is 2^63 - 15.
    QCOMPARE(f.st.Hit.HitLineOffset, hit / 16 * 16 + 1);
}

// Runs the tests with an event loop but without a display. The moc output has to be included after
// it because the Q_OBJECT class is defined in this source and not in a header.
QTEST_GUILESS_MAIN(TestSearchEngine)
#include "tst_search_engine.moc"

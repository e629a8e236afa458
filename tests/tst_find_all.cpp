// Search > Find all through the search's controller: its list against the
// plain search (holes, block edges, overlaps, several threads), the cap of a
// million hits, a file that shrinks while the list fills, the rows as they
// are drawn, going to a row's hit, the window's title; and the other hits of
// the page on view, in light red.
#include "support/ui/search_fixture.h"

#include "app/colours.h"
#include "search/form_results.h"
#include "support/message_checks.h"
#include "view/display_surface.h"

#include <QFile>
#include <QListView>
#include <QPushButton>
#include <QTest>

#include <cerrno>
#include <numeric>
#include <random>
#include <unistd.h>

using Hits = std::vector<int64_t>;
Q_DECLARE_METATYPE(Hits)

namespace {
using Outcome = SearchController::Outcome;

/// Random bytes of noise with text put at each of at.
QByteArray dataWith(int64_t size, const QByteArray &noise, const QByteArray &text,
                    std::initializer_list<int64_t> at, uint32_t seed) {
    std::mt19937 random(seed);
    QByteArray data(size, Qt::Uninitialized);
    for (char &c : data)
        c = noise[static_cast<qsizetype>(random() % noise.size())];
    for (const int64_t offset : at)
        data.replace(offset, text.size(), text);
    return data;
}

/// The rows of the list as they are drawn.
QStringList rowTexts(HitListModel &list, int from, int count) {
    QStringList rows;
    for (int r = from; r < from + count && r < list.rowCount(); ++r)
        rows << list.index(r).data().toString();
    return rows;
}

bool stale(HitListModel &list, int row) {
    return list.index(row).data(HitListModel::StaleRole).toBool();
}

/// The inks of the other hits, as byte ranges.
std::vector<ByteRange> otherHits(const SearchFixture &f) {
    std::vector<ByteRange> ranges;
    for (const ByteInk &ink : f.renderer.inks(Renderer::InkLayer::OtherHits)) {
        if (ink.colour != Colour::LightRed)
            return {};
        ranges.push_back(ink.bytes);
    }
    return ranges;
}
} // namespace

class TestFindAll : public QObject {
    Q_OBJECT

private slots:
    void listsThePlainSearchsHits_data();
    void listsThePlainSearchsHits();
    void aMillionHitsAtMost();
    void aFileThatShrinksWhileTheListFills();
    void rowsAsTheyAreDrawn();
    void aRowsHitIsShownAsFindNextShowsOne();
    void cancelKeepsWhatWasFound();
    void titles_data();
    void titles();
    void stretchesOfTheHits();
    void otherHitsOfThePageOnView();
};

void TestFindAll::listsThePlainSearchsHits_data() {
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("text"); // typed, in Character mode
    QTest::addColumn<bool>("holes");      // told of holes where the data is zeros
    QTest::addColumn<bool>("threads");    // the file read on several threads
    QTest::addColumn<QString>("title");

    // Blocks of 32 KiB: the text put across their edges.
    const QByteArray edges = dataWith(200000, "abc", "xyz", {0, 32766, 65531, 99999, 199997}, 1);
    const QByteArray overlaps = dataWith(100000, "aab", "aaa", {40000}, 2);
    QByteArray sparse(300000, '\0');
    sparse.replace(1000, 3, "xyz");
    sparse.replace(150000, 3, "xyz");
    sparse.replace(299997, 3, "xyz");
    for (const bool threads : {false, true}) {
        const char *on = threads ? "threads" : "one thread";
        QTest::addRow("block edges, %s", on)
            << edges << QByteArray("xyz") << false << threads << "Nibbler Results (5 hits)";
        QTest::addRow("overlapping, %s", on)
            << overlaps << QByteArray("aa") << false << threads << "Nibbler Results (44,279 hits)";
        QTest::addRow("holes, %s", on)
            << sparse << QByteArray("xyz") << true << threads << "Nibbler Results (3 hits)";
    }
}

/// The list holds every hit the plain search finds, overlapping ones and
/// those across block edges and claims too, in file order; the title says
/// how many.
void TestFindAll::listsThePlainSearchsHits() {
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, text);
    QFETCH(bool, holes);
    QFETCH(bool, threads);
    QFETCH(QString, title);
    const Hits expected = referenceHits(data, text, false);
    QVERIFY(expected.size() > 2);

    SearchFixture f;
    if (threads) {
        f.engine.setThreads({4, 8192, 4096});
        f.open(data);
    } else {
        ProbeFile *file = f.openProbe(data);
        if (holes) {
            file->holes = ProbeFile::Holes::Listed;
            file->listedHoles = {{0, 1000}, {1003, 150000}, {150003, 299997}};
        }
    }
    QCOMPARE(f.newSearch(text, 0), Outcome::Found);
    f.engine.FindAll();
    QCOMPARE(f.engine.resultsList().offsets(), expected);
    FormResults *window = f.engine.resultsWindow();
    QVERIFY(window && window->isVisible());
    QCOMPARE(window->windowTitle(), title);
    QVERIFY(!window->filling());
    QVERIFY(!f.engine.searching());
    QVERIFY(!f.ui.searchLabelVisible);
}

/// Past a million hits the list stops and the count goes on: 1 MiB and a
/// half of written zeros, every start a hit of one zero byte.
void TestFindAll::aMillionHitsAtMost() {
    constexpr int64_t size = 1572864;
    SearchFixture f;
    f.open(QByteArray(size, '\0'));
    QCOMPARE(f.newSearch(QByteArray(1, '\0'), 0), Outcome::Found);
    f.engine.FindAll();
    const Hits &listed = f.engine.resultsList().offsets();
    QCOMPARE(listed.size(), size_t(1'000'000));
    QCOMPARE(listed.front(), 0);
    QCOMPARE(listed.back(), 999'999);
    QVERIFY(std::is_sorted(listed.begin(), listed.end()));
    QCOMPARE(f.engine.resultsWindow()->windowTitle(),
             QStringLiteral("Nibbler Results (first 1,000,000 of 1,572,864 hits)"));
}

/// The file is cut short while the list fills: the list holds the hits of
/// what the reads found, and a row whose bytes are gone since is struck out
/// when drawn; going to it says "Search Unsuccessful".
void TestFindAll::aFileThatShrinksWhileTheListFills() {
    const QByteArray data = dataWith(200000, ".", "xyz", {10, 40000, 70000, 100000, 190000}, 3);
    SearchFixture f;
    ProbeFile *file = f.openProbe(data);
    const QByteArray path = f.doc().path();
    QCOMPARE(f.newSearch("xyz", 0), Outcome::Found);
    int blockReads = 0;
    file->beforeRead = [&](int64_t, int64_t n) {
        // Before the fourth block (from 98301): the file ends inside it.
        if (n > 256 && ++blockReads == 4)
            QVERIFY(::truncate(path.constData(), 100001) == 0);
    };
    f.engine.FindAll();
    file->beforeRead = nullptr;
    HitListModel &list = f.engine.resultsList();
    QCOMPARE(list.offsets(), (Hits{10, 40000, 70000}));
    QCOMPARE(f.engine.resultsWindow()->windowTitle(), QStringLiteral("Nibbler Results (3 hits)"));

    // Cut again, now below the third hit.
    QVERIFY(::truncate(path.constData(), 70001) == 0);
    QVERIFY(!stale(list, 1));
    QVERIFY(stale(list, 2));
    QVERIFY(list.index(2).data(Qt::FontRole).value<QFont>().strikeOut());
    QVERIFY(!list.index(1).data(Qt::FontRole).value<QFont>().strikeOut());
    const int64_t top = f.viewport.top();
    f.messages.boxes.clear();
    f.messages.beeps = 0;
    f.engine.showListedHit(70000);
    QVERIFY_ONE_BOX(f.messages, QStringLiteral("Search Unsuccessful"), StyleExclamation,
                    QStringLiteral("Warning!"));
    QCOMPARE(f.viewport.top(), top);
}

/// A row: the hit's offset (the file's label width), its bytes in hex, at
/// most 16, and its characters; the same pattern's rows line up.
void TestFindAll::rowsAsTheyAreDrawn() {
    QByteArray data(0x2000, '.');
    data.replace(0x10, 4, "N\x01ib");
    data.replace(0x1234, 4, "NZib");
    SearchFixture f;
    f.open(data);
    f.engine.startNewSearch();
    QCOMPARE(f.engine.begin(QStringLiteral("4E ?? 69 62"), SearchController::Mode::Hex,
                            CompareMode::Exact),
             Outcome::Found);
    f.engine.FindAll();
    QCOMPARE(rowTexts(f.engine.resultsList(), 0, 2),
             (QStringList{QStringLiteral("000010   4E 01 69 62   N.ib"),
                          QStringLiteral("001234   4E 5A 69 62   NZib")}));

    // A long text shows its first 16 bytes.
    QByteArray longer(0x400, '.');
    longer.replace(0x100, 20, "abcdefghijklmnopqrst");
    f.open(longer);
    QCOMPARE(f.newSearch("abcdefghijklmnopqrst", 0), Outcome::Found);
    f.engine.FindAll();
    QCOMPARE(rowTexts(f.engine.resultsList(), 0, 1),
             (QStringList{QStringLiteral("000100   61 62 63 64 65 66 67 68 69 6A 6B 6C 6D 6E 6F "
                                         "70   abcdefghijklmnop")}));
}

/// Enter on a row shows its hit as Find next does (its line at the top, its
/// bytes selected, the cursor on its first byte), and Find next goes on from
/// there; the list's own search, though a newer one was begun meanwhile. A
/// double click on a row does as Enter.
void TestFindAll::aRowsHitIsShownAsFindNextShowsOne() {
    const QByteArray data = dataWith(100000, ".", "xyz", {10, 40000, 70000}, 4);
    SearchFixture f;
    f.open(data);
    QCOMPARE(f.newSearch("xyz", 0), Outcome::Found);
    f.engine.FindAll();
    QCOMPARE(f.newSearch("..", 0), Outcome::Found);
    FormResults *window = f.engine.resultsWindow();
    QListView *list = window->list();
    QCOMPARE(list->currentIndex().row(), 0);
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(f.hitOffset0(), qint64(40000));
    QCOMPARE(f.viewport.top(), qint64(40000 / 16 * 16));
    QCOMPARE(f.cursor.state().CursorOffset, qint64(40000));
    QCOMPARE(f.cursor.state().Selection, std::optional<ByteRange>(ByteRange{40000, 40002}));
    QVERIFY(f.findNextEnabled());
    f.engine.FindNext();
    QCOMPARE(f.hitOffset0(), qint64(70000));
    // A double click on a row goes to its hit as Enter does.
    const QRect first = list->visualRect(f.engine.resultsList().index(0));
    // The events of a double click: a press and a release, then the double click.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, first.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, first.center());
    QCOMPARE(f.hitOffset0(), qint64(10));
    QCOMPARE(f.cursor.state().CursorOffset, qint64(10));
    QCOMPARE(f.cursor.state().Selection, std::optional<ByteRange>(ByteRange{10, 12}));
    QVERIFY(f.messages.boxes.empty());
}

/// Escape in the window (or its Cancel) while the list fills stops the
/// search: the rows found stay, the title drops its percentage, and the
/// button closes the window from then on.
void TestFindAll::cancelKeepsWhatWasFound() {
    // Blocks of 32 KiB, a hit in each; cancelled once four blocks were read.
    QByteArray data(40 * 32768, '.');
    for (int k = 0; k < 40; ++k)
        data.replace(k * 32768 + 100, 3, "xyz");
    SearchFixture f;
    ProbeFile *file = f.openProbe(data);
    QCOMPARE(f.newSearch("xyz", 0), Outcome::Found);
    int64_t now = 0;
    f.engine.setClock([&now] { return now += 100; });
    int blockReads = 0;
    file->beforeRead = [&](int64_t, int64_t n) { blockReads += n > 256; };
    QStringList titles;
    f.ui.onProcessEvents = [&] {
        titles << f.engine.resultsWindow()->windowTitle();
        if (blockReads == 4)
            QTest::keyClick(f.engine.resultsWindow()->list(), Qt::Key_Escape);
    };
    f.engine.FindAll();
    FormResults *window = f.engine.resultsWindow();
    QVERIFY(f.engine.searchCancelled());
    QCOMPARE(f.engine.resultsList().offsets(), (Hits{100, 32868, 65636, 98404}));
    QVERIFY(titles.contains(QStringLiteral("Nibbler Results (3 hits, 7%)")));
    QCOMPARE(window->windowTitle(), QStringLiteral("Nibbler Results (4 hits)"));
    QVERIFY(window->isVisible());
    QVERIFY(f.messages.boxes.empty());
    auto *button = window->findChild<QPushButton *>(QStringLiteral("Button_Cancel"));
    QCOMPARE(button->text(), QStringLiteral("&Close"));
    button->click();
    QVERIFY(!window->isVisible());
}

void TestFindAll::titles_data() {
    QTest::addColumn<qint64>("listed");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<int>("percent"); // -1: done
    QTest::addColumn<QString>("title");
    QTest::newRow("none") << qint64(0) << qint64(0) << -1 << "Nibbler Results (0 hits)";
    QTest::newRow("one") << qint64(1) << qint64(1) << -1 << "Nibbler Results (1 hit)";
    QTest::newRow("thousands") << qint64(1234) << qint64(1234) << -1
                               << "Nibbler Results (1,234 hits)";
    QTest::newRow("running") << qint64(1234) << qint64(1234) << 42
                             << "Nibbler Results (1,234 hits, 42%)";
    QTest::newRow("past the cap") << qint64(1000000) << qint64(5123456) << -1
                                  << "Nibbler Results (first 1,000,000 of 5,123,456 hits)";
    QTest::newRow("past the cap, running") << qint64(1000000) << qint64(1000001) << 99
                                           << "Nibbler Results (first 1,000,000 of 1,000,001 "
                                              "hits, 99%)";
}

void TestFindAll::titles() {
    QFETCH(qint64, listed);
    QFETCH(qint64, total);
    QFETCH(int, percent);
    QFETCH(QString, title);
    QCOMPARE(resultsTitle(listed, total, percent < 0 ? std::nullopt : std::optional<int>(percent)),
             title);
}

/// Count and Find all tell the stretches that hold a hit when asked for; a
/// new search tells that they are gone.
void TestFindAll::stretchesOfTheHits() {
    const QByteArray data = dataWith(100000, ".", "xyz", {10, 40000, 40010, 99997}, 5);
    SearchFixture f;
    f.open(data);
    QCOMPARE(f.newSearch("xyz", 0), Outcome::Found);
    using Told = std::pair<qint64, std::vector<bool>>;
    std::vector<Told> told;
    const QObject listener; // gone before told
    QObject::connect(&f.engine, &SearchController::hitStretchesFound, &listener,
                     [&](qint64 bytes, const std::vector<bool> &hit) {
                         told.push_back({bytes, hit});
                     });
    f.engine.Count();
    QCOMPARE(told.size(), size_t(0)); // not asked for
    f.engine.setHitStretchBytes(25000);
    f.engine.Count();
    f.engine.FindAll();
    const std::vector<bool> expected{true, true, false, true};
    QCOMPARE(told, (std::vector<Told>{{25000, expected}, {25000, expected}}));
    f.engine.startNewSearch();
    QCOMPARE(told.back(), (Told{0, {}}));
}

/// After a hit, the other hits of the page on view are drawn in light red,
/// those across the page's edges too where the search's block holds them;
/// the page that follows gets its own; a new search drops them.
void TestFindAll::otherHitsOfThePageOnView() {
    QByteArray data(0x10000, '.');
    for (const int64_t at : {0x100, 0x104, 0x106, 0x1F0, 0x1FF, 0x300})
        data.replace(at, 2, "ab");
    SearchFixture f;
    f.open(data);
    QCOMPARE(f.newSearch("ab", 0), Outcome::Found);
    QCOMPARE(f.viewport.top(), qint64(0x100));
    // The hit at 0x100 is the one on view; 0x104 and 0x106 touch; 0x1FF
    // begins on the page's last byte.
    QCOMPARE(otherHits(f),
             (std::vector<ByteRange>{{0x104, 0x107}, {0x1F0, 0x1F1}, {0x1FF, 0x200}}));
    bool drawn = false;
    for (const RecordingSurface::Op &op : f.surface.textOps())
        for (const TextMark &mark : op.marks)
            drawn = drawn || (mark.kind == TextMark::Ink && mark.colour == Colour::LightRed);
    QVERIFY(drawn);

    // A line step down: the first row's hits leave, none comes.
    f.scroller.viewKey(ViewKey::LineDown);
    QCOMPARE(f.viewport.top(), qint64(0x110));
    QCOMPARE(otherHits(f), (std::vector<ByteRange>{{0x1F0, 0x1F1}, {0x1FF, 0x200}}));
    f.engine.startNewSearch();
    QCOMPARE(otherHits(f), std::vector<ByteRange>{});
}

QTEST_MAIN(TestFindAll)
#include "tst_find_all.moc"

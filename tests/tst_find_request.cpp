// The find dialog's Begin, SearchController::begin: the text searched for,
// the messages and what follows a hit, a miss, a read error and a cancel.
#include "support/ui/search_fixture.h"

#include "app/message_service.h"

#include <QTest>

#include <cerrno>

using Mode = SearchController::Mode;
using Outcome = SearchController::Outcome;
Q_DECLARE_METATYPE(SearchHit)

namespace {
/// Begin over a fixture whose file is open, as a fresh find dialog leaves the
/// state: ignoring case in character mode, exact in hex mode.
struct Request {
    explicit Request(const QByteArray &bytes = sampleFile()) {
        f.open(bytes);
        f.engine.startNewSearch();
    }
    Outcome begin(const QString &typed, Mode mode = Mode::Character) {
        const CompareMode compare =
            mode == Mode::Character ? CompareMode::IgnoreCase : CompareMode::Exact;
        return f.engine.begin(typed, mode, compare, [this] { ++closes; });
    }

    SearchFixture f;
    int closes = 0;
};
} // namespace

class TestFindRequest : public QObject {
    Q_OBJECT

private slots:
    void blanksOnlyBeepsOnly();
    void searchText_data();
    void searchText();
    void invalidHexIsReported();
    void hitClosesTheDialogBeforeTheThumbMoves();
    void noHitSaysSo();
    void readErrorActsAsNoHit();
    void findNextAfterUnsuccessfulOnlyBeeps();
    void cancelledSearchGivesThePreviousOneBack();
};

void TestFindRequest::blanksOnlyBeepsOnly() {
    Request r;
    QCOMPARE(r.begin(QStringLiteral("Hello")), Outcome::Found);
    QVERIFY(r.f.findNextEnabled());
    r.f.ui.searchLabelTexts.clear();
    r.closes = 0;
    QCOMPARE(r.begin(QStringLiteral("   ")), Outcome::KeepOpen);
    QCOMPARE(r.f.messages.beeps, 1);
    QVERIFY(r.f.messages.boxes.empty());
    QVERIFY(r.f.ui.searchLabelTexts.isEmpty());
    QCOMPARE(r.closes, 0);
    // The search before it is over all the same: nothing to go on with.
    QVERIFY(!r.f.findNextEnabled());
    r.f.engine.FindNext();
    QCOMPARE(r.f.messages.beeps, 2);
    QVERIFY(r.f.messages.boxes.empty());
    // What it looked for is still what a count looks for.
    QCOMPARE(r.f.engine.countOccurrences(), std::optional<int64_t>(1));
}

void TestFindRequest::searchText_data() {
    QTest::addColumn<bool>("hexMode");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<SearchHit>("hit"); // where, and as many bytes as the text searched for
    QTest::addColumn<QString>("busyCaption");
    QTest::addColumn<qint64>("top");

    QTest::newRow("leading blanks kept, trailing removed")
        << false << "  Hello  " << SearchHit{0x3FFE, 7} << "Searching for: \"  Hello\""
        << qint64(0x3FF0);
    QTest::newRow("ignoring case")
        << false << "HELLO" << SearchHit{0x4000, 5} << "Searching for: \"HELLO\"" << qint64(0x4000);
    QTest::newRow("odd hex digits")
        << true << "414" << SearchHit{0x5000, 2} << "Searching for: \"414\"" << qint64(0x5000);
    QTest::newRow("hex digits as typed") << true << "48656c6C6f" << SearchHit{0x4000, 5}
                                         << "Searching for: \"48656c6C6f\"" << qint64(0x4000);
    // "é" is the two bytes C3 A9 of its UTF-8.
    QTest::newRow("UTF-8 of the text")
        << false << QString::fromUtf8("caf\xC3\xA9") << SearchHit{0x6000, 5}
        << QString::fromUtf8("Searching for: \"caf\xC3\xA9\"") << qint64(0x6000);
}

void TestFindRequest::searchText() {
    QFETCH(bool, hexMode);
    QFETCH(QString, typed);
    QFETCH(SearchHit, hit);
    QFETCH(QString, busyCaption);
    QFETCH(qint64, top);

    // "  Hello" needs the two dots before "Hello" to be blanks.
    QByteArray bytes = sampleFile();
    bytes.replace(0x3FFE, 2, "  ");
    bytes.replace(0x6000, 5, "caf\xC3\xA9");
    Request r(bytes);
    QCOMPARE(r.begin(typed, hexMode ? Mode::Hex : Mode::Character), Outcome::Found);
    QCOMPARE(r.f.engine.shownHit(), std::optional<SearchHit>(hit));
    QCOMPARE(r.f.cursor.state().Selection,
             std::optional<ByteRange>(ByteRange{hit.offset, hit.offset + hit.length - 1}));
    QCOMPARE(r.f.ui.searchLabelText, busyCaption);
    QCOMPARE(r.f.viewport.top(), top);
    QVERIFY(r.f.messages.boxes.empty());
    QCOMPARE(r.closes, 1);
}

void TestFindRequest::invalidHexIsReported() {
    Request r;
    QCOMPARE(r.begin(QStringLiteral("4 1 42"), Mode::Hex), Outcome::KeepOpen);
    QCOMPARE(r.f.messages.boxes.size(), size_t(1));
    QCOMPARE(r.f.messages.boxes[0].text, QStringLiteral("Hex value invalid"));
    QCOMPARE(r.f.messages.boxes[0].style, 48);
    QCOMPARE(r.f.messages.boxes[0].title, QStringLiteral("Error!"));
    QCOMPARE(r.f.messages.boxes[0].beepsBefore, 1);
    QCOMPARE(r.f.ui.searchLabelText, QStringLiteral("Searching for: \"4 1 42\""));
    QVERIFY(!r.f.engine.shownHit());
    QVERIFY(!r.f.findNextEnabled());
    QCOMPARE(r.closes, 0);
}

void TestFindRequest::hitClosesTheDialogBeforeTheThumbMoves() {
    Request r;
    int closesAtThumbMove = -1;
    const std::function<void(int)> scroller = r.f.ui.onScrollChange;
    r.f.ui.onScrollChange = [&](int value) {
        closesAtThumbMove = r.closes;
        scroller(value);
    };
    r.f.surface.ops.clear();
    QCOMPARE(r.begin(QStringLiteral("hello")), Outcome::Found);

    QCOMPARE(closesAtThumbMove, 1);
    QCOMPARE(r.f.ui.value, 0x4000 / 256);
    QVERIFY(r.f.findNextEnabled());
    QCOMPARE(r.f.redRows().size(), size_t(1));
    QVERIFY(r.f.redRows()[0].startsWith(" 004000"));
}

void TestFindRequest::noHitSaysSo() {
    Request r;
    QCOMPARE(r.begin(QStringLiteral("absent")), Outcome::NotFound);
    QCOMPARE(r.f.messages.boxes.size(), size_t(1));
    QCOMPARE(r.f.messages.boxes[0].text, QStringLiteral("Search Unsuccessful"));
    QCOMPARE(r.f.messages.boxes[0].style, 48);
    QCOMPARE(r.f.messages.boxes[0].title, QStringLiteral("Warning!"));
    QCOMPARE(r.f.messages.boxes[0].beepsBefore, 1);
    QVERIFY(!r.f.findNextEnabled());
    QVERIFY(!r.f.ui.searchLabelVisible);
    QCOMPARE(r.closes, 0);
}

void TestFindRequest::readErrorActsAsNoHit() {
    Request r;
    FailingFile *file = r.f.openFailing(sampleFile());
    file->failReadsWith = EACCES;
    QCOMPARE(r.begin(QStringLiteral("Hello")), Outcome::NotFound);
    QCOMPARE(r.f.messages.boxes.size(), size_t(2));
    QCOMPARE(r.f.messages.boxes[0].text, QStringLiteral("File I/O Error\r\n") + ErrorText(EACCES));
    QCOMPARE(r.f.messages.boxes[0].beepsBefore, 1);
    QCOMPARE(r.f.messages.boxes[1].text, QStringLiteral("Search Unsuccessful"));
    QCOMPARE(r.f.messages.boxes[1].beepsBefore, 1);
    QVERIFY(!r.f.findNextEnabled());
    QVERIFY(!r.f.ui.searchLabelVisible);
    QVERIFY(!r.f.ui.busyCursor);
    QCOMPARE(r.closes, 0);
}

void TestFindRequest::findNextAfterUnsuccessfulOnlyBeeps() {
    Request r;
    QCOMPARE(r.begin(QStringLiteral("Hello")), Outcome::Found);
    r.f.engine.FindNext(); // no second "Hello"
    QCOMPARE(r.f.messages.boxes.size(), size_t(1));
    QVERIFY(!r.f.findNextEnabled());
    r.f.engine.FindNext();
    r.f.engine.FindNext();
    QCOMPARE(r.f.messages.boxes.size(), size_t(1));
    QCOMPARE(r.f.messages.beeps, 3);
}

/// A new search stopped while it runs says nothing, closes no dialog and
/// leaves the search before it to go on with Find next.
void TestFindRequest::cancelledSearchGivesThePreviousOneBack() {
    const int64_t second = (4 << 20) + 5 + 64; // the second "Hello"
    Request r(QByteArray(4 << 20, '.') + "Hello" + QByteArray(64, '.') + "Hello");
    QCOMPARE(r.begin(QStringLiteral("Hello")), Outcome::Found);
    const std::optional<SearchHit> hit = r.f.engine.shownHit();
    QCOMPARE(hit, std::optional<SearchHit>(SearchHit{4 << 20, 5}));
    int64_t now = 0;
    r.f.engine.setClock([&now] { return now += 100; });
    r.f.ui.onProcessEvents = [&] {
        QVERIFY(r.f.engine.searching());
        QCOMPARE(r.begin(QStringLiteral("again")), Outcome::KeepOpen); // refused meanwhile
        r.f.engine.cancelSearch();
    };
    r.f.surface.ops.clear();
    QCOMPARE(r.begin(QStringLiteral("not in the file")), Outcome::Cancelled);
    QVERIFY(r.f.messages.boxes.empty());
    QCOMPARE(r.f.messages.beeps, 0);
    QCOMPARE(r.closes, 1); // the first search's hit only
    QVERIFY(r.f.surface.ops.empty());
    QCOMPARE(r.f.engine.shownHit(), hit);
    QVERIFY(r.f.findNextEnabled());
    QVERIFY(!r.f.engine.searching());

    // Find next goes on from the first "Hello" to the second.
    r.f.ui.onProcessEvents = nullptr;
    r.f.engine.FindNext();
    QCOMPARE(r.f.engine.shownHit(), std::optional<SearchHit>(SearchHit{second, 5}));
    QVERIFY(r.f.messages.boxes.empty());
}

QTEST_MAIN(TestFindRequest)
#include "tst_find_request.moc"

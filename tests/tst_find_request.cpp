/*
 * Runs a find request from the typed text to its outcome, against a fixture that records message
 * boxes, beeps and the state of the window. A request checks the text, sets up the search state,
 * lets the engine search and then either closes the dialog through a callback or leaves it open.
 * The tests look at the returned outcome together with the side effects, since both must agree.
 * The engine shares the search state with the request, so Find next continues from what a request
 * left there.
 */
#include "search/find_request.h"
#include "support/search_fixture.h"

#include "app/message_service.h"

#include <QTest>

#include <cerrno>

using Mode = FindRequest::Mode;
using Outcome = FindRequest::Outcome;

namespace {
/// Begin over a fixture whose file is open, as a fresh find dialog leaves the
/// state: ignoring case in character mode, exact in hex mode.
struct Request {
    explicit Request(const QByteArray &bytes = sampleFile()) {
        f.open(bytes);
        // Starts enabled, so that a request which ends the earlier search can be seen to switch it
        // off.
        f.ui.findNextEnabled = true;
    }
    Outcome begin(const QString &typed, Mode mode = Mode::Character) {
        // The compare mode must be set before the request begins, because it is read from the
        // shared search state and not passed along.
        f.st.Search.SearchCompareMode =
            mode == Mode::Character ? CompareMode::IgnoreCase : CompareMode::Exact;
        return request.begin(typed, mode, [this] { ++closes; });
    }

    // The request is built from parts of the fixture, so the fixture has to be declared, and
    // thereby constructed, first.
    SearchFixture f;
    FindRequest request{f.st.Search, f.engine, f.messages, f.ui};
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

// Blank input ends the earlier search by resetting its position and Find next, yet leaves its text
// in place. No caption is set and no box appears.
void TestFindRequest::blanksOnlyBeepsOnly() {
    Request r;
    r.f.st.Search.SearchText = "before";
    r.f.st.Search.SearchPos = 0x4001;
    QCOMPARE(r.begin(QStringLiteral("   ")), Outcome::KeepOpen);
    QCOMPARE(r.f.messages.beeps, 1);
    QVERIFY(r.f.messages.boxes.empty());
    QCOMPARE(r.f.st.Search.SearchText, QByteArray("before"));
    QVERIFY(r.f.ui.searchLabelText.isEmpty());
    // The search before it is over all the same.
    QCOMPARE(r.f.st.Search.SearchPos, qint64(0));
    QVERIFY(!r.f.ui.findNextEnabled);
    QCOMPARE(r.closes, 0);
}

// The read offset is the start of the hit's 16-byte row plus one: a hit at 0x3FFE lies in row
// 0x3FF0 and gives 0x3FF1, one at 0x4000 gives 0x4001.
void TestFindRequest::searchText_data() {
    QTest::addColumn<bool>("hexMode");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("searchText");
    QTest::addColumn<QString>("busyCaption");
    QTest::addColumn<qint64>("readOffset");

    QTest::newRow("leading blanks kept, trailing removed")
        << false << "  Hello  " << QByteArray("  Hello") << "Searching for: \"  Hello\""
        << qint64(0x3FF1);
    QTest::newRow("ignoring case")
        << false << "HELLO" << QByteArray("HELLO") << "Searching for: \"HELLO\"" << qint64(0x4001);
    // An odd number of digits is filled up with a zero in front: 414 becomes 04 14, while the
    // caption keeps the text as typed.
    QTest::newRow("odd hex digits")
        << true << "414" << QByteArray("\x04\x14", 2) << "Searching for: \"414\"" << qint64(0x5001);
    QTest::newRow("hex digits as typed") << true << "48656c6C6f" << QByteArray("Hello")
                                         << "Searching for: \"48656c6C6f\"" << qint64(0x4001);
}

void TestFindRequest::searchText() {
    QFETCH(bool, hexMode);
    QFETCH(QString, typed);
    QFETCH(QByteArray, searchText);
    QFETCH(QString, busyCaption);
    QFETCH(qint64, readOffset);

    // "  Hello" needs the two dots before "Hello" to be blanks.
    QByteArray bytes = sampleFile();
    bytes.replace(0x3FFE, 2, "  ");
    Request r(bytes);
    QCOMPARE(r.begin(typed, hexMode ? Mode::Hex : Mode::Character), Outcome::Found);
    QCOMPARE(r.f.st.Search.SearchText, searchText);
    QCOMPARE(r.f.ui.searchLabelText, busyCaption);
    QVERIFY(r.f.st.Search.SearchFound);
    QCOMPARE(r.f.st.View.ReadOffset, readOffset);
    QVERIFY(r.f.messages.boxes.empty());
    QCOMPARE(r.closes, 1);
}

// The blank between the digits makes the value invalid. The caption is already set at that point,
// so it shows the rejected text.
void TestFindRequest::invalidHexIsReported() {
    Request r;
    QCOMPARE(r.begin(QStringLiteral("41 42"), Mode::Hex), Outcome::KeepOpen);
    QCOMPARE(r.f.messages.boxes.size(), size_t(1));
    QCOMPARE(r.f.messages.boxes[0].text, QStringLiteral("Hex value invalid"));
    QCOMPARE(r.f.messages.boxes[0].style, 48);
    QCOMPARE(r.f.messages.boxes[0].title, QStringLiteral("Error!"));
    QCOMPARE(r.f.messages.boxes[0].beepsBefore, 1);
    QCOMPARE(r.f.ui.searchLabelText, QStringLiteral("Searching for: \"41 42\""));
    QVERIFY(!r.f.st.Search.SearchFound);
    QCOMPARE(r.closes, 0);
}

void TestFindRequest::hitClosesTheDialogBeforeTheThumbMoves() {
    Request r;
    // The -1 tells a thumb that never moved apart from one that moved before the dialog closed,
    // which would give 0.
    int closesAtThumbMove = -1;
    r.f.ui.onScrollChange = [&](int) { closesAtThumbMove = r.closes; };
    r.f.surface.ops.clear();
    QCOMPARE(r.begin(QStringLiteral("hello")), Outcome::Found);

    QCOMPARE(closesAtThumbMove, 1);
    // The scroll bar counts in steps of 256 bytes: 0x4001 / 256 is 64.
    QCOMPARE(r.f.ui.value, 0x4001 / 256);
    QVERIFY(r.f.ui.findNextEnabled);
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
    QVERIFY(!r.f.ui.findNextEnabled);
    QVERIFY(!r.f.ui.searchLabelVisible);
    QCOMPARE(r.closes, 0);
}

void TestFindRequest::readErrorActsAsNoHit() {
    Request r;
    // Replaces the file opened by the fixture with one whose reads can be made to fail.
    FailingFile *file = r.f.openFailing(sampleFile());
    file->failReadsWith = EACCES;
    QCOMPARE(r.begin(QStringLiteral("Hello")), Outcome::NotFound);
    // The read error is reported first; the search then ends as an ordinary miss with its own
    // message, and the busy state is cleared.
    QCOMPARE(r.f.messages.boxes.size(), size_t(2));
    QCOMPARE(r.f.messages.boxes[0].text, QStringLiteral("File I/O Error\r\n") + ErrorText(EACCES));
    QCOMPARE(r.f.messages.boxes[0].beepsBefore, 1);
    QCOMPARE(r.f.messages.boxes[1].text, QStringLiteral("Search Unsuccessful"));
    QCOMPARE(r.f.messages.boxes[1].beepsBefore, 1);
    QVERIFY(!r.f.ui.findNextEnabled);
    QVERIFY(!r.f.ui.searchLabelVisible);
    QVERIFY(!r.f.ui.busyCursor);
}

void TestFindRequest::findNextAfterUnsuccessfulOnlyBeeps() {
    Request r;
    QCOMPARE(r.begin(QStringLiteral("Hello")), Outcome::Found);
    r.f.engine.FindNext(); // no second "Hello"
    QCOMPARE(r.f.messages.boxes.size(), size_t(1));
    QVERIFY(!r.f.ui.findNextEnabled);
    r.f.engine.FindNext();
    r.f.engine.FindNext();
    QCOMPARE(r.f.messages.boxes.size(), size_t(1));
    // One beep comes with the unsuccessful message and one with each of the two later calls, which
    // show no further box.
    QCOMPARE(r.f.messages.beeps, 3);
}

/// A new search stopped while it runs says nothing, closes the dialog and
/// leaves the search before it to go on with Find next.
void TestFindRequest::cancelledSearchGivesThePreviousOneBack() {
    // The hit lies behind 4 MiB of dots, so a search has a long way to go and can be interrupted
    // while running.
    Request r(QByteArray(4 << 20, '.') + "Hello" + QByteArray(64, '.'));
    QCOMPARE(r.begin(QStringLiteral("Hello")), Outcome::Found);
    const int64_t pos = r.f.st.Search.SearchPos;
    const int index = r.f.st.Search.SearchIndex;
    int64_t now = 0;
    // Each reading moves the clock on by 100, so anything that waits for time to pass happens
    // without real delay.
    r.f.engine.setClock([&now] { return now += 100; });
    r.f.ui.onProcessEvents = [&] {
        QVERIFY(r.request.searching());
        // The refused call must leave the saved search alone; otherwise the cancel below could not
        // bring "Hello" back.
        QCOMPARE(r.begin(QStringLiteral("again")), Outcome::KeepOpen); // refused meanwhile
        r.request.cancelSearch();
    };
    QCOMPARE(r.begin(QStringLiteral("not in the file")), Outcome::Cancelled);
    QVERIFY(r.f.messages.boxes.empty());
    QCOMPARE(r.closes, 1); // the first search's hit only
    QCOMPARE(r.f.st.Search.SearchText, QByteArray("Hello"));
    // Position and index must return along with the text, because Find next goes on from them.
    QCOMPARE(r.f.st.Search.SearchPos, pos);
    QCOMPARE(r.f.st.Search.SearchIndex, index);
    QVERIFY(r.f.ui.findNextEnabled);
    QVERIFY(!r.request.searching());
}

QTEST_GUILESS_MAIN(TestFindRequest)
#include "tst_find_request.moc"

#include "support/ui/search_fixture.h"

#include "support/message_checks.h"

#include <QTest>

#include <vector>

namespace {
using Mode = SearchController::Mode;
using Outcome = SearchController::Outcome;
using Hits = std::vector<int64_t>;

/// 1000 bytes of '.' with 7F 45 4C 46 at 100, 4E 01 62 at 200, 4E 6A 63 at
/// 300 and 4E 01 62 again at 998, cut by the file's end after 4E 01.
QByteArray patternFile() {
    QByteArray bytes(1000, '.');
    bytes.replace(100, 4, QByteArray::fromHex("7f454c46"));
    bytes.replace(200, 3, QByteArray::fromHex("4e0162"));
    bytes.replace(300, 3, QByteArray::fromHex("4e6a63"));
    bytes.replace(998, 2, QByteArray::fromHex("4e01"));
    return bytes;
}

/// Begin with typed in mode, then Find next until "Search Unsuccessful": every
/// hit's offset in turn; empty when Begin found nothing.
Hits hitsOf(SearchFixture &f, const QString &typed, Mode mode, CompareMode compare) {
    Hits hits;
    f.engine.startNewSearch();
    if (f.engine.begin(typed, mode, compare) != Outcome::Found)
        return hits;
    const size_t boxes = f.messages.boxes.size();
    while (f.messages.boxes.size() == boxes) {
        hits.push_back(f.hitOffset0());
        f.engine.FindNext();
    }
    return hits;
}
} // namespace

class TestSearchText : public QObject {
    Q_OBJECT

private slots:
    void hexAsPasted_data();
    void hexAsPasted();
    void hexInvalid_data();
    void hexInvalid();
};

void TestSearchText::hexAsPasted_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<Hits>("hits");
    QTest::addColumn<qint64>("length"); // of the first hit's selection

    QTest::newRow("blanks between pairs, as Copy writes them")
        << QStringLiteral("7F 45 4C 46") << Hits{100} << qint64(4);
    QTest::newRow("run together, lower case")
        << QStringLiteral("7f454c46") << Hits{100} << qint64(4);
    QTest::newRow("0x on the whole") << QStringLiteral("0x7F454C46") << Hits{100} << qint64(4);
    QTest::newRow("0x on each pair") << QStringLiteral("0x7F 0x45") << Hits{100} << qint64(2);
    QTest::newRow("odd run: a leading 0") << QStringLiteral("F45") << Hits{} << qint64(0);
    QTest::newRow("any byte between") << QStringLiteral("4E ?? 62") << Hits{200} << qint64(3);
    QTest::newRow("free digits") << QStringLiteral("4E ?? 6?") << Hits{200, 300} << qint64(3);
    QTest::newRow("free high digit") << QStringLiteral("4E ?A") << Hits{300} << qint64(2);
    QTest::newRow("mask at the start") << QStringLiteral("?? 45 4C") << Hits{100} << qint64(3);
    QTest::newRow("mask at the end") << QStringLiteral("4C 46 ??") << Hits{102} << qint64(3);
    // The file ends after 4E 01: a hit must lie wholly inside it.
    QTest::newRow("a mask past the file's end")
        << QStringLiteral("4E 01 ??") << Hits{200} << qint64(3);
}

/// The find dialog's Hexadecimal text as users paste it, free digits too:
/// Begin, Find next and the hit's selection.
void TestSearchText::hexAsPasted() {
    QFETCH(QString, typed);
    QFETCH(Hits, hits);
    QFETCH(qint64, length);

    SearchFixture f;
    f.open(patternFile());
    f.engine.startNewSearch();
    const Outcome first = f.engine.begin(typed, Mode::Hex, CompareMode::Exact);
    QCOMPARE(first, hits.empty() ? Outcome::NotFound : Outcome::Found);
    if (!hits.empty()) {
        QCOMPARE(f.cursor.state().Selection,
                 std::optional<ByteRange>(ByteRange{hits[0], hits[0] + length - 1}));
        QCOMPARE(f.ui.searchLabelText, QStringLiteral("Searching for: \"") + typed + '"');
    }
    QCOMPARE(hitsOf(f, typed, Mode::Hex, CompareMode::Exact), hits);
}

void TestSearchText::hexInvalid_data() {
    QTest::addColumn<QString>("typed");
    QTest::newRow("a blank inside a pair") << QStringLiteral("7 F");
    QTest::newRow("masks alone") << QStringLiteral("?? ??");
    QTest::newRow("a letter past F") << QStringLiteral("4G");
    QTest::newRow("0x alone") << QStringLiteral("0x");
}

/// A hex text that spells no bytes: "Hex value invalid", and the dialog stays.
void TestSearchText::hexInvalid() {
    QFETCH(QString, typed);
    SearchFixture f;
    f.open(patternFile());
    f.engine.startNewSearch();
    QCOMPARE(f.engine.begin(typed, Mode::Hex, CompareMode::Exact), Outcome::KeepOpen);
    QVERIFY_ONE_BOX(f.messages, QStringLiteral("Hex value invalid"), StyleExclamation,
                    QStringLiteral("Error!"));
    QVERIFY(!f.findNextEnabled());
}

QTEST_MAIN(TestSearchText)
#include "tst_search_text.moc"

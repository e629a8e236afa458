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
    void charactersInTheViewsEncoding_data();
    void charactersInTheViewsEncoding();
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

void TestSearchText::charactersInTheViewsEncoding_data() {
    QTest::addColumn<CharEncoding>("encoding");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("ignoreCase");
    QTest::addColumn<Hits>("hits");
    QTest::addColumn<qint64>("secondLength"); // the second hit's selection, if any

    const auto row = [](const char *name, CharEncoding encoding, const char *typed, bool fold,
                        const Hits &hits, qint64 secondLength = 0) {
        QTest::newRow(name) << encoding << QString::fromUtf8(typed) << fold << hits << secondLength;
    };
    // The file: see encodedFile() below.
    row("Standard: UTF-8 bytes", CharEncoding::Standard, "Nib", false, {0});
    row("Standard folds A-Z only", CharEncoding::Standard, "nib", true, {0, 8});
    row("EBCDIC", CharEncoding::Ebcdic037, "Nib", false, {100});
    row("EBCDIC, its letters folded", CharEncoding::Ebcdic037, "nib", true, {100, 104}, 3);
    row("UTF-16 LE at even offsets only", CharEncoding::Utf16Le, "ab", false, {200});
    row("UTF-16 BE", CharEncoding::Utf16Be, "ab", false, {300});
    row("UTF-8: k, K and the Kelvin sign", CharEncoding::Utf8, "k", true, {400, 402, 404}, 1);
    row("UTF-8: the Kelvin sign is three bytes", CharEncoding::Utf8, "K", true, {400, 402, 404}, 1);
    row("Latin-1 folds \u00E9 and \u00C9", CharEncoding::Latin1, "été", true, {500, 504}, 3);
    row("Windows-1252 folds \u0161 and \u0160", CharEncoding::Windows1252, "š", true, {600, 601},
        1);
    row("a character Latin-1 lacks", CharEncoding::Latin1, "€", false, {});
}

namespace {
/// The texts the rows look for, each in its encoding, at its place.
QByteArray encodedFile() {
    QByteArray bytes(1000, '.');
    bytes.replace(0, 3, "Nib");
    bytes.replace(8, 3, "NIB");
    bytes.replace(100, 3, "\xD5\x89\x82");          // Nib in EBCDIC
    bytes.replace(104, 3, "\xD5\xC9\xC2");          // NIB
    bytes.replace(200, 4, QByteArray("a\0b\0", 4)); // UTF-16 LE at an even offset
    bytes.replace(251, 4, QByteArray("a\0b\0", 4)); // and at an odd one
    bytes.replace(300, 4, QByteArray("\0a\0b", 4)); // UTF-16 BE
    bytes.replace(400, 7, "k.K.\xE2\x84\xAA");      // k, K, the Kelvin sign
    bytes.replace(500, 7, "\xE9t\xE9.\xC9T\xC9");   // été, ÉTÉ in Latin-1
    bytes.replace(600, 2, "\x9A\x8A");              // š, Š in Windows-1252
    return bytes;
}
} // namespace

/// Character mode in the view's encoding: the typed text's bytes there, a
/// UTF-16 text only where its code units begin, and Ignore Case folding that
/// encoding's letters, whose forms may differ in length.
void TestSearchText::charactersInTheViewsEncoding() {
    QFETCH(CharEncoding, encoding);
    QFETCH(QString, typed);
    QFETCH(bool, ignoreCase);
    QFETCH(Hits, hits);
    QFETCH(qint64, secondLength);

    SearchFixture f;
    f.open(encodedFile());
    f.engine.setCharacters(encoding);
    const CompareMode compare = ignoreCase ? CompareMode::IgnoreCase : CompareMode::Exact;
    const Hits found = hitsOf(f, typed, Mode::Character, compare);
    QCOMPARE(found, hits);
    if (hits.empty()) {
        QVERIFY_ONE_BOX(f.messages, QStringLiteral("Search Unsuccessful"), StyleExclamation,
                        QStringLiteral("Warning!"));
        return;
    }
    if (secondLength > 0) {
        f.engine.startNewSearch();
        QCOMPARE(f.engine.begin(typed, Mode::Character, compare), Outcome::Found);
        f.engine.FindNext();
        QCOMPARE(f.engine.shownHit(), std::optional<SearchHit>(SearchHit{hits[1], secondLength}));
    }
}

QTEST_MAIN(TestSearchText)
#include "tst_search_text.moc"

/*
 * Turns typed text into byte offsets through parseGoToOffset, parseGoToTarget and
 * takePendingGoToOffset, and compares the results with fixed answers. The first two tests are
 * table driven: each _data slot fills rows, and the slot of the same name runs once per row. A
 * file is just a length and a page top there, so a 6 GiB one needs no disk space. The last test
 * opens a real temporary file of 1000 bytes, since pending text is resolved against a
 * ViewedDocument. Its steps depend on their order, as each call empties the text that the next one
 * sees.
 */
#include "app/goto_offset.h"
#include "app/viewed_document.h"
#include "app/viewed_file.h"

#include <QTemporaryFile>
#include <QTest>

#include <optional>

namespace {

constexpr qint64 Small = 1000;
constexpr qint64 SixGiB = Q_INT64_C(6442450944);
// Stands for an empty optional in the expected column. No valid offset is negative, so -1 can't be
// the answer of a row that succeeds.
constexpr qint64 Invalid = -1;

} // namespace

class TestGoToOffset : public QObject {
    Q_OBJECT

private slots:
    void offset_data();
    void offset();
    void syntaxAlone_data();
    void syntaxAlone();
    void pendingOffsetIsTakenOnce();
};

void TestGoToOffset::offset_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("length");
    QTest::addColumn<qint64>("pageTop");
    QTest::addColumn<qint64>("expected"); // Invalid: no offset

    // The typed parameters turn plain literals such as 0x1F0 into qint64. Streamed directly they
    // would be int, and QTest stops on a cell whose type differs from its column's.
    const auto row = [](const char *name, const QString &text, qint64 length, qint64 pageTop,
                        qint64 expected) {
        QTest::newRow(name) << text << length << pageTop << expected;
    };
    // Hex, with or without 0x, either case.
    row("hex", "1F0", Small, 0, 0x1F0);
    row("hex lower", "1f0", Small, 0, 0x1F0);
    row("0x", "0x1f0", Small, 0, 0x1F0);
    row("0X upper", "0X1F0", Small, 0, 0x1F0);
    row("zero", "0", Small, 0, 0);
    row("last byte", "3E7", Small, 0, 999);
    // A closing d is a digit, not a mark for decimal: 3Ad is 0x3AD, or 941, and 999d is 0x999D, or
    // 39325, past the end of 1000 bytes.
    row("hex ending in d is hex", "3Ad", Small, 0, 0x3AD);
    row("1D is hex", "1D", Small, 0, 0x1D);
    row("1d is hex", "1d", Small, 0, 0x1D);
    row("12D is hex", "12D", Small, 0, 0x12D);
    row("0x1d is hex", "0x1d", Small, 0, 0x1D);
    row("d alone is hex", "d", Small, 0, 0xD);
    row("0x and d is hex", "0x10dd", SixGiB, 0, 0x10DD);
    row("digits and d past the end", "999d", Small, 0, Invalid);
    row("blanks around", "  \t1F0  ", Small, 0, 0x1F0);
    // Zeros in front don't count against the sixteen digits that a 64-bit value can hold, but 10
    // 000 of them are refused further down.
    row("leading zeros", "000000000000000000000000000000000010", Small, 0, 16);
    // Decimal.
    row("decimal #", "#999", Small, 0, 999);
    row("decimal #29 is 1D", "#29", Small, 0, 0x1D);
    row("decimal #0", "#0", Small, 0, 0);
    // Relative to the page top.
    row("+ hex", "+10", Small, 0x100, 0x110);
    row("- hex", "-10", Small, 0x100, 0xF0);
    row("+ decimal", "+#10", Small, 0x100, 0x10A);
    row("+1D is hex", "+1D", Small, 0x100, 0x11D);
    row("-1D is hex", "-1D", Small, 0x100, 0xE3);
    row("- #decimal", "-#16", Small, 0x100, 0xF0);
    row("+ 0x", "+0x20", Small, 0, 0x20);
    row("+0", "+0", Small, 0x3E0, 0x3E0);
    row("- to the start", "-100", Small, 0x100, 0);
    // 0x300 + 0xE7 is 768 + 231, or 999. One more, +E8, gives 1000 and is refused rather than cut
    // back to the last byte.
    row("+ to the last byte", "+E7", Small, 0x300, 999);
    // Shares of the file, rounded down; 100% is the last byte.
    row("0%", "0%", Small, 0x100, 0);
    row("50%", "50%", Small, 0, 500);
    row("33%", "33%", Small, 0, 330);
    // 1000 * 100 / 100 would be 1000, one past the end, so the full share gives length - 1.
    row("100%", "100%", Small, 0, 999);
    row("007%", "007%", Small, 0, 70);
    row("1% of one byte", "1%", 1, 0, 0);
    row("100% of one byte", "100%", 1, 0, 0);

    // Bad input.
    row("empty", "", Small, 0, Invalid);
    row("blanks only", "   ", Small, 0, Invalid);
    row("0x alone", "0x", Small, 0, Invalid);
    row("# alone", "#", Small, 0, Invalid);
    row("- alone", "-", Small, 0x100, Invalid);
    row("+ alone", "+", Small, 0x100, Invalid);
    row("% alone", "%", Small, 0, Invalid);
    row("+ past the end", "+E8", Small, 0x300, Invalid);
    row("- before the start", "-101", Small, 0x100, Invalid);
    row("101%", "101%", Small, 0, Invalid);
    row("12.5%", "12.5%", Small, 0, Invalid);
    row("hex %", "A%", Small, 0, Invalid);
    row("-5%", "-5%", Small, 0, Invalid);
    row("at the length", "3E8", Small, 0, Invalid);
    row("#1000", "#1000", Small, 0, Invalid);
    row("1000d, hex, past the end", "1000d", Small, 0, Invalid);
    row("# and hex", "#1F", Small, 0, Invalid);
    row("letters", "xyz", Small, 0, Invalid);
    row("hex then letter", "1G", Small, 0, Invalid);
    row("blank inside", "1 0", Small, 0, Invalid);
    row("blank after sign", "+ 10", Small, 0, Invalid);
    row("two signs", "+-10", Small, 0, Invalid);
    row("# and d", "#10d", Small, 0, Invalid);
    row("full-width digit", QString::fromUtf8("\xEF\xBC\x91"), Small, 0, Invalid);
    row("40 decimal digits", "#" + QString(40, QLatin1Char('9')), Small, 0, Invalid);
    // The value is 2^64, which would wrap to 0 in 64 bits and look like a valid offset.
    row("17 hex digits", "10000000000000000", SixGiB, 0, Invalid);
    row("10 000 characters", QString(10000, QLatin1Char('F')), Small, 0, Invalid);
    row("10 000 zeros", QString(10000, QLatin1Char('0')), Small, 0, Invalid);
    row("any offset of an empty file", "0", 0, 0, Invalid);
    row("0% of an empty file", "0%", 0, 0, Invalid);

    // A file past 4 GiB: 64-bit offsets throughout.
    row("6 GiB hex", "17FFFFFFF", SixGiB, 0, Q_INT64_C(0x17FFFFFFF));
    row("6 GiB at the length", "180000000", SixGiB, 0, Invalid);
    row("6 GiB decimal", "#6442450943", SixGiB, 0, Q_INT64_C(6442450943));
    row("6 GiB 50%", "50%", SixGiB, 0, Q_INT64_C(3221225472));
    row("6 GiB 99%", "99%", SixGiB, 0, Q_INT64_C(6378026434));
    row("6 GiB 100%", "100%", SixGiB, 0, Q_INT64_C(6442450943));
    row("6 GiB + to the last byte", "+7FFFFFFF", SixGiB, Q_INT64_C(0x100000000),
        Q_INT64_C(0x17FFFFFFF));
    row("6 GiB - from a far page", "-#4294967296", SixGiB, Q_INT64_C(0x100000000), 0);
    row("6 GiB + past the end", "+80000000", SixGiB, Q_INT64_C(0x100000000), Invalid);
    row("6 GiB largest value", "7FFFFFFFFFFFFFFF", SixGiB, 0, Invalid);
    // Each part fits in 64 bits but the sum with the page top does not, so adding before checking
    // would overflow.
    row("6 GiB + largest value", "+7FFFFFFFFFFFFFFF", SixGiB, Q_INT64_C(0x100000000), Invalid);
    row("6 GiB - largest value", "-7FFFFFFFFFFFFFFF", SixGiB, Q_INT64_C(0x100000000), Invalid);
    row("6 GiB 2^63", "8000000000000000", SixGiB, 0, Invalid);
    row("6 GiB 2^63 decimal", "#9223372036854775808", SixGiB, 0, Invalid);
}

void TestGoToOffset::offset() {
    QFETCH(QString, text);
    QFETCH(qint64, length);
    QFETCH(qint64, pageTop);
    QFETCH(qint64, expected);

    const std::optional<int64_t> got = parseGoToOffset(text, length, pageTop);
    QCOMPARE(got.has_value() ? qint64(*got) : Invalid, expected);
}

// The command line checks the text before the file's length is known.
void TestGoToOffset::syntaxAlone_data() {
    // With no length or page top to test against, text is valid once it is well formed, fits
    // int64_t and, as a share, is at most 100%. So 7FFFFFFFFFFFFFFF passes here and fails in
    // offset(), while 2^63 and 101% fail in both.
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");

    QTest::newRow("hex") << "1F00" << true;
    QTest::newRow("far past any file") << "7FFFFFFFFFFFFFFF" << true;
    QTest::newRow("backward") << "-10" << true;
    QTest::newRow("100%") << "100%" << true;
    QTest::newRow("letters") << "zz" << false;
    QTest::newRow("0x") << "0x" << false;
    QTest::newRow("- alone") << "-" << false;
    QTest::newRow("101%") << "101%" << false;
    QTest::newRow("12.5%") << "12.5%" << false;
    QTest::newRow("2^63") << "8000000000000000" << false;
}

void TestGoToOffset::syntaxAlone() {
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QCOMPARE(parseGoToTarget(text).has_value(), valid);
}

void TestGoToOffset::pendingOffsetIsTakenOnce() {
    QTemporaryFile file;
    QVERIFY(file.open());
    QVERIFY(file.write(QByteArray(Small, 'x')) == Small);
    // The document reads through a descriptor of its own, so the bytes must leave QTemporaryFile's
    // buffer first.
    QVERIFY(file.flush());

    QString pending = QStringLiteral("+20");
    QCOMPARE(takePendingGoToOffset(pending, nullptr, 0).pending, false); // no file open: dropped
    QVERIFY(pending.isEmpty());

    const QByteArray path = QFile::encodeName(file.fileName());
    ViewedDocument document(path, PosixFileSystem().openReadOnly(path), Small);
    const int64_t pageTop0 = 0x100;

    pending = QStringLiteral("+20");
    PendingGoTo taken = takePendingGoToOffset(pending, &document, pageTop0);
    QVERIFY(taken.pending);
    QCOMPARE(taken.offset, std::optional<int64_t>(0x120));
    QVERIFY(pending.isEmpty());
    QVERIFY(!takePendingGoToOffset(pending, &document, pageTop0).pending);

    // 0x3E8 is 1000, the file's length. The result is pending but has no offset, which keeps a
    // request that can't be met apart from no request at all.
    pending = QStringLiteral("3E8");
    taken = takePendingGoToOffset(pending, &document, pageTop0);
    QVERIFY(taken.pending);
    QCOMPARE(taken.offset, std::nullopt);
}

QTEST_GUILESS_MAIN(TestGoToOffset)
#include "tst_goto_offset.moc"

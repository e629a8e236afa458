/*
 * Checks how parseHexPattern turns search text into bytes and masks of equal length, or into
 * nothing. A mask digit f means that the digit is given, and 0 that it is free. Good rows list
 * both arrays as hex digits, and parse() compares them with the parsed ones after checking that
 * the text was accepted at all.
 */
#include "search/hex_pattern.h"

#include <QTest>

class TestHexPattern : public QObject {
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
};

void TestHexPattern::parse_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QByteArray>("bytes"); // in hex
    QTest::addColumn<QByteArray>("masks"); // in hex

    const auto row = [](const char *name, const QString &text, const char *bytes,
                        const char *masks) {
        QTest::newRow(name) << text << true << QByteArray(bytes) << QByteArray(masks);
    };
    // Leaves both arrays empty, as parse() returns before comparing them for such a row.
    const auto bad = [](const char *name, const QString &text) {
        QTest::newRow(name) << text << false << QByteArray() << QByteArray();
    };

    // Pairs run together or apart, digits of either case.
    row("pairs run together", "7f454c46", "7f454c46", "ffffffff");
    row("pairs apart", "7F 45 4C 46", "7f454c46", "ffffffff");
    row("several blanks and tabs", "7F  45\t4C \t 46", "7f454c46", "ffffffff");
    row("blanks around", "  \t7F 45\t ", "7f45", "ffff");
    row("line ends between", "7F 45\r\n4C\n46", "7f454c46", "ffffffff");
    row("words of several pairs", "7F45 4C46", "7f454c46", "ffffffff");
    row("mixed case", "aB Cd", "abcd", "ffff");
    row("zeros kept", "00 00", "0000", "ffff");
    // 0x on each pair, on the whole, on some.
    row("0x on each pair", "0x7F 0x45", "7f45", "ffff");
    row("0X on each pair", "0X7F 0X45", "7f45", "ffff");
    row("0x on the whole", "0x7F454C46", "7f454c46", "ffffffff");
    row("0x on one of the words", "7F 0x45", "7f45", "ffff");
    // An odd count of digits in a text of one word: a leading 0.
    row("odd run", "F45", "0f45", "ffff");
    // A alone becomes 0a with the full mask ff: the added 0 counts as a given digit, not a free
    // one.
    row("one digit", "A", "0a", "ff");
    row("odd run after 0x", "0xF45", "0f45", "ffff");
    row("odd run with blanks around", " F45 ", "0f45", "ffff");
    // Free digits; the free bits of a byte are 0.
    row("any byte between", "4E ?? 6?", "4e0060", "ff00f0");
    // The free half is 0 in the byte and in the mask: ?A gives 0a and 0f, A? gives a0 and f0.
    row("free high digit", "?A", "0a", "0f");
    row("free low digit", "A?", "a0", "f0");
    row("masks at the start", "?? ?? 4E", "00004e", "0000ff");
    row("masks at the end", "4E ??", "4e00", "ff00");
    row("masks run together", "4E??6?", "4e0060", "ff00f0");
    row("masks after 0x", "0x4E??", "4e00", "ff00");
    // One given digit in the whole text is enough; without any, as in the masks alone below, the
    // text is refused.
    row("one digit known", "?? ?1", "0001", "000f");

    // Invalid.
    bad("empty", "");
    bad("blanks only", " \t ");
    bad("blank inside a pair", "7 F");
    bad("blank inside the second pair", "7F 4 5");
    // The leading 0 is granted to a lone word of plain digits; 7F4 beside 5C is refused, and so is
    // 4?5.
    bad("odd word among others", "7F4 5C");
    bad("odd word with a mask", "4?5");
    bad("lone mask", "?");
    bad("masks alone", "?? ??");
    bad("one mask pair", "??");
    bad("0x alone", "0x");
    bad("0x alone among pairs", "7F 0x 45");
    bad("0x twice", "0x0x7F");
    bad("0x inside a word", "7F0x45");
    bad("x without 0", "x7F");
    bad("letter G", "4G");
    bad("comma between", "7F,45");
    bad("minus sign", "-1");
    bad("star for a mask", "4E *");
    bad("full-width digit", QString::fromUtf8("\xEF\xBC\x91\xEF\xBC\x91"));
    bad("NUL character", QString(QChar(0)) + "41");
}

void TestHexPattern::parse() {
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, masks);

    const std::optional<BytePattern> pattern = parseHexPattern(text);
    QCOMPARE(pattern.has_value(), valid);
    if (!pattern)
        return;
    // toHex() writes lower-case digits, so the rows must as well.
    QCOMPARE(pattern->bytes.toHex(), bytes);
    QCOMPARE(pattern->masks.toHex(), masks);
    // Counts digits, not bytes: ff00f0 has three f among six characters, so that pattern isn't
    // exact.
    QCOMPARE(pattern->exact(), masks.count('f') == masks.size()); // every mask FF
}

QTEST_GUILESS_MAIN(TestHexPattern)
#include "tst_hex_pattern.moc"

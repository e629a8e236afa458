/*
 * Checks the text of one display line: the low six hex digits of the offset, the bytes in groups
 * of four, and the characters from column 48 on. Short lines are padded so that the character
 * column stays in place.
 */
#include "view/display_line.h"

#include <QTest>

class TestDisplayLine : public QObject {
    Q_OBJECT
private slots:
    void format_data();
    void format();
    void characterColumn_data();
    void characterColumn();
};

void TestDisplayLine::format_data() {
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("line");

    // 6 label digits, 3 blanks, 2 digits and 37 blanks make the 48 columns before the characters.
    QTest::newRow("one byte") << qint64(0) << QByteArray("A")
                              << QByteArray("000000   41") + QByteArray(37, ' ') + "A";
    QTest::newRow("full line")
        << qint64(0) << QByteArray("0123456789ABCDEF")
        << QByteArray("000000   30313233 34353637 38394142 43444546    0123456789ABCDEF");
    QTest::newRow("second line of a 17-byte file")
        << qint64(16) << QByteArray("Q") << QByteArray("000010   51") + QByteArray(37, ' ') + "Q";
    // The length is passed because the first byte is zero, which would otherwise end the literal
    // at once.
    QTest::newRow("short last line, five bytes")
        << qint64(0x30) << QByteArray("\x00\x0a\xff\x10\x7e", 5)
        << QByteArray("000030   000AFF10 7E") + QByteArray(28, ' ') + "....~";
    QTest::newRow("label keeps the low six digits at 16 MiB + 16")
        << qint64(0x1000010) << QByteArray("z")
        << QByteArray("000010   7A") + QByteArray(37, ' ') + "z";
    // 0x140ABCDE0 needs nine digits; the upper three are dropped.
    QTest::newRow("label of a 5 GiB offset")
        << qint64(0x140ABCDE0) << QByteArray("\x01", 1)
        << QByteArray("ABCDE0   01") + QByteArray(37, ' ') + ".";
}

void TestDisplayLine::format() {
    QFETCH(qint64, offset);
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, line);
    const QByteArray formatted = formatDisplayLine(offset, bytes.constData(), bytes.size());
    QCOMPARE(formatted, line);
    QCOMPARE(formatted.size(), 48 + bytes.size());
}

void TestDisplayLine::characterColumn_data() {
    QTest::addColumn<int>("byte");
    QTest::addColumn<char>("shown");
    QTest::newRow("31") << 31 << '.';
    QTest::newRow("32") << 32 << ' ';
    QTest::newRow("126") << 126 << '~';
    // The range shown as it is runs from 32 through 127, one further than isprint would allow.
    QTest::newRow("127 is shown as itself") << 127 << '\x7f';
    QTest::newRow("128") << 128 << '.';
    QTest::newRow("255") << 255 << '.';
    QTest::newRow("0") << 0 << '.';
}

void TestDisplayLine::characterColumn() {
    QFETCH(int, byte);
    QFETCH(char, shown);
    // Where char is signed, 128 and 255 become negative here, and they must still come out as
    // dots.
    const char b = static_cast<char>(byte);
    const QByteArray line = formatDisplayLine(0, &b, 1);
    QCOMPARE(line.size(), 49);
    QCOMPARE(line.at(48), shown);
}

QTEST_APPLESS_MAIN(TestDisplayLine)
#include "tst_display_line.moc"

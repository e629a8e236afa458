#include "view/line_format.h"

#include <QTest>

#include <limits>

class TestLineFormat : public QObject {
    Q_OBJECT
private slots:
    void format_data();
    void format();
    void labelDigits_data();
    void labelDigits();
    void characterColumn_data();
    void characterColumn();
    void fullLineAgreesWithSingleBytes_data();
    void fullLineAgreesWithSingleBytes();
    void labelsOfEveryWidth();
};

void TestLineFormat::format_data() {
    QTest::addColumn<qint64>("fileLength");
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("line");
    constexpr qint64 small = 4096;
    constexpr qint64 TiB = qint64(1) << 40;

    QTest::newRow("one byte") << small << qint64(0) << QByteArray("A")
                              << QByteArray("000000   41") + QByteArray(37, ' ') + "A";
    QTest::newRow("full line")
        << small << qint64(0) << QByteArray("0123456789ABCDEF")
        << QByteArray("000000   30313233 34353637 38394142 43444546    0123456789ABCDEF");
    QTest::newRow("second line of a 17-byte file")
        << qint64(17) << qint64(16) << QByteArray("Q")
        << QByteArray("000010   51") + QByteArray(37, ' ') + "Q";
    QTest::newRow("short last line, five bytes")
        << qint64(0x35) << qint64(0x30) << QByteArray("\x00\x0a\xff\x10\x7e", 5)
        << QByteArray("000030   000AFF10 7E") + QByteArray(28, ' ') + "....~";
    QTest::newRow("last line of a 16 MiB file")
        << qint64(0x1000000) << qint64(0xFFFFF0) << QByteArray("z")
        << QByteArray("FFFFF0   7A") + QByteArray(37, ' ') + "z";
    QTest::newRow("16 MiB + 16 in a longer file")
        << qint64(0x1000011) << qint64(0x1000010) << QByteArray("z")
        << QByteArray("1000010   7A") + QByteArray(37, ' ') + "z";
    QTest::newRow("a small offset in a 6 GiB file")
        << qint64(0x180000000) << qint64(0x120) << QByteArray("\x01", 1)
        << QByteArray("000000120   01") + QByteArray(37, ' ') + ".";
    QTest::newRow("a 5 GiB offset")
        << qint64(0x180000000) << qint64(0x140ABCDE0) << QByteArray("\x01", 1)
        << QByteArray("140ABCDE0   01") + QByteArray(37, ' ') + ".";
    QTest::newRow("2^32 in a 2 TiB file")
        << 2 * TiB << qint64(0x100000000) << QByteArray("AB")
        << QByteArray("00100000000   4142") + QByteArray(35, ' ') + "AB";
    QTest::newRow("2^40 in a 2 TiB file")
        << 2 * TiB << TiB << QByteArray("0123456789ABCDEF")
        << QByteArray("10000000000   30313233 34353637 38394142 43444546    0123456789ABCDEF");
    QTest::newRow("the last byte of a 2 TiB file")
        << 2 * TiB << 2 * TiB - 16 << QByteArray(16, '\0')
        << QByteArray("1FFFFFFFFF0   00000000 00000000 00000000 00000000    ................");
}

void TestLineFormat::format() {
    QFETCH(qint64, fileLength);
    QFETCH(qint64, offset);
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, line);
    const LineFormat format = LineFormat{}.withLabelDigits(offsetDigits(fileLength));
    QCOMPARE(formatLine(format, offset, bytes), line);
    char buf[MaxLineChars];
    QCOMPARE(formatLine(format, offset, bytes.constData(), static_cast<int>(bytes.size()), buf),
             line.size());
    QCOMPARE(QByteArray(buf, line.size()), line);
    const int digits = format.labelDigits;
    QCOMPARE(offsetLabel(offset, digits), line.left(line.indexOf(' ')));
}

void TestLineFormat::labelDigits_data() {
    QTest::addColumn<qint64>("fileLength");
    QTest::addColumn<int>("digits");
    QTest::newRow("empty") << qint64(0) << 6;
    QTest::newRow("one byte") << qint64(1) << 6;
    QTest::newRow("16 MiB - 1") << qint64(0xFFFFFF) << 6;
    QTest::newRow("16 MiB") << qint64(0x1000000) << 6;
    QTest::newRow("16 MiB + 1") << qint64(0x1000001) << 7;
    QTest::newRow("4 GiB") << qint64(0x100000000) << 8;
    QTest::newRow("4 GiB + 1") << qint64(0x100000001) << 9;
    QTest::newRow("2 TiB") << (qint64(2) << 40) << 11;
    QTest::newRow("the largest length") << std::numeric_limits<qint64>::max() << 16;
}

void TestLineFormat::labelDigits() {
    QFETCH(qint64, fileLength);
    QFETCH(int, digits);
    QCOMPARE(offsetDigits(fileLength), digits);
}

void TestLineFormat::characterColumn_data() {
    QTest::addColumn<int>("byte");
    QTest::addColumn<char>("shown");
    QTest::newRow("31") << 31 << '.';
    QTest::newRow("32") << 32 << ' ';
    QTest::newRow("126") << 126 << '~';
    QTest::newRow("127 is shown as itself") << 127 << '\x7f';
    QTest::newRow("128") << 128 << '.';
    QTest::newRow("255") << 255 << '.';
    QTest::newRow("0") << 0 << '.';
}

void TestLineFormat::characterColumn() {
    QFETCH(int, byte);
    QFETCH(char, shown);
    const char b = static_cast<char>(byte);
    const QByteArray line = formatLine(LineFormat{}, 0, QByteArrayView(&b, 1));
    QCOMPARE(line.size(), 49);
    QCOMPARE(line.at(48), shown);
}

void TestLineFormat::fullLineAgreesWithSingleBytes_data() {
    QTest::addColumn<char>("low");
    QTest::addColumn<char>("high");
    QTest::newRow("32 to 127") << '\x20' << '\x7f';
    QTest::newRow("digits only") << '0' << '9';
}

void TestLineFormat::fullLineAgreesWithSingleBytes() {
    // A full line is built in words, a short one byte by byte: every byte value
    // in every one of the 16 places must give the same two digits and character.
    QFETCH(char, low);
    QFETCH(char, high);
    for (int k = 0; k < 256; ++k) {
        char bytes[16];
        for (int i = 0; i < 16; ++i)
            bytes[i] = static_cast<char>((k + 37 * i) & 0xFF);
        const LineFormat format{16, 4, 6, low, high};
        const QByteArray line = formatLine(format, 0, QByteArrayView(bytes, 16));
        QCOMPARE(line.size(), 64);
        for (int i = 0; i < 16; ++i) {
            const QByteArray one = formatLine(format, 0, QByteArrayView(bytes + i, 1));
            const int column = 9 + 2 * i + i / 4;
            QCOMPARE(line.mid(column, 2), one.mid(9, 2));
            QCOMPARE(line.at(48 + i), one.at(48));
        }
        QCOMPARE(line.mid(17, 1) + line.mid(26, 1) + line.mid(35, 1), QByteArray("   "));
    }
}

void TestLineFormat::labelsOfEveryWidth() {
    // The label is the low digits of the offset, followed by the three blanks.
    const QByteArray all("0123456789ABCDEF");
    for (int digits = 6; digits <= 16; ++digits) {
        QCOMPARE(offsetLabel(0x0123456789ABCDEF, digits), all.right(digits));
        const QByteArray line =
            formatLine(LineFormat{}.withLabelDigits(digits), 0x0123456789ABCDEF, "\xff");
        QCOMPARE(line.left(digits + 5), all.right(digits) + "   FF");
    }
}

QTEST_APPLESS_MAIN(TestLineFormat)
#include "tst_line_format.moc"

/*
 * Tests how an offset and its bytes become one line of a hex dump: a label, three blanks, the hex
 * digits in groups, a gap of four blanks, then the characters. The tables give whole expected
 * lines, and other tests compare two ways of producing the same line or check the column functions
 * against the text. The label's width comes from the file's length and shifts everything after it.
 * In encodings with characters of several bytes, the bytes around the line also take part in what
 * is drawn.
 */
#include "view/line_format.h"

#include <QTest>

#include <array>
#include <limits>

// Lets CharEncoding be a column type in the QTest tables. It has to be declared before the first
// addColumn or QFETCH that uses it.
Q_DECLARE_METATYPE(CharEncoding)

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
    void groupsAndWidths_data();
    void groupsAndWidths();
    void charactersInEveryEncoding_data();
    void charactersInEveryEncoding();
    void aCharacterCutByTheLineIsDrawnWhereItBegins();
};

// With six label digits the hex starts at column 6 + 3 = 9. Sixteen bytes in groups of four take
// 32 digits and 3 blanks, so the characters start at 9 + 35 + 4 = 48. Short lines are padded to
// that same column, which is where the runs of 37, 35 and 28 blanks come from.
void TestLineFormat::format_data() {
    QTest::addColumn<qint64>("fileLength");
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("line");
    constexpr qint64 small = 4096;
    // The shift is done on a qint64, since shifting a 32-bit int by 40 is undefined.
    constexpr qint64 TiB = qint64(1) << 40;

    QTest::newRow("one byte") << small << qint64(0) << QByteArray("A")
                              << QByteArray("000000   41") + QByteArray(37, ' ') + "A";
    QTest::newRow("full line")
        << small << qint64(0) << QByteArray("0123456789ABCDEF")
        << QByteArray("000000   30313233 34353637 38394142 43444546    0123456789ABCDEF");
    QTest::newRow("second line of a 17-byte file")
        << qint64(17) << qint64(16) << QByteArray("Q")
        << QByteArray("000010   51") + QByteArray(37, ' ') + "Q";
    // The length is passed because the data begins with a zero byte, at which a plain C string
    // would end.
    QTest::newRow("short last line, five bytes")
        << qint64(0x35) << qint64(0x30) << QByteArray("\x00\x0a\xff\x10\x7e", 5)
        << QByteArray("000030   000AFF10 7E") + QByteArray(28, ' ') + "....~";
    QTest::newRow("last line of a 16 MiB file")
        << qint64(0x1000000) << qint64(0xFFFFF0) << QByteArray("z")
        << QByteArray("FFFFF0   7A") + QByteArray(37, ' ') + "z";
    // The last offset of this file is 0x1000010, which takes seven digits, so the rest of the line
    // moves one column to the right.
    QTest::newRow("16 MiB + 16 in a longer file")
        << qint64(0x1000011) << qint64(0x1000010) << QByteArray("z")
        << QByteArray("1000010   7A") + QByteArray(37, ' ') + "z";
    // The label is as wide as the file's largest offset needs, not this one: 0x180000000 - 1 has
    // nine digits, so 0x120 is filled up with zeros to nine.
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

// The same line is asked for in two ways, as a returned QByteArray and written into a caller's
// buffer, and both must agree. The label is then checked against offsetLabel, which has to give
// the same digits alone.
void TestLineFormat::format() {
    QFETCH(qint64, fileLength);
    QFETCH(qint64, offset);
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, line);
    const LineFormat format = LineFormat{}.withLabelDigits(offsetDigits(fileLength));
    QCOMPARE(formatLine(format, offset, bytes), line);
    // The buffer starts out uninitialised, so only the number of characters that formatLine
    // returns may be looked at. MaxLineChars is the size callers provide.
    char buf[MaxLineChars];
    QCOMPARE(formatLine(format, offset, bytes.constData(), static_cast<int>(bytes.size()), buf),
             line.size());
    QCOMPARE(QByteArray(buf, line.size()), line);
    const int digits = format.labelDigits;
    QCOMPARE(offsetLabel(offset, digits), line.left(line.indexOf(' ')));
}

// The width is that of the last offset, the length minus one, and at least six. A 16 MiB file ends
// at FFFFFF and keeps six digits, and one byte more makes the last offset 1000000 and the width
// seven.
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

// By default the bytes 32 to 127 are shown as themselves and all others as a dot, so each limit is
// tested with its neighbour.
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
    // Where char is signed, 128 to 255 become negative here. The formatter has to treat them as
    // unsigned, or they would fall on the wrong side of the limits.
    const char b = static_cast<char>(byte);
    const QByteArray line = formatLine(LineFormat{}, 0, QByteArrayView(&b, 1));
    // 48 columns come before the characters and one character follows, so index 48 is the last.
    QCOMPARE(line.size(), 49);
    QCOMPARE(line.at(48), shown);
}

void TestLineFormat::fullLineAgreesWithSingleBytes_data() {
    QTest::addColumn<char>("low");
    QTest::addColumn<char>("high");
    QTest::newRow("32 to 127") << '\x20' << '\x7f';
    QTest::newRow("digits only") << '0' << '9';
}

// The line of one byte serves as the reference, so no table of expected digits is needed. The
// range of bytes shown as themselves is varied as well, to make sure that both ways of building a
// line respect it.
void TestLineFormat::fullLineAgreesWithSingleBytes() {
    // A full line is built in words, a short one byte by byte: every byte value
    // in every one of the 16 places must give the same two digits and character.
    QFETCH(char, low);
    QFETCH(char, high);
    for (int k = 0; k < 256; ++k) {
        char bytes[16];
        // Because 37 is odd, the sixteen places of a line hold different values, and each place
        // meets all 256 values as k runs. For k = 250 and i = 1 the sum 287 wraps to 31.
        for (int i = 0; i < 16; ++i)
            bytes[i] = static_cast<char>((k + 37 * i) & 0xFF);
        const LineFormat format{16, 4, 6, low, high};
        const QByteArray line = formatLine(format, 0, QByteArrayView(bytes, 16));
        QCOMPARE(line.size(), 64);
        for (int i = 0; i < 16; ++i) {
            const QByteArray one = formatLine(format, 0, QByteArrayView(bytes + i, 1));
            // Two digits for each earlier byte and one blank for each finished group: byte 5
            // starts at 9 + 10 + 1 = 20. The byte formatted alone always has its digits at 9 and
            // its character at 48.
            const int column = 9 + 2 * i + i / 4;
            QCOMPARE(line.mid(column, 2), one.mid(9, 2));
            QCOMPARE(line.at(48 + i), one.at(48));
        }
        // The loop above looks only at digits and characters, so the blanks between the four
        // groups, at columns 17, 26 and 35, are checked here.
        QCOMPARE(line.mid(17, 1) + line.mid(26, 1) + line.mid(35, 1), QByteArray("   "));
    }
}

// The offset has sixteen different digits, so a dropped or swapped digit shows. A label narrower
// than the offset loses the high digits, as six digits give ABCDEF, which is why the width is
// normally taken from the file's length.
void TestLineFormat::labelsOfEveryWidth() {
    // The label is the low digits of the offset, followed by the three blanks.
    const QByteArray all("0123456789ABCDEF");
    for (int digits = 6; digits <= 16; ++digits) {
        QCOMPARE(offsetLabel(0x0123456789ABCDEF, digits), all.right(digits));
        const QByteArray line =
            formatLine(LineFormat{}.withLabelDigits(digits), 0x0123456789ABCDEF, "\xff");
        // The label, three blanks and two hex digits make digits + 5 characters.
        QCOMPARE(line.left(digits + 5), all.right(digits) + "   FF");
    }
}

// For n bytes a line in groups of g, the hex part is 2n digits plus n/g - 1 blanks. Sixteen bytes
// in groups of 1 take 32 + 15 = 47 columns, so the characters start at 9 + 47 + 4 = 60, on a short
// line too.
void TestLineFormat::groupsAndWidths_data() {
    QTest::addColumn<int>("bytesPerLine");
    QTest::addColumn<int>("group");
    QTest::addColumn<int>("count"); // bytes 00, 01, 02, ... on the line
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("8 bytes in groups of 4")
        << 8 << 4 << 8 << QByteArray("000000   00010203 04050607    ........");
    QTest::newRow("8 bytes in groups of 1")
        << 8 << 1 << 8 << QByteArray("000000   00 01 02 03 04 05 06 07    ........");
    QTest::newRow("8 bytes in one group of 8")
        << 8 << 8 << 8 << QByteArray("000000   0001020304050607    ........");
    QTest::newRow("16 bytes in groups of 1")
        << 16 << 1 << 16
        << QByteArray(
               "000000   00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F    ................");
    QTest::newRow("16 bytes in groups of 2")
        << 16 << 2 << 16
        << QByteArray("000000   0001 0203 0405 0607 0809 0A0B 0C0D 0E0F    ................");
    QTest::newRow("16 bytes in groups of 8")
        << 16 << 8 << 16
        << QByteArray("000000   0001020304050607 08090A0B0C0D0E0F    ................");
    QTest::newRow("16 bytes in groups of 1, a short line of 3")
        << 16 << 1 << 3 << QByteArray("000000   00 01 02") + QByteArray(43, ' ') + "...";
    QTest::newRow("32 bytes in groups of 4")
        << 32 << 4 << 32
        << QByteArray("000000   00010203 04050607 08090A0B 0C0D0E0F 10111213 14151617 18191A1B "
                      "1C1D1E1F    ................................");
    QTest::newRow("32 bytes in groups of 8, a short line of 9")
        << 32 << 8 << 9
        << QByteArray("000000   0001020304050607 08") + QByteArray(52, ' ') + ".........";
    // Twenty is no power of two, which shows that the layout is worked out from the two numbers
    // and not limited to the usual widths.
    QTest::newRow("20 bytes, as many as fit, in groups of 4")
        << 20 << 4 << 20
        << QByteArray("000000   00010203 04050607 08090A0B 0C0D0E0F 10111213    "
                      "....................");
}

void TestLineFormat::groupsAndWidths() {
    QFETCH(int, bytesPerLine);
    QFETCH(int, group);
    QFETCH(int, count);
    QFETCH(QByteArray, line);
    // Only the first two members are given. The label width and the range of shown characters keep
    // their defaults.
    const LineFormat format{bytesPerLine, group};
    const QByteArray bytes = QByteArray::fromHex(QByteArray("000102030405060708090A0B0C0D0E0F"
                                                            "101112131415161718191A1B1C1D1E1F"))
                                 .left(count);
    QCOMPARE(formatLine(format, 0, bytes), line);
    // The columns the cursor and the marks are placed by are the text's.
    QCOMPARE(format.lineChars(count), line.size());
    // Takes the last byte's column, which lies after every group blank on the line. For nine bytes
    // in groups of 8 it is 9 + 16 + 1 = 26. toHex gives small letters, so they are raised to match
    // the line.
    QCOMPARE(line.mid(format.hexColumn(count - 1), 2), bytes.right(1).toHex().toUpper());
}

// Each byte has one cell. A character is drawn in the cell of its first byte, a middle dot fills
// the cells of its later bytes, and a byte that forms no character gets a full stop. The bytes
// before and after the line are passed so that a sequence crossing its edges can be recognised.
void TestLineFormat::charactersInEveryEncoding_data() {
    QTest::addColumn<CharEncoding>("encoding");
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("after"); // shorter than three bytes: the file's end
    QTest::addColumn<QString>("characters");
    const QByteArray none;
    using E = CharEncoding;
    QTest::newRow("Standard: E9 is no character")
        << E::Standard << 0LL << none << QByteArray("A\xE9") << none << QStringLiteral("A.");
    QTest::newRow("Latin-1 E9") << E::Latin1 << 0LL << none << QByteArray("\xE9") << none
                                << QStringLiteral("\u00E9");
    QTest::newRow("Windows-1252 80")
        << E::Windows1252 << 0LL << none << QByteArray("\x80") << none << QStringLiteral("\u20AC");
    QTest::newRow("CP437 DB") << E::Cp437 << 0LL << none << QByteArray("\xDB") << none
                              << QStringLiteral("\u2588");
    QTest::newRow("EBCDIC C1") << E::Ebcdic037 << 0LL << none << QByteArray("\xC1\x81") << none
                               << QStringLiteral("Aa");
    QTest::newRow("UTF-8 C3 A9") << E::Utf8 << 0LL << none << QByteArray("\xC3\xA9!") << none
                                 << QStringLiteral("\u00E9\u00B7!");
    // C3 asks for a second byte, but nothing follows in the file, so it is drawn as a byte without
    // a character.
    QTest::newRow("UTF-8 cut by the file's end")
        << E::Utf8 << 0LL << none << QByteArray("A\xC3") << none << QStringLiteral("A.");
    // E2 in the line before begins the character, so 82 and AC are its later bytes and not errors.
    // Without the context before the line they could not be told from stray bytes.
    QTest::newRow("UTF-8 begun on the line before")
        << E::Utf8 << 16LL << QByteArray("AB\xE2") << QByteArray("\x82\xACZ") << none
        << QStringLiteral("\u00B7\u00B7Z");
    // The units are D800 and DF48, low byte first, and give 0x10000 + 0x348 = U+10348. One
    // character covers four cells, and the A after it covers two.
    QTest::newRow("UTF-16 LE surrogate pair")
        << E::Utf16Le << 0LL << none << QByteArray::fromHex("00D848DF4100") << none
        << QStringLiteral("\U00010348\u00B7\u00B7\u00B7A\u00B7");
    // D800 is followed by 0041, which is no low surrogate. Its two bytes become full stops and
    // decoding goes on at the A, which is not swallowed.
    QTest::newRow("UTF-16 BE, a lone high surrogate")
        << E::Utf16Be << 0LL << none << QByteArray::fromHex("D8000041") << none
        << QStringLiteral("..A\u00B7");
}

void TestLineFormat::charactersInEveryEncoding() {
    QFETCH(CharEncoding, encoding);
    QFETCH(qint64, offset);
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, after);
    QFETCH(QString, characters);
    LineFormat format;
    format.characters = encoding;
    const QByteArray line = formatLine(format, offset, bytes, before, after);
    // The hex digits as ever, then the characters as UTF-8, one a cell.
    QCOMPARE(line.left(11), offsetLabel(offset) + "   " + bytes.left(1).toHex().toUpper());
    // charColumn can serve as a byte index here because everything before the characters is ASCII.
    QCOMPARE(QString::fromUtf8(line.mid(format.charColumn(0))), characters);
    // Cells are counted as code points. The byte length is larger for any character outside ASCII,
    // and QString's own size would count U+10348 twice.
    QCOMPARE(QString::fromUtf8(line).toUcs4().size(), format.lineChars(int(bytes.size())));
}

/// A character that begins at the end of one line is drawn on that line, the
/// faint marks of its later bytes begin the next, whatever the line's width.
void TestLineFormat::aCharacterCutByTheLineIsDrawnWhereItBegins() {
    // "A€B" with the euro sign's three bytes across the line's end.
    const QByteArray file = QByteArray("0123456") + "A\xE2\x82\xAC" + "BCDEF";
    LineFormat format{8, 4};
    format.characters = CharEncoding::Utf8;
    // One run holds the whole file, and both calls below pick their eight bytes from it by offset.
    const ContextBytes run{file, 0, file.size(), 0};
    std::array<CharCell, 8> cells;
    char out[MaxLineChars];
    const int first = formatLine(format, run, 0, 8, out, cells);
    // The buffer is not treated as zero-terminated, so the number returned marks the end of the
    // text.
    QCOMPARE(QString::fromUtf8(out + format.charColumn(0), first - format.charColumn(0)),
             QStringLiteral("0123456A"));
    // The buffer and the cells are used again, so from here on they describe the second line only.
    const int second = formatLine(format, run, 8, 8, out, cells);
    const QByteArray line(out, second);
    QCOMPARE(line.left(6), QByteArray("000008"));
    QCOMPARE(QString::fromUtf8(line.mid(format.charColumn(0))),
             QStringLiteral("\u20AC\u00B7\u00B7BCDEF"));
    QCOMPARE(cells[0].kind, CharCell::Kind::Character);
    QCOMPARE(cells[1].kind, CharCell::Kind::Continuation);
    QCOMPARE(cells[2].kind, CharCell::Kind::Continuation);
    // The first cell after the euro sign's three bytes is an ordinary character again. The extra
    // brackets are needed because the comma inside the braces would otherwise split the macro's
    // argument.
    QCOMPARE(cells[3], (CharCell{U'B', CharCell::Kind::Character}));
}

// No application object is created, as formatting a line needs no event loop.
QTEST_APPLESS_MAIN(TestLineFormat)
#include "tst_line_format.moc"

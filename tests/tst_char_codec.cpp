/*
 * Checks how bytes become drawn characters, one cell for each byte, and how text becomes bytes
 * again. The decoding tables go through decoded, which runs decodeCells on prefilled cells and has
 * cellText turn them into a string that a row can state. A character cut by either end of a run
 * needs the bytes around it, and the run's file offset sets where UTF-16 units begin. Other tests
 * cover the encoding keys, the text output, strict encoding and the case tables. Slots ending in
 * _data fill the tables that Qt Test feeds row by row to their partners.
 */
#include "view/char_codec.h"

#include <QTest>

#include <vector>

// Lets Qt Test carry these types in table columns. The macro specialises a Qt template, so it has
// to stand at global scope, before the anonymous namespace.
Q_DECLARE_METATYPE(CharEncoding)
Q_DECLARE_METATYPE(std::optional<QByteArray>)

namespace {
using Kind = CharCell::Kind;

/// Cells as one line of text: a drawn character as itself ("[.]" and "[·]"
/// for a drawn "." or "·", which would read as the other kinds), "·" for a
/// continuation, "." for no character, "?" for a cell whose code does not go
/// with its kind or that was not written.
QString cellText(const std::vector<CharCell> &cells) {
    QString text;
    // The kind is tested before the code, because a code of "." is both the mark of NoCharacter
    // and a character that can be drawn. A cell with the right kind but the wrong mark still
    // shows, as "?".
    for (const CharCell &cell : cells) {
        if (cell.kind == Kind::Continuation)
            text += cell.code == U'\u00B7' ? QStringLiteral("·") : QStringLiteral("?");
        else if (cell.kind == Kind::NoCharacter)
            text += cell.code == U'.' ? QStringLiteral(".") : QStringLiteral("?");
        else if (cell.code > 0x10FFFF)
            text += QStringLiteral("?");
        else if (cell.code == U'.' || cell.code == U'\u00B7')
            text += QStringLiteral("[") + QString::fromUcs4(&cell.code, 1) + QStringLiteral("]");
        else
            text += QString::fromUcs4(&cell.code, 1);
    }
    return text;
}

// Gives one text item for each byte of bytes, since the cells are sized from it. before and after
// serve only as context and get no cells of their own; offset0 is the file offset of the first
// byte of bytes, not of before.
QString decoded(CharEncoding encoding, qint64 offset0, const QByteArray &bytes,
                const QByteArray &before = {}, const QByteArray &after = {}) {
    // Every cell starts as one no decoding gives, so that a cell left unwritten shows.
    std::vector<CharCell> cells(static_cast<size_t>(bytes.size()),
                                CharCell{0x110000, Kind::Character});
    decodeCells(encoding, offset0, bytes, before, after, cells);
    return cellText(cells);
}

/// The file's lines of lineBytes bytes each, decoded as the display does with
/// CharContextBytes of the file around each, joined by "|".
QString decodedLines(CharEncoding encoding, const QByteArray &file, int lineBytes) {
    QStringList lines;
    for (qsizetype start = 0; start < file.size(); start += lineBytes) {
        // Near the start of the file there is less before the line than CharContextBytes, so the
        // context is cut at byte 0. For the first line it is empty.
        const qsizetype from = std::max<qsizetype>(0, start - CharContextBytes);
        // The last line may be shorter than lineBytes, as mid stops at the file's end. The context
        // after it is therefore found from line.size(): 3 bytes in lines of 2 leave a last line of
        // 1 byte and nothing after it.
        const QByteArray line = file.mid(start, lineBytes);
        lines << decoded(encoding, start, line, file.mid(from, start - from),
                         file.mid(start + line.size(), CharContextBytes));
    }
    return lines.join(QLatin1Char('|'));
}

/// Case variants as text: characters apart by " ; ", each one's variants by
/// " | ", each variant in hex; "none" for no result.
QString variantsText(const std::optional<QList<CaseVariants>> &characters) {
    // No result must differ from an empty list. The list joins to an empty string, which is what
    // the row for empty text expects.
    if (!characters)
        return QStringLiteral("none");
    QStringList parts;
    for (const CaseVariants &variants : *characters) {
        QStringList hex;
        for (const QByteArray &variant : variants)
            hex << QString::fromLatin1(variant.toHex().toUpper());
        parts << hex.join(QStringLiteral(" | "));
    }
    return parts.join(QStringLiteral(" ; "));
}
} // namespace

// Several slots bear the name of the function they test. Inside the class the plain name finds the
// slot, so the tests call ::encode, ::charactersAsUtf8 and ::caseVariants with the leading colons.
class TestCharCodec : public QObject {
    Q_OBJECT

private slots:
    void names_data();
    void names();
    void unknownKeys_data();
    void unknownKeys();
    void decode_data();
    void decode();
    void characterAcrossLines_data();
    void characterAcrossLines();
    void emptyRunWritesNothing();
    void drawnCodePageCharactersEncodeBack_data();
    void drawnCodePageCharactersEncodeBack();
    void charactersAsUtf8_data();
    void charactersAsUtf8();
    void encode_data();
    void encode();
    void caseFold_data();
    void caseFold();
    void noByteFoldForMultiByteEncodings();
    void caseVariants_data();
    void caseVariants();
};

void TestCharCodec::names_data() {
    QTest::addColumn<CharEncoding>("encoding");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("key");

    QTest::newRow("standard") << CharEncoding::Standard << "Standard"
                              << "standard";
    QTest::newRow("latin1") << CharEncoding::Latin1 << "Latin-1"
                            << "latin1";
    QTest::newRow("cp1252") << CharEncoding::Windows1252 << "Windows-1252"
                            << "cp1252";
    QTest::newRow("cp437") << CharEncoding::Cp437 << "Code page 437"
                           << "cp437";
    QTest::newRow("ebcdic037") << CharEncoding::Ebcdic037 << "EBCDIC (037)"
                               << "ebcdic037";
    QTest::newRow("utf8") << CharEncoding::Utf8 << "UTF-8"
                          << "utf8";
    QTest::newRow("utf16le") << CharEncoding::Utf16Le << "UTF-16 LE"
                             << "utf16le";
    QTest::newRow("utf16be") << CharEncoding::Utf16Be << "UTF-16 BE"
                             << "utf16be";
}

void TestCharCodec::names() {
    QFETCH(CharEncoding, encoding);
    QFETCH(QString, caption);
    QFETCH(QString, key);

    QCOMPARE(encodingName(encoding), caption);
    QCOMPARE(encodingKey(encoding), key);
    QCOMPARE(parseEncodingKey(key), std::optional(encoding));
    // Keys are read without regard to case, though encodingKey gives them in lower case.
    QCOMPARE(parseEncodingKey(key.toUpper()), std::optional(encoding));
}

// A key has to match as a whole. Blanks are not trimmed, and neither a beginning such as utf16 nor
// a longer word such as latin10 is accepted.
void TestCharCodec::unknownKeys_data() {
    QTest::addColumn<QString>("key");

    QTest::newRow("empty") << "";
    // Upper case alone would pass, so it is the hyphen that makes this caption no key.
    QTest::newRow("caption, not key") << "UTF-8";
    QTest::newRow("blank around") << " utf8";
    QTest::newRow("prefix") << "utf16";
    QTest::newRow("longer") << "latin10";
}

void TestCharCodec::unknownKeys() {
    QFETCH(QString, key);
    QCOMPARE(parseEncodingKey(key), std::optional<CharEncoding>());
}

// In the expected cells "·" marks the later bytes of a drawn character, while a character that is
// not drawn gives "." for each of its bytes.
void TestCharCodec::decode_data() {
    QTest::addColumn<CharEncoding>("encoding");
    QTest::addColumn<qint64>("offset0");
    QTest::addColumn<QByteArray>("before"); // in hex, like bytes and after
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<QString>("cells");

    const auto row = [](const char *name, CharEncoding encoding, const char *bytes,
                        const char *cells) {
        // Qt Test turns a plain const char * into a QString, so the hex columns need an explicit
        // QByteArray to match their type.
        QTest::newRow(name) << encoding << qint64{0} << QByteArray() << QByteArray(bytes)
                            << QByteArray() << QString::fromUtf8(cells);
    };
    const auto around = [](const char *name, CharEncoding encoding, qint64 offset0,
                           const char *before, const char *bytes, const char *after,
                           const char *cells) {
        QTest::newRow(name) << encoding << offset0 << QByteArray(before) << QByteArray(bytes)
                            << QByteArray(after) << QString::fromUtf8(cells);
    };
    using E = CharEncoding;

    // 7F is drawn as itself in this encoding only; the rows for Latin-1, code page 437 and UTF-8
    // expect no character for it.
    row("standard: 32 to 127 themselves", E::Standard, "1F 20 41 7E 7F 80 A9 FF", ". A~\x7F...");
    // C3 A9 would be é in UTF-8. Standard reads each byte alone, so the byte before must change
    // nothing.
    around("standard: context ignored", E::Standard, 1, "C3", "A9 41", "", ".A");

    row("latin1: E9 is é", E::Latin1, "E9 C9 FF", "éÉÿ");
    row("latin1: controls", E::Latin1, "00 0A 1F 7F 80 9F", "......");
    // B7 is a drawn middle dot and so appears in brackets, apart from the mark of a continuation.
    // The soft hyphen AD is not drawn.
    row("latin1: blank, soft hyphen, middle dot", E::Latin1, "A0 AD B7", "\u00A0.[·]");

    row("cp1252: 80 is €", E::Windows1252, "80 8A 9A 8C 9C 9F", "€ŠšŒœŸ");
    row("cp1252: undefined bytes", E::Windows1252, "81 8D 8F 90 9D", ".....");
    row("cp1252: as Latin-1 above 9F", E::Windows1252, "A9 E9 0A", "©é.");

    row("cp437: DB is █", E::Cp437, "DB B0 C9 E4 E5", "█░╔Σσ");
    row("cp437: 01-1F and 7F are controls", E::Cp437, "00 01 02 0A 1F 7F", "......");
    row("cp437: accents and the blank at FF", E::Cp437, "82 90 E1 FF", "éÉß\u00A0");

    // 4B is the full stop of this code page, a drawn character, hence the brackets.
    row("ebcdic: C1 is A", E::Ebcdic037, "C1 81 F0 40 4B 5B", "Aa0 [.]$");
    row("ebcdic: controls and soft hyphen", E::Ebcdic037, "00 15 25 CA FF", ".....");

    row("utf8: é then the mark", E::Utf8, "C3 A9", "é·");
    row("utf8: three bytes", E::Utf8, "E2 82 AC 41", "€··A");
    row("utf8: four bytes", E::Utf8, "F0 90 8D 88", "𐍈···");
    row("utf8: Greek and Hebrew", E::Utf8, "CE B1 D7 90", "α·א·");
    row("utf8: cut by the file's end", E::Utf8, "41 E2 82", "A..");
    // A broken sequence gives up only its own bytes. E2 82 become two dots, 41 is still read as A,
    // and the first C3 does not swallow the second, which goes on to form é with A9.
    row("utf8: cut by another byte", E::Utf8, "E2 82 41 C3 C3 A9", "..A.é·");
    row("utf8: stray continuation", E::Utf8, "80 41 BF", ".A.");
    // C0 AF would spell U+002F in two bytes although one is enough. Such overlong forms are
    // refused, here and in the two rows below.
    row("utf8: overlong two", E::Utf8, "C0 AF C1 BF", "....");
    row("utf8: overlong three", E::Utf8, "E0 80 AF", "...");
    row("utf8: overlong four", E::Utf8, "F0 80 80 AF", "....");
    // E0 A0 80 is U+0800, the smallest value that needs three bytes, so the check for overlong
    // forms must let it through.
    row("utf8: lowest three-byte", E::Utf8, "E0 A0 80", "ࠀ··");
    row("utf8: surrogate", E::Utf8, "ED A0 80 ED BF BF", "......");
    // F4 90 80 80 would be 0x110000, one above the last code point.
    row("utf8: above U+10FFFF", E::Utf8, "F4 90 80 80 F5 80 80 80", "........");
    row("utf8: C0 controls and DEL", E::Utf8, "00 09 0A 7F", "....");
    // C2 80 is well formed but a control, so both bytes are dots and the second is not marked as a
    // continuation. C2 A0 is a blank that counts as drawn.
    row("utf8: C1 control, then a blank", E::Utf8, "C2 80 C2 A0", "..\u00A0·");
    row("utf8: noncharacter U+10FFFF", E::Utf8, "F4 8F BF BF", "....");
    // From here to the line separator the sequences are mostly well formed characters that do not
    // fit one cell or have nothing to show: combining, invisible, wide, unassigned or private.
    // None of them may reach the display as a character.
    row("utf8: combining mark", E::Utf8, "41 CC 81", "A..");
    row("utf8: zero width space", E::Utf8, "E2 80 8B", "...");
    row("utf8: byte order mark", E::Utf8, "EF BB BF", "...");
    row("utf8: right-to-left override", E::Utf8, "E2 80 AE", "...");
    row("utf8: wide CJK", E::Utf8, "E4 B8 AD", "...");
    row("utf8: full-width A", E::Utf8, "EF BC A1", "...");
    row("utf8: wide emoji", E::Utf8, "F0 9F 98 80", "....");
    row("utf8: Hangul syllable is wide", E::Utf8, "EA B0 80", "...");
    row("utf8: conjoining Hangul vowel", E::Utf8, "E1 85 A1", "...");
    row("utf8: unassigned U+0378", E::Utf8, "CD B8", "..");
    row("utf8: private use", E::Utf8, "EE 80 80", "...");
    row("utf8: line separator", E::Utf8, "E2 80 A8", "...");
    // Box drawing and half-width katakana take one column, so they are drawn, unlike the
    // full-width forms above.
    row("utf8: narrow CJK-ish symbols", E::Utf8, "E2 94 8C EF BD B1", "┌··ｱ··");
    // C3 before the run makes A9 the second byte of é. Its cell is a continuation, as the
    // character itself belongs to the cell before the run.
    around("utf8: character begun one before", E::Utf8, 1, "C3", "A9 41", "", "·A");
    around("utf8: begun two before", E::Utf8, 2, "E2 82", "AC 41", "", "·A");
    around("utf8: begun three before", E::Utf8, 3, "F0 90 8D", "88", "", "·");
    around("utf8: begun before, runs past", E::Utf8, 1, "F0", "90", "8D 88", "·");
    // E2 82 needs a third byte from 80 to BF. 41 is not one, so it starts afresh and is drawn as
    // A.
    around("utf8: begun before, invalid", E::Utf8, 2, "E2 82", "41", "", "A");
    // C3 takes just one continuation byte, so the second A9 belongs to nothing.
    around("utf8: begun before, one continuation too many", E::Utf8, 1, "C3", "A9 A9", "", "·.");
    around("utf8: three continuations before", E::Utf8, 3, "80 80 80", "80", "", ".");
    // C2 80 is a control, so its second byte gets a dot here too, the same as when both bytes are
    // in the run.
    around("utf8: begun before, a control", E::Utf8, 1, "C2", "80 41", "", ".A");
    around("utf8: only three bytes before count", E::Utf8, 4, "F0 90 8D 88", "88", "", ".");
    // The first byte's cell shows the whole character, even though its other two bytes are outside
    // the run.
    around("utf8: ends after the run", E::Utf8, 0, "", "41 E2", "82 AC", "A€");
    around("utf8: ends after, cut there", E::Utf8, 0, "", "41 E2", "82", "A.");

    row("utf16le: A and é", E::Utf16Le, "41 00 E9 00", "A·é·");
    // U+10348 less 0x10000 is 0x348, which gives the high surrogate D800 and the low one DF48. The
    // character is in the first cell and the other three are continuations.
    row("utf16le: surrogate pair", E::Utf16Le, "00 D8 48 DF", "𐍈···");
    row("utf16le: lone high surrogate", E::Utf16Le, "00 D8 41 00", "..A·");
    row("utf16le: lone low surrogate", E::Utf16Le, "48 DF 41 00", "..A·");
    // The first high surrogate has no low one after it and gives two dots. The second must still
    // be free to pair with DF48.
    row("utf16le: two highs, then a low", E::Utf16Le, "00 D8 00 D8 48 DF", "..𐍈···");
    row("utf16le: high at the file's end", E::Utf16Le, "41 00 00 D8", "A·..");
    row("utf16le: controls", E::Utf16Le, "0A 00 00 00 85 00", "......");
    row("utf16le: wide CJK", E::Utf16Le, "2D 4E", "..");
    row("utf16le: odd last byte", E::Utf16Le, "41 00 42", "A·.");
    // The unit 42 00 ends one byte after the run, and that byte turns the dot of the row above
    // into B.
    around("utf16le: odd last byte, more after", E::Utf16Le, 0, "", "41 00 42", "00", "A·B");
    around("utf16le: pair ends after the run", E::Utf16Le, 0, "", "41 00 00 D8", "48 DF", "A·𐍈·");
    around("utf16le: pair begun before", E::Utf16Le, 4, "41 00 00 D8", "48 DF 41 00", "", "··A·");
    // Units begin at even file offsets, not at the start of the run. At offset 1 the first byte,
    // 00, ends the unit 41 00, and B begins with the next byte.
    around("utf16le: odd offset, unit begun before", E::Utf16Le, 1, "41", "00 42 00", "", "·B·");
    around("utf16le: odd offset, pair from the byte before", E::Utf16Le, 1, "00", "D8 48 DF", "",
           "···");
    // The run starts with the last byte of a pair, so the decoder has to look three bytes back to
    // find where the pair began.
    around("utf16le: odd offset, pair from three before", E::Utf16Le, 3, "00 D8 48", "DF 41 00", "",
           "·A·");
    // 41 is the second half of a unit whose first half is not given, and 00 is the first half of
    // one that is cut. Reading from the start of the run would wrongly give A.
    around("utf16le: odd offset, nothing before", E::Utf16Le, 1, "", "41 00", "", "..");
    // Two low surrogates do not make a pair, so the one before the run must not turn this one into
    // a continuation.
    around("utf16le: low before the run, not paired", E::Utf16Le, 2, "48 DF", "48 DF", "", "..");

    row("utf16be: A and é", E::Utf16Be, "00 41 00 E9", "A·é·");
    row("utf16be: surrogate pair", E::Utf16Be, "D8 00 DF 48", "𐍈···");
    row("utf16be: lone low surrogate", E::Utf16Be, "DC 00", "..");
    // Read as big-endian, 41 00 is U+4100, a wide CJK character, and so is not drawn.
    row("utf16be: read as LE it is no character", E::Utf16Be, "41 00", "..");
    around("utf16be: pair begun before", E::Utf16Be, 2, "D8 00", "DF 48", "", "··");
    around("utf16be: pair across an odd start", E::Utf16Be, 3, "D8 00 DF", "48 00 41", "", "·A·");
}

void TestCharCodec::decode() {
    QFETCH(CharEncoding, encoding);
    QFETCH(qint64, offset0);
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, after);
    QFETCH(QString, cells);

    // fromHex skips the blanks between the digits, so the tables can keep the bytes apart.
    QCOMPARE(decoded(encoding, offset0, QByteArray::fromHex(bytes), QByteArray::fromHex(before),
                     QByteArray::fromHex(after)),
             cells);
}

// The same bytes must give the same cells wherever the lines break. The "|" in a result only marks
// the line's end.
void TestCharCodec::characterAcrossLines_data() {
    QTest::addColumn<CharEncoding>("encoding");
    QTest::addColumn<QByteArray>("file"); // in hex
    QTest::addColumn<int>("lineBytes");
    QTest::addColumn<QString>("lines");

    using E = CharEncoding;
    QTest::newRow("utf8: é in the last cell")
        << E::Utf8 << QByteArray("41 C3 A9 42") << 2 << QString::fromUtf8("Aé|·B");
    QTest::newRow("utf8: four bytes over two lines")
        << E::Utf8 << QByteArray("41 F0 90 8D 88 42") << 2 << QString::fromUtf8("A𐍈|··|·B");
    // With one byte to a line, the first line needs three bytes after it and the last needs three
    // before it.
    QTest::newRow("utf8: four bytes over four lines")
        << E::Utf8 << QByteArray("F0 90 8D 88") << 1 << QString::fromUtf8("𐍈|·|·|·");
    QTest::newRow("utf8: cut by the file's end on the next line")
        << E::Utf8 << QByteArray("41 E2 82") << 2 << QString::fromUtf8("A.|.");
    QTest::newRow("utf8: a hidden character over a line end")
        << E::Utf8 << QByteArray("41 E2 80 8B") << 2 << QString::fromUtf8("A.|..");
    // Seven bytes to a line split the high surrogate itself: 00 ends the first line and D8 starts
    // the second, at the odd offset 7.
    QTest::newRow("utf16le: pair in the last cell")
        << E::Utf16Le << QByteArray("41 00 42 00 43 00 00 D8 48 DF 44 00") << 7
        << QString::fromUtf8("A·B·C·𐍈|···D·");
    QTest::newRow("utf16le: pair over a line end")
        << E::Utf16Le << QByteArray("41 00 00 D8 48 DF 42 00") << 4
        << QString::fromUtf8("A·𐍈·|··B·");
    QTest::newRow("utf16be: pair over odd lines")
        << E::Utf16Be << QByteArray("D8 00 DF 48 00 41") << 3 << QString::fromUtf8("𐍈··|·A·");
    // The third byte is half a unit with nothing after it in the file, so it gives a dot.
    QTest::newRow("utf16be: odd file length")
        << E::Utf16Be << QByteArray("00 41 00") << 2 << QString::fromUtf8("A·|.");
}

void TestCharCodec::characterAcrossLines() {
    QFETCH(CharEncoding, encoding);
    QFETCH(QByteArray, file);
    QFETCH(int, lineBytes);
    QFETCH(QString, lines);

    QCOMPARE(decodedLines(encoding, QByteArray::fromHex(file), lineBytes), lines);
}

void TestCharCodec::emptyRunWritesNothing() {
    for (const CharEncoding encoding : AllCharEncodings) {
        std::vector<CharCell> cells(2, CharCell{U'x', Kind::Character});
        // The bytes around the run would form a whole character together, and there are two cells
        // to write to. With an empty run both must stay as they were.
        decodeCells(encoding, 1, {}, QByteArray("\xF0\x90", 2), QByteArray("\x8D\x88", 2), cells);
        QCOMPARE(cellText(cells), QStringLiteral("xx"));
        QCOMPARE(::charactersAsUtf8(encoding, 0, {}, {}, {}), QByteArray());
    }
}

void TestCharCodec::drawnCodePageCharactersEncodeBack_data() {
    QTest::addColumn<CharEncoding>("encoding");
    QTest::addColumn<int>("drawnBytes");

    // Latin-1: 20-7E and A0-FF but the soft hyphen. Windows-1252: the same and
    // the 27 defined bytes of 80-9F. CP437: 20-7E and 80-FF. EBCDIC: all but
    // the 64 controls of 00-3F, the soft hyphen (CA) and the control at FF.
    QTest::newRow("latin1") << CharEncoding::Latin1 << 190;
    // 190 as in Latin-1, which is 95 + 96 - 1, and 27 more. Of the 32 bytes from 80 to 9F five are
    // undefined: 81, 8D, 8F, 90 and 9D.
    QTest::newRow("cp1252") << CharEncoding::Windows1252 << 217;
    // 95 + 128 = 223, as no byte from 80 up is left out.
    QTest::newRow("cp437") << CharEncoding::Cp437 << 223;
    // 256 - 64 - 2 = 190.
    QTest::newRow("ebcdic") << CharEncoding::Ebcdic037 << 190;
}

void TestCharCodec::drawnCodePageCharactersEncodeBack() {
    QFETCH(CharEncoding, encoding);
    QFETCH(int, drawnBytes);

    // Each drawn character of a code page is one byte, so encoding it gives
    // that byte back: two bytes that drew the same character would fail here.
    int drawn = 0;
    for (int b = 0; b < 256; ++b) {
        const QByteArray byte(1, static_cast<char>(b));
        std::vector<CharCell> cells(1);
        decodeCells(encoding, 0, byte, {}, {}, cells);
        // Bytes that draw nothing all share one mark, so they cannot be encoded back and are
        // passed over.
        if (cells[0].kind != Kind::Character)
            continue;
        ++drawn;
        QCOMPARE(::encode(encoding, QString::fromUcs4(&cells[0].code, 1)), std::optional(byte));
    }
    // Without this count a decoder that draws nothing would pass, since the loop would then
    // compare nothing.
    QCOMPARE(drawn, drawnBytes);
}

// A continuation cell adds nothing to the text, while a byte without a character adds a full stop.
// So é gives one character for two bytes, but a cut sequence gives one stop for each byte.
void TestCharCodec::charactersAsUtf8_data() {
    QTest::addColumn<CharEncoding>("encoding");
    QTest::addColumn<qint64>("offset0");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("text");

    using E = CharEncoding;
    const auto hex = [](const char *digits) { return QByteArray::fromHex(digits); };
    QTest::newRow("standard") << E::Standard << qint64{0} << QByteArray() << hex("48 69 00 7F E9")
                              << QByteArray("Hi.\x7F.");
    QTest::newRow("latin1") << E::Latin1 << qint64{0} << QByteArray() << hex("E9 0A")
                            << QByteArray("é.");
    QTest::newRow("cp1252") << E::Windows1252 << qint64{0} << QByteArray() << hex("80 81")
                            << QByteArray("€.");
    QTest::newRow("cp437") << E::Cp437 << qint64{0} << QByteArray() << hex("DB B0 0D")
                           << QByteArray("█░.");
    QTest::newRow("ebcdic") << E::Ebcdic037 << qint64{0} << QByteArray() << hex("C8 89 25")
                            << QByteArray("Hi.");
    QTest::newRow("utf8, cut at the end")
        << E::Utf8 << qint64{0} << QByteArray() << hex("C3 A9 E2 82") << QByteArray("é..");
    // The first byte ends an é begun before the run, which adds nothing, so the text starts with
    // A.
    QTest::newRow("utf8, begun before")
        << E::Utf8 << qint64{1} << hex("C3") << hex("A9 41") << QByteArray("A");
    QTest::newRow("utf8, hidden") << E::Utf8 << qint64{0} << QByteArray() << hex("41 CC 81")
                                  << QByteArray("A..");
    QTest::newRow("utf16le") << E::Utf16Le << qint64{0} << QByteArray() << hex("00 D8 48 DF 41 00")
                             << QByteArray("𐍈A");
    QTest::newRow("utf16be, lone")
        << E::Utf16Be << qint64{0} << QByteArray() << hex("D8 00") << QByteArray("..");
    // Long enough to be decoded in pieces, with characters cut where the pieces meet.
    QTest::newRow("utf8, long") << E::Utf8 << qint64{0} << QByteArray()
                                << QByteArray("€").repeated(3334) << QByteArray("€").repeated(3334);
    // 2731 × 3 = 8193 bytes, which by the row's name makes a piece 4096. As 4096 is not a multiple
    // of 3, a € lies across the end of the first piece and another across the end of the second.
    QTest::newRow("utf8, a byte more than two pieces")
        << E::Utf8 << qint64{0} << QByteArray() << QByteArray("€").repeated(2731)
        << QByteArray("€").repeated(2731);
    // The leading A moves each pair to 2 bytes past a multiple of 4, so a cut at a multiple of 4
    // within the run falls between the two halves of a pair.
    QTest::newRow("utf16le, long") << E::Utf16Le << qint64{2} << QByteArray()
                                   << hex("41 00") + hex("00 D8 48 DF").repeated(5000)
                                   << QByteArray("A") + QByteArray("𐍈").repeated(5000);
}

void TestCharCodec::charactersAsUtf8() {
    QFETCH(CharEncoding, encoding);
    QFETCH(qint64, offset0);
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, text);

    // No bytes are given after the run, so a character cut at its end cannot be completed and
    // comes out as full stops.
    QCOMPARE(::charactersAsUtf8(encoding, offset0, bytes, before, {}), text);
}

// Encoding is all or nothing: one character that the encoding lacks gives no bytes at all, as with
// "a€" in Latin-1.
void TestCharCodec::encode_data() {
    QTest::addColumn<CharEncoding>("encoding");
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<QByteArray>>("bytes");

    using E = CharEncoding;
    const auto hex = [](const char *digits) {
        return std::optional<QByteArray>(QByteArray::fromHex(digits));
    };
    const std::optional<QByteArray> none;
    // The two halves of U+1F600, each on its own. In the right order they are the pair that the
    // UTF-16 rows expect.
    const QString loneHigh(QChar(0xD83D));
    const QString loneLow(QChar(0xDE00));

    // Text goes out as UTF-8 here, although decoding this encoding draws no byte above 7F.
    QTest::newRow("standard: UTF-8") << E::Standard << "Hé€" << hex("48 C3 A9 E2 82 AC");
    // Empty text gives an empty array, which is a result and not the same as none.
    QTest::newRow("empty") << E::Latin1 << "" << hex("");
    // A line feed can be encoded even though decoding never draws it.
    QTest::newRow("latin1: é") << E::Latin1 << "é\n" << hex("E9 0A");
    QTest::newRow("latin1: no €") << E::Latin1 << "a€" << none;
    QTest::newRow("cp1252: € and Š") << E::Windows1252 << "€Šé" << hex("80 8A E9");
    // Byte 81 is undefined in this code page, so U+0081 must not slip through as that byte.
    QTest::newRow("cp1252: C1 control") << E::Windows1252 << "\u0081" << none;
    QTest::newRow("cp1252: U+FFFF") << E::Windows1252 << "\uFFFF" << none;
    QTest::newRow("cp437: █ and é") << E::Cp437 << "█é" << hex("DB 82");
    QTest::newRow("cp437: no €") << E::Cp437 << "€" << none;
    QTest::newRow("ebcdic: Aa 0") << E::Ebcdic037 << "Aa 0" << hex("C1 81 40 F0");
    QTest::newRow("ebcdic: no €") << E::Ebcdic037 << "€" << none;
    QTest::newRow("utf8") << E::Utf8 << "é😀" << hex("C3 A9 F0 9F 98 80");
    QTest::newRow("utf8: lone surrogate") << E::Utf8 << QString("a" + loneHigh) << none;
    QTest::newRow("utf16le") << E::Utf16Le << "A😀" << hex("41 00 3D D8 00 DE");
    QTest::newRow("utf16be") << E::Utf16Be << "A😀" << hex("00 41 D8 3D DE 00");
    QTest::newRow("utf16le: lone low") << E::Utf16Le << loneLow << none;
    // Both halves are there but low before high, which makes two lone surrogates and no pair.
    QTest::newRow("utf16be: swapped pair") << E::Utf16Be << QString(loneLow + loneHigh) << none;
}

void TestCharCodec::encode() {
    QFETCH(CharEncoding, encoding);
    QFETCH(QString, text);
    QFETCH(std::optional<QByteArray>, bytes);

    QCOMPARE(::encode(encoding, text), bytes);
}

// Folding goes to the small letter, and only where both letters are in the same code page. A byte
// without such a partner maps to itself.
void TestCharCodec::caseFold_data() {
    QTest::addColumn<CharEncoding>("encoding");
    QTest::addColumn<int>("byte");
    QTest::addColumn<int>("folded");

    using E = CharEncoding;
    QTest::newRow("standard: A") << E::Standard << 0x41 << 0x61;
    QTest::newRow("standard: a") << E::Standard << 0x61 << 0x61;
    QTest::newRow("standard: É stays") << E::Standard << 0xC9 << 0xC9;
    QTest::newRow("latin1: É") << E::Latin1 << 0xC9 << 0xE9;
    QTest::newRow("latin1: é") << E::Latin1 << 0xE9 << 0xE9;
    QTest::newRow("latin1: Z") << E::Latin1 << 0x5A << 0x7A;
    QTest::newRow("latin1: × is no letter") << E::Latin1 << 0xD7 << 0xD7;
    // The capital of ÿ is U+0178, which Latin-1 lacks. Windows-1252 has it at 9F, so there the
    // pair folds.
    QTest::newRow("latin1: ÿ has no capital") << E::Latin1 << 0xFF << 0xFF;
    QTest::newRow("latin1: µ alone") << E::Latin1 << 0xB5 << 0xB5;
    QTest::newRow("latin1: [ is no letter") << E::Latin1 << 0x5B << 0x5B;
    QTest::newRow("cp1252: Š") << E::Windows1252 << 0x8A << 0x9A;
    QTest::newRow("cp1252: Œ") << E::Windows1252 << 0x8C << 0x9C;
    QTest::newRow("cp1252: Ž") << E::Windows1252 << 0x8E << 0x9E;
    QTest::newRow("cp1252: Ÿ") << E::Windows1252 << 0x9F << 0xFF;
    QTest::newRow("cp1252: É") << E::Windows1252 << 0xC9 << 0xE9;
    QTest::newRow("cp1252: undefined") << E::Windows1252 << 0x81 << 0x81;
    // The case distance is not the 0x20 of ASCII, and it goes the other way: C1 - 0x40 = 81.
    QTest::newRow("ebcdic: A") << E::Ebcdic037 << 0xC1 << 0x81;
    QTest::newRow("ebcdic: I") << E::Ebcdic037 << 0xC9 << 0x89;
    QTest::newRow("ebcdic: É") << E::Ebcdic037 << 0x71 << 0x51;
    QTest::newRow("ebcdic: a") << E::Ebcdic037 << 0x81 << 0x81;
    QTest::newRow("ebcdic: digit") << E::Ebcdic037 << 0xF1 << 0xF1;
    // Code page 437 has its accented letters in no regular order, so no fixed distance works: 90
    // goes to 82, but 8E to 84.
    QTest::newRow("cp437: É") << E::Cp437 << 0x90 << 0x82;
    QTest::newRow("cp437: Ä") << E::Cp437 << 0x8E << 0x84;
    QTest::newRow("cp437: Ç") << E::Cp437 << 0x80 << 0x87;
    QTest::newRow("cp437: Ñ") << E::Cp437 << 0xA5 << 0xA4;
    QTest::newRow("cp437: Σ") << E::Cp437 << 0xE4 << 0xE5;
    QTest::newRow("cp437: Φ") << E::Cp437 << 0xE8 << 0xED;
    QTest::newRow("cp437: á has no capital") << E::Cp437 << 0xA0 << 0xA0;
    QTest::newRow("cp437: box drawing") << E::Cp437 << 0xC9 << 0xC9;
}

void TestCharCodec::caseFold() {
    QFETCH(CharEncoding, encoding);
    QFETCH(int, byte);
    QFETCH(int, folded);

    const std::array<unsigned char, 256> *table = caseFoldTable(encoding);
    // QVERIFY leaves the test when the pointer is null, so the next line does not read through it.
    QVERIFY(table);
    QCOMPARE(int((*table)[byte]), folded);
}

// One byte is not a character in these encodings. In UTF-16 LE the bytes 41 4E are U+4E41, and
// folding 41 to 61 would turn it into another character.
void TestCharCodec::noByteFoldForMultiByteEncodings() {
    QVERIFY(!caseFoldTable(CharEncoding::Utf8));
    QVERIFY(!caseFoldTable(CharEncoding::Utf16Le));
    QVERIFY(!caseFoldTable(CharEncoding::Utf16Be));
}

// Each character of the text gets its own list, which starts with the character as typed if the
// encoding has it. The rows fix the order of the variants too.
void TestCharCodec::caseVariants_data() {
    QTest::addColumn<CharEncoding>("encoding");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("variants");

    using E = CharEncoding;
    // Variants may differ in length: the Kelvin sign takes three bytes in UTF-8 where k takes one.
    QTest::newRow("utf8: k and the Kelvin sign") << E::Utf8 << "k"
                                                 << "6B | 4B | E284AA";
    QTest::newRow("utf8: é") << E::Utf8 << "É"
                             << "C389 | C3A9";
    QTest::newRow("utf8: the three sigmas") << E::Utf8 << "σ"
                                            << "CF83 | CEA3 | CF82";
    QTest::newRow("utf8: ß and capital ß") << E::Utf8 << "ß"
                                           << "C39F | E1BA9E";
    // A character without case still gets a list, holding just itself.
    QTest::newRow("utf8: a digit") << E::Utf8 << "1"
                                   << "31";
    QTest::newRow("utf8: a wide character") << E::Utf8 << "中"
                                            << "E4B8AD";
    QTest::newRow("utf8: lone surrogate") << E::Utf8 << QString(QChar(0xD800)) << "none";
    QTest::newRow("utf16le: two letters") << E::Utf16Le << "Aé"
                                          << "4100 | 6100 ; E900 | C900";
    QTest::newRow("utf16be: title case dž") << E::Utf16Be << "ǅ"
                                            << "01C5 | 01C4 | 01C6";
    // U+10400 and U+10428 lie beyond 16 bits, so case has to be worked out on the whole character.
    // In the bytes only the low surrogate changes, from DC00 to DC28.
    QTest::newRow("utf16be: Deseret pair") << E::Utf16Be << "𐐀"
                                           << "D801DC00 | D801DC28";
    // Case is followed for ASCII letters only, so É has a single variant, in its UTF-8 bytes.
    QTest::newRow("standard: ASCII only") << E::Standard << "aÉ"
                                          << "61 | 41 ; C389";
    QTest::newRow("latin1: no Kelvin sign") << E::Latin1 << "K"
                                            << "4B | 6B";
    QTest::newRow("latin1: µ alone") << E::Latin1 << "µ"
                                     << "B5";
    QTest::newRow("cp437: Σ and σ") << E::Cp437 << "Σ"
                                    << "E4 | E5";
    // The typed capital is not in the code page but its small letter is, so the character is kept
    // with that one variant.
    QTest::newRow("cp437: Á absent, á there") << E::Cp437 << "Á"
                                              << "A0";
    // Neither € nor any variant of it can be encoded, so the whole text has no result, although a
    // has two variants.
    QTest::newRow("cp437: € absent") << E::Cp437 << "a€"
                                     << "none";
    QTest::newRow("ebcdic: a") << E::Ebcdic037 << "a"
                               << "81 | C1";
    QTest::newRow("empty") << E::Utf8 << ""
                           << "";
}

void TestCharCodec::caseVariants() {
    QFETCH(CharEncoding, encoding);
    QFETCH(QString, text);
    QFETCH(QString, variants);

    QCOMPARE(variantsText(::caseVariants(encoding, text)), variants);
}

// The tests call plain functions on values, so no application object is made.
QTEST_APPLESS_MAIN(TestCharCodec)
#include "tst_char_codec.moc"

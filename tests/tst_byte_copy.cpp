/*
 * Checks how bytes become clipboard text and when a copy is refused. The formats test calls
 * formatCopy on plain bytes; the others go through a DisplayRig with an open file, a selection and
 * recorded messages, using copySelection for a chosen format or copy for the plain command. A
 * refused or failed copy must give no text and exactly one error box, while having nothing to copy
 * gives no text and no box. Files that are sparse, failing or shrunken stand in for cases a real
 * file can't easily produce.
 */
#include "support/display_rig.h"
#include "support/message_checks.h"
#include "support/print_sparse.h"
#include "view/byte_copy.h"

#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <unistd.h>

// Makes CopyFormat known to Qt's meta-type system, through which the data columns are stored. It
// has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(CopyFormat)

namespace {
// Sixty-four bits wide, so that products such as 16 * MiB have the type of the qint64 columns they
// are streamed into.
constexpr qint64 MiB = qint64{1} << 20;

/// A file that tells one length and holds bytes (zeros) only up to another:
/// a file that shrank under a selection, seen before or while it is read.
class ShrunkFile final : public ViewedFile {
public:
    ShrunkFile(int64_t told, int64_t held)
        : told_(told)
        , held_(held) {}
    int64_t length() override { return told_; }
    int64_t readAt(int64_t pos, char *buf, int64_t n) override {
        // With 95 bytes held, a read of 10 at 90 gets 5, and a read at or past 95 gets 0; the
        // lower bound keeps a negative count from reaching memset.
        const int64_t got = std::max<int64_t>(0, std::min(n, held_ - pos));
        std::memset(buf, 0, static_cast<size_t>(got));
        return got;
    }

private:
    int64_t told_, held_;
};

// The text expected in the error box for an errno value; strerror gives it in the locale's
// encoding, hence the conversion.
QString fileIoError(int code) {
    return QStringLiteral("File I/O Error\r\n") + QString::fromLocal8Bit(strerror(code));
}
} // namespace

class TestByteCopy : public QObject {
    Q_OBJECT

private slots:
    void init();

    // Qt Test finds the rows of a test through the slot of the same name with _data added, so the
    // two names must change together.
    void formats_data();
    void formats();
    void theSelectionIsReadFromTheFile_data();
    void theSelectionIsReadFromTheFile();
    void nothingIsCopiedWithoutASelection();
    void copyTakesTheSelectionOrThePage();
    void copiesInTheViewsCharacters_data();
    void copiesInTheViewsCharacters();
    void theLimitIsSixteenMiB_data();
    void theLimitIsSixteenMiB();
    void aFailingFileIsReported_data();
    void aFailingFileIsReported();
    void aFileShrunkUnderTheSelectionIsReported_data();
    void aFileShrunkUnderTheSelectionIsReported();

private:
    /// Opens a file of the given bytes.
    void open(const QByteArray &bytes);
    /// Makes file the open file.
    void openFake(std::unique_ptr<ViewedFile> file);
    /// The selection copied in format, as Edit > Copy as copies it.
    std::optional<QByteArray> copySelection(CopyFormat format) {
        return selectionCopyText(rig_->document.get(), selection_, rig_->viewport.format(), format,
                                 rig_->messages);
    }
    /// Edit > Copy.
    std::optional<QByteArray> copy() {
        return copyCommandText(rig_->document.get(), selection_, rig_->viewport, rig_->messages);
    }

    QTemporaryDir dir_;
    std::unique_ptr<DisplayRig> rig_;
    std::optional<ByteRange> selection_;
};

// Qt Test calls this before each test and before each row of a test with data, so no open file,
// selection or recorded box is carried over from one to the next.
void TestByteCopy::init() {
    rig_ = std::make_unique<DisplayRig>();
    selection_.reset();
}

void TestByteCopy::open(const QByteArray &bytes) {
    rig_->openViewedFile(writeFile(dir_, QStringLiteral("copy.bin"), bytes));
}

void TestByteCopy::openFake(std::unique_ptr<ViewedFile> file) {
    rig_->openDocument(std::move(file), "fake");
}

void TestByteCopy::formats_data() {
    QTest::addColumn<CopyFormat>("format");
    QTest::addColumn<QByteArray>("bytes");
    // Qt Test compares the type of each value with its column's, which is why the offsets are
    // written as 0LL: a plain 0 is an int and would not fit.
    QTest::addColumn<qint64>("first0");
    QTest::addColumn<int>("labelDigits");
    QTest::addColumn<QByteArray>("text");
    // The length is given because the bytes hold a zero, at which a plain C string would end.
    const QByteArray edges("\x00\x7F\x80\xFF", 4);
    const QByteArray twelve("\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B", 12);
    const QByteArray thirteen = twelve + '\x0C';
    const QByteArray seventeen = countingBytes(17);

    QTest::newRow("hex, one byte")
        << CopyFormat::Hex << QByteArray("N") << 0LL << 6 << QByteArray("4E");
    QTest::newRow("hex, four bytes")
        << CopyFormat::Hex << QByteArray("Nibb") << 0LL << 6 << QByteArray("4E 69 62 62");
    QTest::newRow("hex, the edge values")
        << CopyFormat::Hex << edges << 0LL << 6 << QByteArray("00 7F 80 FF");
    QTest::newRow("hex, past a line") << CopyFormat::Hex << seventeen << 0LL << 6
                                      << QByteArray("00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D "
                                                    "0E 0F 10");

    QTest::newRow("text, one byte")
        << CopyFormat::Text << QByteArray("N") << 0LL << 6 << QByteArray("N");
    // 00, 1F, 80, FF and the line feed become dots, while the blank, the tilde and 7F stay as they
    // are: eleven bytes, eleven characters.
    QTest::newRow("text, every kind of byte")
        << CopyFormat::Text << QByteArray("Nib\x00\x1F\x20\x7E\x7F\x80\xFF\n", 11) << 0LL << 6
        << QByteArray("Nib.. ~\x7F...");
    // Seventeen bytes, one more than a line of the view holds, and still no line break in the
    // text.
    QTest::newRow("text, past a line") << CopyFormat::Text << QByteArray("Nibbler reads hex") << 0LL
                                       << 6 << QByteArray("Nibbler reads hex");

    QTest::newRow("C array, one byte") << CopyFormat::CArray << QByteArray("N") << 0LL << 6
                                       << QByteArray("const unsigned char data[1] = {\n"
                                                     "    0x4E\n"
                                                     "};\n");
    QTest::newRow("C array, the edge values") << CopyFormat::CArray << edges << 0LL << 6
                                              << QByteArray("const unsigned char data[4] = {\n"
                                                            "    0x00, 0x7F, 0x80, 0xFF\n"
                                                            "};\n");
    QTest::newRow("C array, twelve bytes: one line")
        << CopyFormat::CArray << twelve << 0LL << 6
        << QByteArray("const unsigned char data[12] = {\n"
                      "    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B\n"
                      "};\n");
    // The thirteenth byte starts a second line, so the twelfth gets a comma after it; the last
    // byte never has one.
    QTest::newRow("C array, thirteen bytes: two lines")
        << CopyFormat::CArray << thirteen << 0LL << 6
        << QByteArray(
               "const unsigned char data[13] = {\n"
               "    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B,\n"
               "    0x0C\n"
               "};\n");

    // 4E is 01001110, cut into 010011 and 10 filled up with zeros to 100000: 19 is T, 32 is g, and
    // two pads complete the group of four.
    QTest::newRow("Base64, one byte: two pads")
        << CopyFormat::Base64 << QByteArray("N") << 0LL << 6 << QByteArray("Tg==");
    QTest::newRow("Base64, two bytes: one pad")
        << CopyFormat::Base64 << QByteArray("Ni") << 0LL << 6 << QByteArray("Tmk=");
    QTest::newRow("Base64, three bytes: none")
        << CopyFormat::Base64 << QByteArray("Nib") << 0LL << 6 << QByteArray("Tmli");
    // Chosen bytes that give both signs of the alphabet beyond letters and digits: 00 7F 80 holds
    // the value 62, a plus, and FF begins with 63, a slash.
    QTest::newRow("Base64, the edge values")
        << CopyFormat::Base64 << edges << 0LL << 6 << QByteArray("AH+A/w==");

    QTest::newRow("hex dump, one byte")
        << CopyFormat::HexDump << QByteArray("N") << 0LL << 6
        << QByteArray("000000   4E                                     N\n");
    // The lines count from the first byte copied, not from a multiple of 16: after 1F3A the next
    // label is 1F4A.
    QTest::newRow("hex dump, lines from the first byte")
        << CopyFormat::HexDump << seventeen << 0x1F3ALL << 6
        << QByteArray("001F3A   00010203 04050607 08090A0B 0C0D0E0F    ................\n"
                      "001F4A   10                                     .\n");
    // An offset above FFFFFFFF needs nine digits; the wider label moves the rest of the row to the
    // right.
    QTest::newRow("hex dump, nine-digit labels")
        << CopyFormat::HexDump << edges << 0x140000000LL << 9
        << QByteArray("140000000   007F80FF                               .\x7F..\n");
}

void TestByteCopy::formats() {
    QFETCH(CopyFormat, format);
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, first0);
    QFETCH(int, labelDigits);
    QFETCH(QByteArray, text);
    QCOMPARE(formatCopy(format, bytes, first0, LineFormat{}.withLabelDigits(labelDigits)), text);
}

void TestByteCopy::theSelectionIsReadFromTheFile_data() {
    QTest::addColumn<CopyFormat>("format");
    QTest::addColumn<qint64>("first");
    QTest::addColumn<qint64>("last");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("hex, one byte") << CopyFormat::Hex << 4LL << 4LL << QByteArray("71");
    // Both ends belong to the selection: 4 to 8 is five bytes, the word "quick".
    QTest::newRow("hex, a word") << CopyFormat::Hex << 4LL << 8LL << QByteArray("71 75 69 63 6B");
    QTest::newRow("text, to the last byte")
        << CopyFormat::Text << 40LL << 46LL << QByteArray("dog.\x7F..");
    // Twenty bytes from offset 10 make one line of 16 and one of 4, the second labelled 1A, which
    // is 26.
    QTest::newRow("hex dump, over a line's end")
        << CopyFormat::HexDump << 10LL << 29LL
        << QByteArray("00000A   62726F77 6E20666F 78206A75 6D707320    brown fox jumps \n"
                      "00001A   6F766572                               over\n");
    QTest::newRow("C array, the last bytes") << CopyFormat::CArray << 43LL << 46LL
                                             << QByteArray("const unsigned char data[4] = {\n"
                                                           "    0x00, 0x7F, 0x80, 0xFF\n"
                                                           "};\n");
}

void TestByteCopy::theSelectionIsReadFromTheFile() {
    QFETCH(CopyFormat, format);
    QFETCH(qint64, first);
    QFETCH(qint64, last);
    QFETCH(QByteArray, text);
    // 43 characters of text and four edge bytes, at offsets 43 to 46; the length is given because
    // of the zero among them.
    open(QByteArray("The quick brown fox jumps over the lazy dog\x00\x7f\x80\xff", 47));
    selection_ = ByteRange{first, last};
    QCOMPARE(copySelection(format), text);
    QVERIFY(rig_->messages.boxes.empty());
    QCOMPARE(rig_->messages.beeps, 0);
}

void TestByteCopy::nothingIsCopiedWithoutASelection() {
    // First with no file open, then with a file but no selection: both are silent, with neither a
    // box nor a beep.
    QCOMPARE(copySelection(CopyFormat::Hex), std::nullopt);
    open("Nibbler");
    QCOMPARE(copySelection(CopyFormat::Hex), std::nullopt);
    QVERIFY(rig_->messages.boxes.empty());
    QCOMPARE(rig_->messages.beeps, 0);
}

void TestByteCopy::copyTakesTheSelectionOrThePage() {
    QCOMPARE(copy(), std::nullopt); // no file open
    open("Nibbler reads");
    // Without a selection the page is copied as a hex dump; with one, only its bytes are, as plain
    // hex.
    QCOMPARE(copy(), QByteArray("000000   4E696262 6C657220 72656164 73          Nibbler reads\n"));
    selection_ = ByteRange{0, 3};
    QCOMPARE(copy(), QByteArray("4E 69 62 62"));
    QVERIFY(rig_->messages.boxes.empty());
}

void TestByteCopy::copiesInTheViewsCharacters_data() {
    QTest::addColumn<CopyFormat>("format");
    QTest::addColumn<qint64>("first");
    QTest::addColumn<qint64>("last");
    QTest::addColumn<QByteArray>("text"); // UTF-8
    // "café!€" in UTF-8: é is C3 A9 at 3, € E2 82 AC at 6.
    QTest::newRow("text: a character begun before the selection gives nothing")
        << CopyFormat::Text << 4LL << 5LL << QByteArray("!");
    // The selection ends on C3 at offset 3, yet both bytes of é are given.
    QTest::newRow("text: a character that ends after it is copied whole")
        << CopyFormat::Text << 2LL << 3LL << QByteArray("f\xC3\xA9");
    QTest::newRow("text: a character cut by the file's end is a dot")
        << CopyFormat::Text << 6LL << 7LL << QByteArray(".."); // E2 82, and the file ends
    // Five bytes give five marks: the middle dot, C2 B7, stands under A9, the byte that continues
    // é. The 13 blanks are three for each of the three bytes missing from a line of eight, and the
    // four before the characters.
    QTest::newRow("hex dump: the view's lines with the marks")
        << CopyFormat::HexDump << 1LL << 5LL
        << QByteArray("000001   61 66 C3 A9 21") + QByteArray(13, ' ') + "af\xC3\xA9\xC2\xB7!\n";
}

/// Copy as Text gives the characters of the view's encoding as UTF-8, and
/// the hex dump the view's lines: both read the bytes around the selection
/// that a character crossing its ends needs.
void TestByteCopy::copiesInTheViewsCharacters() {
    QFETCH(CopyFormat, format);
    QFETCH(qint64, first);
    QFETCH(qint64, last);
    QFETCH(QByteArray, text);
    open("caf\xC3\xA9!\xE2\x82");
    LineFormat lines{8, 1};
    lines.characters = CharEncoding::Utf8;
    // The encoding reaches the copy through the viewport's format, so it must be set before
    // copySelection runs.
    rig_->viewport.setFormat(lines);
    selection_ = ByteRange{first, last};
    QCOMPARE(copySelection(format), std::optional<QByteArray>(text));
    QVERIFY(rig_->messages.boxes.empty());
}

void TestByteCopy::theLimitIsSixteenMiB_data() {
    QTest::addColumn<qint64>("first");
    QTest::addColumn<qint64>("last");
    QTest::addColumn<bool>("copied");
    // last is part of the selection, so ending at 16 MiB - 1 is exactly the limit and ending at 16
    // MiB is one byte over it.
    QTest::newRow("16 MiB") << 0LL << 16 * MiB - 1 << true;
    QTest::newRow("16 MiB and one byte") << 0LL << 16 * MiB << false;
    QTest::newRow("all of 2 TiB") << 0LL << (2LL << 40) - 1 << false;
}

/// A selection up to 16 MiB is read and copied; a longer one is refused
/// before a byte is read.
void TestByteCopy::theLimitIsSixteenMiB() {
    QFETCH(qint64, first);
    QFETCH(qint64, last);
    QFETCH(bool, copied);
    // AB and CD are the last two bytes of the largest selection allowed, and EF lies just past it,
    // so the text's end shows a copy that stops short or runs over.
    auto sparse = std::make_unique<FakeSparseFile>(
        2LL << 40, QList<SparseData>{{16 * MiB - 2, QByteArray("\xAB\xCD\xEF")}});
    auto counting = std::make_unique<CountingFile>(std::move(sparse), true);
    // Kept to read the count later, as the file itself moves into the rig.
    const CountingFile *file = counting.get();
    openFake(std::move(counting));
    selection_ = ByteRange{first, last};
    const std::optional<QByteArray> text = copySelection(CopyFormat::Hex);
    if (!copied) {
        QCOMPARE(text, std::nullopt);
        QCOMPARE(file->bytesRead, int64_t{0});
        QVERIFY_ONE_BOX(rig_->messages,
                        QStringLiteral("Selection too large to copy (at most 16 MiB)"), 48,
                        QStringLiteral("Error!"));
        return;
    }
    QVERIFY(text);
    // The count also takes in whatever opening the file read, so the total shows that each
    // selected byte was read once and nothing else was.
    QCOMPARE(file->bytesRead, 16 * MiB);
    // Two digits and a blank for each byte, less the blank after the last: 3 * 16777216 - 1 =
    // 50331647.
    QCOMPARE(text->size(), 3 * 16 * MiB - 1);
    QVERIFY(text->startsWith("00 00 00 "));
    QVERIFY(text->endsWith(" 00 AB CD"));
    QVERIFY(rig_->messages.boxes.empty());
}

void TestByteCopy::aFailingFileIsReported_data() {
    QTest::addColumn<bool>("lengthFails"); // else the read fails
    QTest::newRow("the read") << false;
    QTest::newRow("the length") << true;
}

void TestByteCopy::aFailingFileIsReported() {
    QFETCH(bool, lengthFails);
    auto failing = std::make_unique<FailingFile>(PosixFileSystem().openReadOnly(
        writeFile(dir_, QStringLiteral("copy.bin"), countingBytes(5000))));
    FailingFile *file = failing.get();
    // The file is opened while it still works; the failure is set afterwards, so that it strikes
    // the copy and not the opening.
    openFake(std::move(failing));
    (lengthFails ? file->failLengthWith : file->failReadsWith) = EIO;
    // 4000 bytes, well within the file's 5000, so the error set above is the only reason to fail.
    selection_ = ByteRange{100, 4099};
    QCOMPARE(copySelection(CopyFormat::Base64), std::nullopt);
    QVERIFY_ONE_BOX(rig_->messages, fileIoError(EIO), 48, QStringLiteral("Error!"));
}

void TestByteCopy::aFileShrunkUnderTheSelectionIsReported_data() {
    QTest::addColumn<qint64>("told"); // the length the file tells
    QTest::addColumn<qint64>("held"); // the bytes a read finds
    // The selection is 90 to 99. A told length of 95 already shows that it no longer fits; a told
    // length of 100 hides it until the read of 10 bytes gets only 5.
    QTest::newRow("before the copy") << 95LL << 95LL;
    QTest::newRow("while it is read") << 100LL << 95LL;
    QTest::newRow("emptied") << 0LL << 0LL;
}

/// Only the whole selection is copied: no part of it, nor bytes that are no
/// longer in the file.
void TestByteCopy::aFileShrunkUnderTheSelectionIsReported() {
    QFETCH(qint64, told);
    QFETCH(qint64, held);
    openFake(std::make_unique<ShrunkFile>(told, held));
    selection_ = ByteRange{90, 99};
    QCOMPARE(copySelection(CopyFormat::Hex), std::nullopt);
    // A read that comes up short sets no errno of its own; ENODATA is the code the box is expected
    // to name.
    QVERIFY_ONE_BOX(rig_->messages, fileIoError(ENODATA), 48, QStringLiteral("Error!"));
}

// Runs the tests without creating an application object. The class is declared in a source file,
// so the moc output has to be included below it.
QTEST_APPLESS_MAIN(TestByteCopy)
#include "tst_byte_copy.moc"

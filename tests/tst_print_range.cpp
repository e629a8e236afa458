/*
 * Checks how typed text or a print mode becomes the first and last byte to print, without a
 * printer or a real file. Table rows hold the input and the expected result. Each test that needs
 * a range builds a fake document of the wanted length, a viewport, a recorder for message boxes
 * and a range state seeded with "old", then runs the check over them. The check reports in three
 * ways: its return value, the state it fills in and the boxes it shows. The tests compare these
 * together, so a right outcome with a wrong stored text still fails.
 */
#include "app/viewed_document.h"
#include "print/print_range.h"
#include "print/print_range_check.h"
#include "support/message_checks.h"
#include "support/print_sparse.h"
#include "support/recorders.h"
#include "view/viewport.h"

#include <QTest>

#include <memory>

namespace {
/// A document of length bytes (a sparse file in memory, so that any length fits).
std::unique_ptr<ViewedDocument> documentOf(int64_t length) {
    // The length goes in twice, to the fake file and to the document, and both must agree. The
    // list of contents is empty because the expected results depend on offsets and length alone.
    return std::make_unique<ViewedDocument>(
        QByteArray("/files/p.bin"), std::make_unique<FakeSparseFile>(length, QList<SparseData>{}),
        length);
}
} // namespace

// Qt Test runs each private slot as a test and calls the slot of the same name ending in _data
// first to fill its table, so the two names must stay in step.
class TestPrintRange : public QObject {
    Q_OBJECT
private slots:
    void digits_data();
    void digits();
    void checkText_data();
    void checkText();
    void prepare_data();
    void prepare();
    void currentPageIsThePageOnView_data();
    void currentPageIsThePageOnView();
};

// The width is that of the last offset, not of the length, and never below six. 16 MiB ends at
// FFFFFF and still takes six digits; one byte more ends at 1000000 and takes seven. 5 GiB ends at
// 13FFFFFFF, nine digits.
void TestPrintRange::digits_data() {
    QTest::addColumn<qint64>("fileLen");
    QTest::addColumn<int>("digits");
    QTest::newRow("one byte") << qint64(1) << 6;
    QTest::newRow("16 MiB") << qint64(0x1000000) << 6;
    QTest::newRow("16 MiB + 1") << qint64(0x1000001) << 7;
    QTest::newRow("5 GiB") << qint64(0x140000000) << 9;
}

void TestPrintRange::digits() {
    QFETCH(qint64, fileLen);
    // QTEST compares with the column of that name in the current row, so the expected value needs
    // no QFETCH.
    QTEST(offsetDigits(fileLen), "digits");
}

// An accepted text is stored in upper case but otherwise as typed; a refused one leaves "old" in
// place. An empty message column marks a row as accepted.
void TestPrintRange::checkText_data() {
    QTest::addColumn<qint64>("fileLen");
    QTest::addColumn<int>("box");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("stored"); ///< StartHex / EndHex afterwards
    QTest::addColumn<QString>("message");
    const QString startBad = QStringLiteral("Starting offset hex value invalid");
    const QString endBad = QStringLiteral("Ending offset hex value invalid");
    const int start = int(OffsetBox::Start);
    const int end = int(OffsetBox::End);
    QTest::newRow("lower case accepted") << qint64(4096) << start << "1f"
                                         << "1F"
                                         << "";
    // Leading zeros do not count toward the digit limit: eleven characters here, two of them
    // significant. They are kept at this stage; only prepare cuts the text to the usual width.
    QTest::newRow("many leading zeros accepted") << qint64(4096) << start << "0000000001F"
                                                 << "0000000001F"
                                                 << "";
    QTest::newRow("zero alone") << qint64(4096) << end << "0"
                                << "0"
                                << "";
    // FFFFFF lies far beyond a 4096-byte file and still passes. The text check limits the number
    // of digits, while prepare compares the offset with the length.
    QTest::newRow("six digits") << qint64(4096) << end << "FFFFFF"
                                << "FFFFFF"
                                << "";
    QTest::newRow("seven significant digits") << qint64(4096) << start << "1000000"
                                              << "old" << startBad;
    // The limit follows the file: 0x1100000 bytes end at 10FFFFF, so seven digits are allowed here
    // and were refused for 4096 bytes.
    QTest::newRow("seven digits fit a 17 MiB file") << qint64(0x1100000) << start << "1000000"
                                                    << "1000000"
                                                    << "";
    QTest::newRow("eight digits do not") << qint64(0x1100000) << start << "10000000"
                                         << "old" << startBad;
    QTest::newRow("blank inside") << qint64(4096) << start << "1 0"
                                  << "old" << startBad;
    // Blanks are not trimmed, at the end no more than inside.
    QTest::newRow("trailing blank") << qint64(4096) << end << "10 "
                                    << "old" << endBad;
    QTest::newRow("empty") << qint64(4096) << end << ""
                           << "old" << endBad;
    // The x is refused like other letters beyond F; strtoll in base 16 would have taken the
    // prefix.
    QTest::newRow("not hex") << qint64(4096) << start << "0x10"
                             << "old" << startBad;
    QTest::newRow("letter beyond F") << qint64(4096) << end << "G"
                                     << "old" << endBad;
    // U+0661 is a decimal digit to Unicode, so a test by QChar::isDigit would let it through. Only
    // the Latin digits count.
    QTest::newRow("non-Latin digit")
        << qint64(4096) << end << QStringLiteral("1\u0661") << "old" << endBad;
}

void TestPrintRange::checkText() {
    QFETCH(qint64, fileLen);
    QFETCH(int, box);
    QFETCH(QString, text);
    QFETCH(QString, stored);
    QFETCH(QString, message);
    const auto document = documentOf(fileLen);
    const Viewport view;
    RecordingMessages messages;
    // "old" is no hex text, so finding it afterwards proves that the check left the field alone.
    PrintRangeState range{fileLen, "old", "old", 0, 0};
    PrintRangeCheck check(*document, view, messages, range);
    const bool valid = check.checkOffsetText(OffsetBox(box), text);
    QCOMPARE(valid, message.isEmpty());
    QCOMPARE(OffsetBox(box) == OffsetBox::Start ? range.StartHex : range.EndHex, stored);
    if (message.isEmpty()) {
        QCOMPARE(messages.boxes.size(), size_t(0));
        return;
    }
    QVERIFY_ONE_BOX(messages, message, 48, QStringLiteral("Error!"));
}

// The start and end columns are what the boxes hold, and are left empty for the page and file
// modes, which do not need them. Enums travel as int, so the columns need no metatype of their
// own.
void TestPrintRange::prepare_data() {
    QTest::addColumn<qint64>("fileLen");
    QTest::addColumn<qint64>("pageTop");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("startHex");
    QTest::addColumn<QString>("endHex");
    QTest::addColumn<qint64>("startPos");
    QTest::addColumn<qint64>("endPos");
    const int page = int(PrintMode::Page), file = int(PrintMode::File),
              range = int(PrintMode::Range);
    const int ready = int(PrintRangeCheck::Outcome::Ready);
    const int bad = int(PrintRangeCheck::Outcome::RangeInvalid);
    // pageTop: the 0-based offset of the page on view; startPos and endPos:
    // the first and the last byte to print.
    QTest::newRow("100-byte file, current page") << qint64(100) << qint64(0) << page << ""
                                                 << "" << ready << "000000"
                                                 << "000063" << qint64(0) << qint64(0x63);
    // The viewport's layout is left as it starts, with pages of 256 bytes: 0x100 + 0x100 - 1 =
    // 0x1FF.
    QTest::newRow("page at 000100 of 4096") << qint64(4096) << qint64(0x100) << page << ""
                                            << "" << ready << "000100"
                                            << "0001FF" << qint64(0x100) << qint64(0x1FF);
    // A full page would end at 0x3FF, but the last byte of 1000 is at 999 = 0x3E7, so the end is
    // cut there.
    QTest::newRow("last page ends at the last offset")
        << qint64(1000) << qint64(0x300) << page << ""
        << "" << ready << "000300"
        << "0003E7" << qint64(0x300) << qint64(0x3E7);
    QTest::newRow("whole file of 1024") << qint64(1024) << qint64(0) << file << ""
                                        << "" << ready << "000000"
                                        << "0003FF" << qint64(0) << qint64(0x3FF);
    QTest::newRow("one-byte file, whole") << qint64(1) << qint64(0) << file << ""
                                          << "" << ready << "000000"
                                          << "000000" << qint64(0) << qint64(0);
    // Both texts are rewritten to six upper-case digits, whatever zeros were typed. Start and end
    // may be equal: the range is inclusive and holds one byte.
    QTest::newRow("range normalised") << qint64(4096) << qint64(0) << range << "1f"
                                      << "0000000001F" << ready << "00001F"
                                      << "00001F" << qint64(0x1F) << qint64(0x1F);
    QTest::newRow("range end = length - 1") << qint64(4096) << qint64(0) << range << "000000"
                                            << "000FFF" << ready << "000000"
                                            << "000FFF" << qint64(0) << qint64(0xFFF);
    // A refused range still leaves its normalised texts and both positions in the state, so
    // callers must go by the outcome and not by the positions.
    QTest::newRow("range reversed") << qint64(4096) << qint64(0) << range << "000200"
                                    << "000100" << bad << "000200"
                                    << "000100" << qint64(0x200) << qint64(0x100);
    // The end is inclusive, so the length itself is one too many: 0x1000 is 4096, and the last
    // byte is at 0xFFF.
    QTest::newRow("range end = file length") << qint64(4096) << qint64(0) << range << "0"
                                             << "1000" << bad << "000000"
                                             << "001000" << qint64(0) << qint64(0x1000);
    QTest::newRow("start beyond the end") << qint64(16) << qint64(0) << range << "10"
                                          << "10" << bad << "000010"
                                          << "000010" << qint64(0x10) << qint64(0x10);
    QTest::newRow("17 MiB file keeps seven digits") << qint64(0x1100000) << qint64(0) << file << ""
                                                    << "" << ready << "0000000"
                                                    << "10FFFFF" << qint64(0) << qint64(0x10FFFFF);
    QTest::newRow("17 MiB file, typed range") << qint64(0x1100000) << qint64(0) << range << "1f"
                                              << "1000000" << ready << "000001F"
                                              << "1000000" << qint64(0x1F) << qint64(0x1000000);
    // Offsets near 2^63: a file of 2^63 - 1 bytes ends at 7FFFFFFFFFFFFFFE.
    QTest::newRow("2^63 - 1: the whole file")
        << qint64(INT64_MAX) << qint64(0) << file << ""
        << "" << ready << "0000000000000000"
        << "7FFFFFFFFFFFFFFE" << qint64(0) << qint64(0x7FFFFFFFFFFFFFFE);
    // Top plus 256 would be 2^63, which overflows a signed 64-bit offset. The page's end has to be
    // found without forming that sum.
    QTest::newRow("2^63 - 1: the last page")
        << qint64(INT64_MAX) << qint64(0x7FFFFFFFFFFFFF00) << page << ""
        << "" << ready << "7FFFFFFFFFFFFF00"
        << "7FFFFFFFFFFFFFFE" << qint64(0x7FFFFFFFFFFFFF00) << qint64(0x7FFFFFFFFFFFFFFE);
    QTest::newRow("2^63 - 1: a range ending at the last byte")
        << qint64(INT64_MAX) << qint64(0) << range << "7FFFFFFFFFFFFFF0"
        << "7FFFFFFFFFFFFFFE" << ready << "7FFFFFFFFFFFFFF0"
        << "7FFFFFFFFFFFFFFE" << qint64(0x7FFFFFFFFFFFFFF0) << qint64(0x7FFFFFFFFFFFFFFE);
    // This end equals the length, so adding one to it before comparing would overflow and could
    // make it look valid.
    QTest::newRow("2^63 - 1: an end at 7FFFFFFFFFFFFFFF, in no file")
        << qint64(INT64_MAX) << qint64(0) << range << "0"
        << "7FFFFFFFFFFFFFFF" << bad << "0000000000000000"
        << "7FFFFFFFFFFFFFFF" << qint64(0) << qint64(0x7FFFFFFFFFFFFFFF);
    // Sixteen digits past 7FFFFFFFFFFFFFFF read as a negative offset.
    QTest::newRow("2^63 - 1: a start at FFFFFFFFFFFFFFFF")
        << qint64(INT64_MAX) << qint64(0) << range << "FFFFFFFFFFFFFFFF"
        << "7FFFFFFFFFFFFFFE" << bad << "FFFFFFFFFFFFFFFF"
        << "7FFFFFFFFFFFFFFE" << qint64(-1) << qint64(0x7FFFFFFFFFFFFFFE);
    QTest::newRow("2^62: a range ending at the last byte")
        << (qint64(1) << 62) << qint64(0) << range << "3FFFFFFFFFFFFF00"
        << "3FFFFFFFFFFFFFFF" << ready << "3FFFFFFFFFFFFF00"
        << "3FFFFFFFFFFFFFFF" << qint64(0x3FFFFFFFFFFFFF00) << qint64(0x3FFFFFFFFFFFFFFF);
    // The one box expected is the start's. "zz" would earn a second if the end were checked too,
    // and both fields keep "old".
    QTest::newRow("invalid start stops before the end is checked")
        << qint64(4096) << qint64(0) << range << ""
        << "zz" << int(PrintRangeCheck::Outcome::StartInvalid) << "old"
        << "old" << qint64(0) << qint64(0);
    // The start has passed and is stored as typed, "10" and not "000010". Normalising and setting
    // the positions wait until both texts are valid.
    QTest::newRow("invalid end") << qint64(4096) << qint64(0) << range << "10"
                                 << "1 0" << int(PrintRangeCheck::Outcome::EndInvalid) << "10"
                                 << "old" << qint64(0) << qint64(0);
}

void TestPrintRange::prepare() {
    QFETCH(qint64, fileLen);
    QFETCH(qint64, pageTop);
    QFETCH(int, mode);
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(int, outcome);
    const auto document = documentOf(fileLen);
    Viewport view;
    view.showTop(pageTop);
    RecordingMessages messages;
    PrintRangeState range{fileLen, "old", "old", 0, 0};
    PrintRangeCheck check(*document, view, messages, range);
    QCOMPARE(int(check.prepare(PrintMode(mode), start, end)), outcome);
    QTEST(range.StartHex, "startHex");
    QTEST(range.EndHex, "endHex");
    QTEST(qint64(range.StartPos), "startPos");
    QTEST(qint64(range.EndPos), "endPos");
    // Every failure shows exactly one box and success none. This also guards the access to
    // boxes[0] below, since a failed QCOMPARE returns from the test.
    QCOMPARE(messages.boxes.size(),
             size_t(outcome == int(PrintRangeCheck::Outcome::Ready) ? 0 : 1));
    if (outcome == int(PrintRangeCheck::Outcome::RangeInvalid))
        QCOMPARE(messages.boxes[0].text,
                 QStringLiteral("Invalid starting and/or ending offset value(s)"));
}

void TestPrintRange::currentPageIsThePageOnView_data() {
    QTest::addColumn<qint64>("fileLen");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("bytesPerLine");
    QTest::addColumn<qint64>("pageTop");
    QTest::addColumn<QString>("startHex");
    QTest::addColumn<QString>("endHex");
    // 37 x 32 = 1184 = 0x4A0 bytes, so the page ends at 0x1240 + 0x4A0 - 1 = 0x16DF.
    QTest::newRow("37 rows of 32 bytes") << qint64(65536) << 37 << 32 << qint64(0x1240) << "001240"
                                         << "0016DF";
    // A full page would end at 0x299F; the file's last byte is at 9999 = 0x270F.
    QTest::newRow("37 x 32, the last page, shorter")
        << qint64(10000) << 37 << 32 << qint64(0x2500) << "002500"
        << "00270F";
    QTest::newRow("8 rows of 8 bytes") << qint64(4096) << 8 << 8 << qint64(0x40) << "000040"
                                       << "00007F";
}

/// "Current page" is the page on view, whatever its rows and lines: the
/// paper's lines are the job's own.
void TestPrintRange::currentPageIsThePageOnView() {
    QFETCH(qint64, fileLen);
    QFETCH(int, rows);
    QFETCH(int, bytesPerLine);
    QFETCH(qint64, pageTop);
    const auto document = documentOf(fileLen);
    Viewport view;
    view.setLayout(rows, LineFormat{bytesPerLine, 1});
    view.showTop(pageTop);
    RecordingMessages messages;
    PrintRangeState range{fileLen, "old", "old", 0, 0};
    PrintRangeCheck check(*document, view, messages, range);
    // Empty texts would be refused in range mode; a Ready outcome shows that page mode does not
    // check them.
    QCOMPARE(check.prepare(PrintMode::Page, {}, {}), PrintRangeCheck::Outcome::Ready);
    QTEST(range.StartHex, "startHex");
    QTEST(range.EndHex, "endHex");
    QVERIFY(messages.boxes.empty());
}

QTEST_GUILESS_MAIN(TestPrintRange)
#include "tst_print_range.moc"

/*
 * Tests the data inspector from two sides: the rows worked out from up to eight bytes, and the
 * read that fetches those bytes at a cursor. The row tests hand hex strings to inspectorRows in
 * either byte order and compare the values by position, by name or as copied text. The reading
 * tests open temporary files through a DisplayRig, call one CursorBytes object, and look at the
 * kind of result, the bytes and the recorded message boxes. The calls in the failure test depend
 * on their order, because whether a box appears depends on how the read before it ended.
 */
#include "support/display_rig.h"
#include "support/message_checks.h"
#include "view/cursor_bytes.h"
#include "view/inspector_rows.h"

#include <QTemporaryDir>
#include <QTest>

#include <cerrno>

#include <unistd.h>

// addColumn and QFETCH carry table values by their meta-type, so ByteOrder is declared as one. The
// macro must stay at global scope, outside the unnamed namespace below.
Q_DECLARE_METATYPE(ByteOrder)

namespace {
constexpr ByteOrder Little = ByteOrder::LittleEndian;
constexpr ByteOrder Big = ByteOrder::BigEndian;

// Drops the names and keeps the order, so a comparison with this list is by position. That is
// enough because namesInOrderAndBlankRows pins which name stands at which position.
QStringList valuesOf(const std::vector<InspectorRow> &rows) {
    QStringList values;
    for (const InspectorRow &row : rows)
        values << row.value;
    return values;
}

// Returns the first row with this name. A missing row gives a text that holds the name instead of
// an empty string, so a renamed row shows up plainly in the failed comparison and cannot pass for
// a row with a blank value.
QString valueOf(const std::vector<InspectorRow> &rows, const QString &name) {
    for (const InspectorRow &row : rows)
        if (row.name == name)
            return row.value;
    return QStringLiteral("<no row %1>").arg(name);
}
} // namespace

// QTest runs the private slots as tests. A slot whose name ends in _data fills a table first, and
// the slot of the same name without the ending then runs once for each row of it.
class TestInspector : public QObject {
    Q_OBJECT

private slots:
    void everyRow_data();
    void everyRow();
    void oneRow_data();
    void oneRow();
    void namesInOrderAndBlankRows();
    void copyText();

    void readsAtTheCursor_data();
    void readsAtTheCursor();
    void failedReadIsReportedOncePerRun();
    void fileTruncatedUnderTheCursor();
};

// Each table row lists all thirteen values in display order, so a change to one row of the
// inspector also shows whether it disturbed the others. The byte order decides how 4E 69 is
// joined: little endian gives 0x694E = 26958, big endian gives 0x4E69 = 20073.
void TestInspector::everyRow_data() {
    QTest::addColumn<QByteArray>("hex");
    QTest::addColumn<ByteOrder>("order");
    QTest::addColumn<QStringList>("values");

    // binary, int8, uint8, int16, uint16, int32, uint32, int64, uint64,
    // float32, float64, UTF-8, Unix time 32-bit
    QTest::newRow("text, little endian") << QByteArray("4E6962626C657221") << Little
                                         << QStringList{"01001110",
                                                        "78",
                                                        "78",
                                                        "26958",
                                                        "26958",
                                                        "1650616654",
                                                        "1650616654",
                                                        "2410100266778126670",
                                                        "2410100266778126670",
                                                        "1.04413804e+21",
                                                        "1.4386988723151252e-147",
                                                        "U+004E N",
                                                        "2022-04-22 08:37:34 UTC"};
    // The same eight bytes as above. The binary, int8, uint8 and UTF-8 values must not change with
    // the byte order: the first three use one byte, and UTF-8 takes its bytes in file order.
    QTest::newRow("text, big endian") << QByteArray("4E6962626C657221") << Big
                                      << QStringList{"01001110",
                                                     "78",
                                                     "78",
                                                     "20073",
                                                     "20073",
                                                     "1315529314",
                                                     "1315529314",
                                                     "5650155382377902625",
                                                     "5650155382377902625",
                                                     "978884736",
                                                     "5.474878082480268e+69",
                                                     "U+004E N",
                                                     "2011-09-09 00:48:34 UTC"};
    // With every bit set the signed integers are -1 and the unsigned ones are the maximum of their
    // width. Both floats are NaN, FF cannot begin a UTF-8 sequence, and the time has its top bit
    // set, which the 32-bit row refuses.
    QTest::newRow("all ones") << QByteArray("FFFFFFFFFFFFFFFF") << Little
                              << QStringList{"11111111",    "-1",    "255",
                                             "-1",          "65535", "-1",
                                             "4294967295",  "-1",    "18446744073709551615",
                                             "NaN",         "NaN",   "invalid",
                                             "out of range"};
    // Only the lowest byte is set, so every integer wider than a byte is 128. The floats are
    // subnormal: 128 times the smallest float32, about 1.4e-45, is 1.8e-43. They are written with
    // as few digits as still identify the value.
    QTest::newRow("high bit first, little endian") << QByteArray("8000000000000000") << Little
                                                   << QStringList{"10000000",
                                                                  "-128",
                                                                  "128",
                                                                  "128",
                                                                  "128",
                                                                  "128",
                                                                  "128",
                                                                  "128",
                                                                  "128",
                                                                  "1.8e-43",
                                                                  "6.3e-322",
                                                                  "invalid",
                                                                  "1970-01-01 00:02:08 UTC"};
    // Here the first byte is the most significant one, so only the sign bit is set. Signed
    // integers become the minimum of their width, both floats become negative zero, which keeps
    // its sign in the text, and 0x80000000 lies just past the last time accepted.
    QTest::newRow("high bit first, big endian") << QByteArray("8000000000000000") << Big
                                                << QStringList{"10000000",
                                                               "-128",
                                                               "128",
                                                               "-32768",
                                                               "32768",
                                                               "-2147483648",
                                                               "2147483648",
                                                               "-9223372036854775808",
                                                               "9223372036854775808",
                                                               "-0",
                                                               "-0",
                                                               "invalid",
                                                               "out of range"};
    // Four bytes left to the end of the file.
    QTest::newRow("4 bytes, big endian") << QByteArray("229398E1") << Big
                                         << QStringList{"00100010",
                                                        "34",
                                                        "34",
                                                        "8851",
                                                        "8851",
                                                        "580098273",
                                                        "580098273",
                                                        "\u2014",
                                                        "\u2014",
                                                        "4.0006297e-18",
                                                        "\u2014",
                                                        "U+0022 \"",
                                                        "1988-05-20 02:24:33 UTC"};
    // Read from the other end the four bytes are 0xE1989322. The low half 0x9322 is 37666 unsigned
    // and 37666 - 65536 = -27870 signed. The top bit is now set, so the time that was valid in big
    // endian is out of range.
    QTest::newRow("4 bytes, little endian")
        << QByteArray("229398E1") << Little
        << QStringList{"00100010",   "34",         "34",          "-27870", "37666",
                       "-510094558", "3784872738", "\u2014",      "\u2014", "-3.518134e+20",
                       "\u2014",     "U+0022 \"",  "out of range"};
    // Two bytes are enough for the 16-bit rows and for one two-byte UTF-8 character, and the wider
    // rows show a dash. The integer is 0xA9C3 = 43459, while the character is still built from C3
    // then A9.
    QTest::newRow("2 bytes") << QByteArray("C3A9") << Little
                             << QStringList{"11000011", "-61",    "195",    "-22077",
                                            "43459",    "\u2014", "\u2014", "\u2014",
                                            "\u2014",   "\u2014", "\u2014", "U+00E9 \u00E9",
                                            "\u2014"};
    // A single byte fills the binary, int8, uint8 and UTF-8 rows. The other nine have too few
    // bytes and show a dash.
    QTest::newRow("the last byte of a file")
        << QByteArray("4E") << Big
        << QStringList{"01001110", "78",     "78",     "\u2014", "\u2014",   "\u2014", "\u2014",
                       "\u2014",   "\u2014", "\u2014", "\u2014", "U+004E N", "\u2014"};
    // No bytes at all still gives thirteen rows, each with a dash. This differs from
    // blankInspectorRows, whose values are empty.
    QTest::newRow("nothing read") << QByteArray() << Little << QStringList(13, "\u2014");
}

// Compares the complete list at once, so an extra or missing row fails as well as a wrong value.
void TestInspector::everyRow() {
    QFETCH(QByteArray, hex);
    QFETCH(ByteOrder, order);
    QFETCH(QStringList, values);
    QCOMPARE(valuesOf(inspectorRows(QByteArray::fromHex(hex), order)), values);
}

// Edge cases of a single row, picked by name, so that a case need not spell out the twelve other
// values. Bytes too few for a fixed width give a dash, but a UTF-8 sequence cut short gives
// "invalid", because its first byte is there and promises more.
void TestInspector::oneRow_data() {
    QTest::addColumn<QByteArray>("hex");
    QTest::addColumn<ByteOrder>("order");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");

    // The limits are tested from both sides. NaN loses its sign and payload in the text. C0 80 is
    // an overlong form of U+0000, ED A0 80 would be the surrogate U+D800 and F4 90 80 80 would be
    // U+110000, so all three are invalid. U+000A and U+10FFFF are valid but are shown by number
    // alone. The time 0x7FFFFFFF is the last one accepted.
    const struct {
        const char *tag, *hex;
        ByteOrder order;
        const char *name, *value;
    } rows[] = {
        {"float32 zero", "00000000", Big, "float32", "0"},
        {"float32 negative zero", "80000000", Big, "float32", "-0"},
        {"float32 smallest subnormal", "00000001", Big, "float32", "1e-45"},
        {"float32 largest subnormal", "007FFFFF", Big, "float32", "1.1754942e-38"},
        {"float32 quiet NaN with payload", "7FC00001", Big, "float32", "NaN"},
        {"float32 signalling NaN", "7F800001", Big, "float32", "NaN"},
        {"float32 negative NaN", "FFC00000", Big, "float32", "NaN"},
        {"float32 infinity", "7F800000", Big, "float32", "Infinity"},
        {"float32 negative infinity", "FF800000", Big, "float32", "-Infinity"},
        {"float32 1.5", "3FC00000", Big, "float32", "1.5"},
        {"float32 1.5, little endian", "0000C03F", Little, "float32", "1.5"},
        {"float32 0.1", "3DCCCCCD", Big, "float32", "0.1"},
        {"float32 largest", "7F7FFFFF", Big, "float32", "3.4028235e+38"},
        {"float64 zero", "0000000000000000", Big, "float64", "0"},
        {"float64 negative zero", "8000000000000000", Big, "float64", "-0"},
        {"float64 smallest subnormal", "0000000000000001", Big, "float64", "5e-324"},
        {"float64 largest subnormal", "000FFFFFFFFFFFFF", Big, "float64", "2.225073858507201e-308"},
        {"float64 NaN with payload", "FFF8000000000001", Big, "float64", "NaN"},
        {"float64 infinity", "7FF0000000000000", Big, "float64", "Infinity"},
        {"float64 negative infinity", "FFF0000000000000", Big, "float64", "-Infinity"},
        {"float64 1.5", "3FF8000000000000", Big, "float64", "1.5"},
        {"float64 1.5, little endian", "000000000000F83F", Little, "float64", "1.5"},
        {"float64 0.1", "3FB999999999999A", Big, "float64", "0.1"},
        {"float64 largest", "7FEFFFFFFFFFFFFF", Big, "float64", "1.7976931348623157e+308"},
        {"float64 of 7 bytes", "3FF80000000000", Big, "float64", "\u2014"},

        {"UTF-8 one byte", "41", Little, "UTF-8", "U+0041 A"},
        {"UTF-8 control", "0A", Little, "UTF-8", "U+000A"},
        {"UTF-8 two bytes", "C3A9", Little, "UTF-8", "U+00E9 \u00E9"},
        {"UTF-8 three bytes", "E282AC", Little, "UTF-8", "U+20AC \u20AC"},
        {"UTF-8 three bytes, big endian alike", "E282AC", Big, "UTF-8", "U+20AC \u20AC"},
        {"UTF-8 four bytes", "F09F9880", Little, "UTF-8", "U+1F600 \U0001F600"},
        {"UTF-8 last code point, no character", "F48FBFBF", Little, "UTF-8", "U+10FFFF"},
        {"UTF-8 followed by more", "C3A9FF00", Little, "UTF-8", "U+00E9 \u00E9"},
        {"UTF-8 overlong two bytes", "C080", Little, "UTF-8", "invalid"},
        {"UTF-8 overlong C1", "C1BF", Little, "UTF-8", "invalid"},
        {"UTF-8 overlong three bytes", "E08080", Little, "UTF-8", "invalid"},
        {"UTF-8 overlong four bytes", "F08FBFBF", Little, "UTF-8", "invalid"},
        {"UTF-8 surrogate", "EDA080", Little, "UTF-8", "invalid"},
        {"UTF-8 past U+10FFFF", "F4908080", Little, "UTF-8", "invalid"},
        {"UTF-8 F5", "F5808080", Little, "UTF-8", "invalid"},
        {"UTF-8 continuation byte", "80", Little, "UTF-8", "invalid"},
        {"UTF-8 continuation missing", "C341", Little, "UTF-8", "invalid"},
        {"UTF-8 cut after one of two", "C3", Little, "UTF-8", "invalid"},
        {"UTF-8 cut after two of three", "E282", Little, "UTF-8", "invalid"},
        {"UTF-8 cut after three of four", "F09F98", Little, "UTF-8", "invalid"},

        {"time 0", "00000000", Little, "Unix time 32-bit", "1970-01-01 00:00:00 UTC"},
        {"time 0x7FFFFFFF", "7FFFFFFF", Big, "Unix time 32-bit", "2038-01-19 03:14:07 UTC"},
        {"time 0x7FFFFFFF, little endian", "FFFFFF7F", Little, "Unix time 32-bit",
         "2038-01-19 03:14:07 UTC"},
        {"time of this release", "6B2D9322", Big, "Unix time 32-bit", "2026-12-24 21:48:18 UTC"},
        {"time of this release, little endian", "22932D6B", Little, "Unix time 32-bit",
         "2026-12-24 21:48:18 UTC"},
        {"time 0x80000000", "80000000", Big, "Unix time 32-bit", "out of range"},
        {"time -1", "FFFFFFFF", Big, "Unix time 32-bit", "out of range"},
        {"time of 3 bytes", "6B2D93", Big, "Unix time 32-bit", "\u2014"},

        {"binary", "A5", Little, "binary", "10100101"},
        {"binary zero", "00", Little, "binary", "00000000"},
    };
    // The values go through fromUtf8 because some hold a dash, an accented letter or an emoji,
    // which Latin-1 decoding would turn into several wrong characters. The names are plain ASCII,
    // so fromLatin1 suffices for them.
    for (const auto &row : rows)
        QTest::newRow(row.tag) << QByteArray(row.hex) << row.order << QString::fromLatin1(row.name)
                               << QString::fromUtf8(row.value);
}

void TestInspector::oneRow() {
    QFETCH(QByteArray, hex);
    QFETCH(ByteOrder, order);
    QFETCH(QString, name);
    QFETCH(QString, value);
    QCOMPARE(valueOf(inspectorRows(QByteArray::fromHex(hex), order), name), value);
}

// Fixes the names and their order for both sources of rows, the blank ones and the computed ones.
// The two must agree, since the lists elsewhere in these tests rely on position.
void TestInspector::namesInOrderAndBlankRows() {
    const QStringList names{"binary",  "int8",   "uint8",           "int16",  "uint16",
                            "int32",   "uint32", "int64",           "uint64", "float32",
                            "float64", "UTF-8",  "Unix time 32-bit"};
    QStringList seen;
    for (const InspectorRow &row : blankInspectorRows()) {
        seen << row.name;
        // A null and an empty QString compare equal, so either counts as blank here.
        QCOMPARE(row.value, QString());
    }
    QCOMPARE(seen, names);
    // Without this the second pass would append to the first and end with 26 names.
    seen.clear();
    // One byte leaves nine of the rows without a value, which shows that a row is kept, name and
    // all, when it cannot be computed. The explicit length makes the array exactly one byte long.
    for (const InspectorRow &row : inspectorRows(QByteArray("\x01", 1), Big))
        seen << row.name;
    QCOMPARE(seen, names);
}

// The copied text is one "name: value" line for each row, and the last line ends in a newline too.
// Rows that show a dash are copied with it, so four bytes still give thirteen lines.
void TestInspector::copyText() {
    QCOMPARE(inspectorText(inspectorRows(QByteArray::fromHex("6B2D9322"), Big)),
             QString::fromUtf8("binary: 01101011\n"
                               "int8: 107\n"
                               "uint8: 107\n"
                               "int16: 27437\n"
                               "uint16: 27437\n"
                               "int32: 1798148898\n"
                               "uint32: 1798148898\n"
                               "int64: \u2014\n"
                               "uint64: \u2014\n"
                               "float32: 2.0983898e+26\n"
                               "float64: \u2014\n"
                               "UTF-8: U+006B k\n"
                               "Unix time 32-bit: 2026-12-24 21:48:18 UTC\n"));
    // Rows made by hand show that the text follows whatever list is passed in, whatever its
    // length. An empty value keeps the colon and the blank after it.
    QCOMPARE(inspectorText({{"int8", ""}, {"UTF-8", "invalid"}}),
             QString::fromUtf8("int8: \nUTF-8: invalid\n"));
}

// Each expected byte is the low byte of its offset, so a read from the wrong place is visible at
// once: offset 0x10A must begin with 0A.
void TestInspector::readsAtTheCursor_data() {
    QTest::addColumn<int>("length");
    QTest::addColumn<qint64>("cursor");
    QTest::addColumn<QByteArray>("bytes");

    // QTest insists that a cell has exactly the type of its column, hence qint64(0) in place of a
    // plain 0.
    QTest::newRow("first byte") << 300 << qint64(0) << QByteArray::fromHex("0001020304050607");
    QTest::newRow("inside") << 300 << qint64(0x10A) << QByteArray::fromHex("0A0B0C0D0E0F1011");
    // 300 - 8 = 292 is the last cursor with a full eight bytes after it. From 293 on the result
    // gets shorter.
    QTest::newRow("eight before the end")
        << 300 << qint64(292) << QByteArray::fromHex("2425262728292A2B");
    QTest::newRow("three before the end") << 300 << qint64(297) << QByteArray::fromHex("292A2B");
    QTest::newRow("last byte") << 300 << qint64(299) << QByteArray::fromHex("2B");
    QTest::newRow("a file of one byte") << 1 << qint64(0) << QByteArray::fromHex("00");
}

// A read near the end that returns fewer than eight bytes is still of kind Read and raises no box.
// Only the length of the bytes tells the caller how much was there.
void TestInspector::readsAtTheCursor() {
    QFETCH(int, length);
    QFETCH(qint64, cursor);
    QFETCH(QByteArray, bytes);
    // Declared before the rig and so destroyed after it: the rig goes first, then the directory is
    // removed.
    QTemporaryDir dir;
    DisplayRig rig;
    rig.openViewedFile(writeFile(dir, QStringLiteral("at.bin"), countingBytes(length)));
    CursorBytes reader;
    const BytesAtCursor read = reader.read(&rig.doc(), cursor, rig.messages);
    QCOMPARE(read.kind, BytesAtCursor::Kind::Read);
    QCOMPARE(read.bytes, bytes);
    QVERIFY(rig.messages.boxes.empty());

    // Without a document the cursor means nothing, and the kind is NoFile, which callers can tell
    // from Failed.
    QCOMPARE(reader.read(nullptr, cursor, rig.messages).kind, BytesAtCursor::Kind::NoFile);
}

// Drives one reader through fail, fail, succeed, fail. The first failure of a run raises a box,
// repeats stay silent, and a successful read ends the run so that the next failure is reported
// again. The box counts after the steps are therefore 1, 1, 1 and 2.
void TestInspector::failedReadIsReportedOncePerRun() {
    QTemporaryDir dir;
    DisplayRig rig;
    FaultyFileSystem files;
    const QByteArray path = writeFile(dir, QStringLiteral("eio.bin"), countingBytes(64));
    rig.openDocument(files.openReadOnly(path), path);
    // The fault is set only after the open, because lastOpened refers to the file that
    // openReadOnly has just produced. The document thus opens normally and fails on its first read
    // at the cursor.
    files.lastOpened->failReadsWith = EIO;

    CursorBytes reader;
    BytesAtCursor read = reader.read(&rig.doc(), 5, rig.messages);
    QCOMPARE(read.kind, BytesAtCursor::Kind::Failed);
    QVERIFY(read.bytes.isEmpty());
    QVERIFY_ONE_BOX(rig.messages, "File I/O Error\r\nInput/output error", 48, "Error!");
    // The cursor moves on over the unreadable file: no second box.
    QCOMPARE(reader.read(&rig.doc(), 6, rig.messages).kind, BytesAtCursor::Kind::Failed);
    QCOMPARE(rig.messages.boxes.size(), size_t(1));
    // Readable again, then failing again: told again.
    files.lastOpened->failReadsWith = 0;
    // This success is what allows the second box. If it were left out, the failure below would
    // belong to the first run and the count would stay at 1.
    read = reader.read(&rig.doc(), 6, rig.messages);
    QCOMPARE(read.bytes, QByteArray::fromHex("060708090A0B0C0D"));
    // This time the length query fails and not the read itself. It must count as a failure in the
    // same way and report its own error, here the text for EACCES.
    files.lastOpened->failLengthWith = EACCES;
    QCOMPARE(reader.read(&rig.doc(), 6, rig.messages).kind, BytesAtCursor::Kind::Failed);
    QCOMPARE(rig.messages.boxes.size(), size_t(2));
    QCOMPARE(rig.messages.boxes[1].text, "File I/O Error\r\nPermission denied");
    QCOMPARE(rig.messages.boxes[1].beepsBefore, 1);
}

// The file shrinks by its path while the document holds it open, so a length remembered from the
// opening would be wrong. The three reads use the same cursor and find eight bytes, one byte and
// none.
void TestInspector::fileTruncatedUnderTheCursor() {
    QTemporaryDir dir;
    DisplayRig rig;
    const QByteArray path = writeFile(dir, QStringLiteral("cut.bin"), countingBytes(4096));
    rig.openViewedFile(path);
    CursorBytes reader;
    QCOMPARE(reader.read(&rig.doc(), 4000, rig.messages).bytes,
             QByteArray::fromHex("A0A1A2A3A4A5A6A7"));
    // Cut to the byte after the cursor's: what is left is read.
    QCOMPARE(::truncate(path.constData(), 4001), 0);
    // With a length of 4001, offset 4000 is the last byte. Its value is A0 because 4000 is 0xFA0.
    QCOMPARE(reader.read(&rig.doc(), 4000, rig.messages).bytes, QByteArray::fromHex("A0"));
    QVERIFY(rig.messages.boxes.empty());
    // Cut at the cursor: nothing is left there.
    QCOMPARE(::truncate(path.constData(), 4000), 0);
    // At a length of 4000 the cursor stands exactly at the end. An open file with nothing at the
    // cursor gives Failed, not an empty Read, and the box carries the system's text for ENODATA.
    const BytesAtCursor read = reader.read(&rig.doc(), 4000, rig.messages);
    QCOMPARE(read.kind, BytesAtCursor::Kind::Failed);
    QVERIFY_ONE_BOX(rig.messages, "File I/O Error\r\nNo data available", 48, "Error!");
}

// Runs with a QCoreApplication and no GUI, so no display is needed. The .moc include below is
// required because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestInspector)
#include "tst_inspector.moc"

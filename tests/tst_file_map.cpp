/*
 * Checks the map of a file's contents, from its arithmetic up to the background pass that fills
 * it. The first tests need no file: they cover buckets, strip rows, the page frame, hit ticks, the
 * classes of cells and the tooltips. The rest start a FileMap on a file, wait for it to go idle
 * and compare a snapshot. Most of those files are PatternFiles, whose bytes are computed from a
 * shared Pattern, so a test can change the length, make reads fail, count reads or act from inside
 * one.
 */
#include "app/viewed_file.h"
#include "map/cell_classifier.h"
#include "map/file_map.h"
#include "map/map_layout.h"
#include "map/map_snapshot.h"
#include "map/strip_marks.h"
#include "support/eio_mount.h"
#include "support/recorders.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <system_error>
#include <vector>

namespace {
constexpr qint64 KiB = 1024;
constexpr qint64 MiB = 1024 * 1024;
constexpr qint64 MaxLength = INT64_MAX;
// A limit for a pass that hangs, not a time any test is expected to take.
constexpr int WaitMs = 60000;

// Hole and Zeros give the same bytes when read. They differ in the file's extents alone, which is
// how the map tells them apart.
enum class Fill { Hole, Zeros, Text, Random };

// Holds a tab and both line end characters, so that text is tested with them. Its 60 bytes do not
// divide a power of two, so cells begin at different places in it.
const QByteArray Sentence = "The quick brown fox jumps over the lazy dog.\r\n\tPack my box.\n";

/// Bytes that look random to the map: each 8-byte word a hash of its offset.
uint8_t randomByte(int64_t offset) {
    // The byte depends on the offset alone, so reads of any size, order or thread agree. Offset
    // 13, for example, is byte 5 of word 1, the word's hash shifted right by 40. The arithmetic is
    // unsigned because it relies on wrapping.
    uint64_t z = static_cast<uint64_t>(offset >> 3) + 0x9E3779B97F4A7C15ULL;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    z ^= z >> 31;
    return static_cast<uint8_t>(z >> (8 * (offset & 7)));
}

uint8_t fillByte(Fill fill, int64_t offset) {
    switch (fill) {
    case Fill::Hole:
    case Fill::Zeros:
        return 0;
    case Fill::Text:
        return static_cast<uint8_t>(Sentence[static_cast<qsizetype>(offset % Sentence.size())]);
    case Fill::Random:
        return randomByte(offset);
    }
    return 0;
}

/// A file made of stretches of data, holes between them, whose length the
/// test changes while the pass reads: shared by a PatternFile and all its
/// duplicates, and safe to use from the pass's threads.
struct Pattern {
    struct Stretch {
        int64_t start, end;
        Fill fill;
    };
    // The stretches must not overlap, as both extent searches below walk them once from the front.
    // They may run past the length: reads and extents are cut at it, so a test can lay out in
    // advance what appears when the file grows.
    std::vector<Stretch> data; ///< in order; what lies between them is holes
    // Atomic because tests change it while the pass's threads read. The plain members around it
    // have no such protection: set them before start() and leave them alone while a pass runs.
    std::atomic<int64_t> length = 0;
    // With both at zero no read fails, since an offset below failTo cannot occur.
    int64_t failFrom = 0, failTo = 0; ///< reads that touch [failFrom, failTo) fail with EIO
    bool duplicable = true;
    /// Runs as each read begins, on the thread that reads: (offset, bytes asked).
    std::function<void(int64_t, int64_t)> onRead;
    std::atomic<int> reads = 0;
    std::atomic<int64_t> bytesRead = 0;
};

// A handle without state of its own: length, counters and hook live in the Pattern that all
// duplicates share. The pattern's use count therefore tells whether any handle is still alive.
class PatternFile final : public ViewedFile {
public:
    explicit PatternFile(std::shared_ptr<Pattern> pattern)
        : p_(std::move(pattern)) {}
    int64_t length() override { return p_->length; }
    int64_t readAt(int64_t pos, char *buf, int64_t n) override {
        // The hook runs before the length is looked at, so a length it sets already applies to
        // this very read.
        if (p_->onRead)
            p_->onRead(pos, n);
        ++p_->reads;
        // Two half-open ranges overlap when each begins before the other ends. The range asked for
        // is tested, not the part inside the file. A failed read is counted in reads but not in
        // bytesRead.
        if (pos < p_->failTo && pos + n > p_->failFrom)
            throw std::system_error(EIO, std::generic_category());
        // Cut at the end as a real read would be: short across it, and 0 bytes when pos lies
        // beyond. Without the lower bound a truncated file would give memset a negative size.
        n = std::max<int64_t>(0, std::min(n, p_->length - pos));
        // Zeros first, so that holes need no further work and just the stretches are laid over
        // them.
        std::memset(buf, 0, static_cast<size_t>(n));
        for (const Pattern::Stretch &s : p_->data)
            for (int64_t at = std::max(pos, s.start); at < std::min(pos + n, s.end); ++at)
                buf[at - pos] = static_cast<char>(fillByte(s.fill, at));
        p_->bytesRead += n;
        return n;
    }
    std::optional<int64_t> nextDataAt(int64_t pos) override {
        const int64_t length = p_->length;
        // The first stretch that ends after pos decides: the answer is pos itself if pos lies
        // inside it, otherwise the stretch's start. With no stretch left, the answer is the end of
        // the file.
        for (const Pattern::Stretch &s : p_->data)
            if (s.end > pos)
                return std::min(length, std::max(pos, s.start));
        return std::max(pos, length);
    }
    std::optional<int64_t> nextHoleAt(int64_t pos) override {
        // Carrying pos along joins stretches that touch. With data at 0-16 and 16-32 MiB, asking
        // from 0 moves to 16, then to 32, and stops there, because the next stretch starts later.
        for (const Pattern::Stretch &s : p_->data)
            if (s.start <= pos && pos < s.end)
                pos = s.end;
        return std::min(pos, p_->length.load());
    }
    std::unique_ptr<ViewedFile> duplicate() override {
        return p_->duplicable ? std::make_unique<PatternFile>(p_) : nullptr;
    }

private:
    std::shared_ptr<Pattern> p_;
};

std::shared_ptr<Pattern> makePattern(int64_t length, std::vector<Pattern::Stretch> data) {
    auto pattern = std::make_shared<Pattern>();
    pattern->length = length;
    pattern->data = std::move(data);
    return pattern;
}

/// A file's bytes of one fill, for a real file (a hole is written as a gap).
QByteArray filled(Fill fill, int64_t from, int64_t n) {
    // The bytes are taken at their offsets in the file, not from zero, so a half written
    // separately equals what one long write would have put there.
    QByteArray bytes(n, '\0');
    for (int64_t i = 0; i < n; ++i)
        bytes[static_cast<qsizetype>(i)] = static_cast<char>(fillByte(fill, from + i));
    return bytes;
}

/// The whole file's bytes of each class, as the snapshot's buckets add up.
std::array<int64_t, ByteClassCount> totals(const MapSnapshot &map) {
    std::array<int64_t, ByteClassCount> sum{};
    for (int b = 0; b < map.layout().count; ++b)
        for (int c = 0; c < ByteClassCount; ++c)
            sum[c] += map.bucket(b).bytes[c];
    return sum;
}

using Totals =
    std::array<qint64, ByteClassCount>; ///< hole, zeros, text, high entropy, binary, unreadable

// int64_t and qint64 can be different types of the same size, which makes arrays of them different
// types too. The numbers are copied one by one into the type that the tables and QCOMPARE use.
Totals totalsOf(const MapSnapshot &map) {
    const auto sum = totals(map);
    Totals t{};
    std::copy(sum.begin(), sum.end(), t.begin());
    return t;
}

/// The classes the rows of a strip of rows rows show, as letters: h(ole),
/// z(eros), t(ext), e(ntropy), b(inary), u(nreadable), ? (not sampled).
QByteArray rowLetters(const MapSnapshot &map, int rows) {
    QByteArray letters;
    for (const MapSummary &row : map.rows(rows)) {
        const std::optional<ByteClass> c = row.dominant();
        // The letters stand in the order of ByteClass's values, the same order Totals lists. A
        // change to the enum has to be carried over to both.
        letters += c ? "hztebu"[static_cast<int>(*c)] : '?';
    }
    return letters;
}
} // namespace
Q_DECLARE_METATYPE(Fill)

class TestFileMap : public QObject {
    Q_OBJECT

private slots:
    void bucketsAndRows_data();
    void bucketsAndRows();
    void pageFrameRows_data();
    void pageFrameRows();
    void hitTickRows_data();
    void hitTickRows();
    void cellClasses_data();
    void cellClasses();
    void tooltips_data();
    void tooltips();
    void classesOfARealFile_data();
    void classesOfARealFile();
    void sampledMapComesFirst();
    void holesAreNeverRead();
    void failedReadsAreUnreadable();
    void failingDiskOnFuse();
    void stopEndsThePassPromptly();
    void closeEndsThePassAndLetsGoOfTheFile();
    void followsTheLengthUnderThePass_data();
    void followsTheLengthUnderThePass();
    void followsTheLengthAfterThePass();
    void fileWithoutDuplicateIsSampledOnly();
};

void TestFileMap::bucketsAndRows_data() {
    QTest::addColumn<qint64>("length");
    QTest::addColumn<qint64>("bucketBytes");
    QTest::addColumn<int>("buckets");
    QTest::addColumn<int>("rows"); // of a strip of 100
    QTest::addColumn<qint64>("lastRowStart");
    QTest::addColumn<qint64>("middle"); // an offset, and the bucket and row that hold it
    QTest::addColumn<int>("middleBucket");
    QTest::addColumn<int>("middleRow");
    QTest::newRow("empty") << qint64(0) << qint64(16) << 0 << 0 << qint64(0) << qint64(-1) << 0
                           << 0;
    QTest::newRow("one byte") << qint64(1) << qint64(16) << 1 << 1 << qint64(0) << qint64(0) << 0
                              << 0;
    QTest::newRow("a line fewer than the rows")
        << qint64(1584) << qint64(16) << 99 << 99 << qint64(1568) << qint64(792) << 49 << 49;
    QTest::newRow("a line more than the rows")
        << qint64(1616) << qint64(16) << 101 << 100 << qint64(1584) << qint64(808) << 50 << 50;
    QTest::newRow("a byte past 4096 lines") << qint64(65537) << qint64(32) << 2049 << 100
                                            << qint64(64896) << qint64(32768) << 1024 << 50;
    QTest::newRow("10^9 bytes") << qint64(1000000000) << qint64(262144) << 3815 << 100
                                << qint64(990000000) << qint64(500000000) << 1907 << 50;
    // The longest file has 2^59 lines, and 99 times that does not fit in 64 bits, so this row
    // catches a row start computed by plain multiplication.
    QTest::newRow("2^63 - 1 bytes")
        << MaxLength << qint64(2251799813685248) << 4096 << 100 << qint64(9131138316486228048)
        << qint64(4611686018427387903) << 2047 << 49;
}

void TestFileMap::bucketsAndRows() {
    QFETCH(qint64, length);
    QFETCH(qint64, bucketBytes);
    QFETCH(int, buckets);
    QFETCH(int, rows);
    QFETCH(qint64, lastRowStart);
    QFETCH(qint64, middle);
    QFETCH(int, middleBucket);
    QFETCH(int, middleRow);
    const MapBuckets layout = MapBuckets::forLength(length);
    QCOMPARE(layout.bucketBytes, bucketBytes);
    QCOMPARE(layout.count, buckets);
    const MapRows strip = MapRows::forStrip(length, 100);
    QCOMPARE(strip.count, rows);
    // An empty file has no bucket and no row, so the checks of the last one below would ask for
    // index -1.
    if (length == 0)
        return;
    // The last bucket and the last row end at the file's length, not at a full bucket or line. For
    // 65537 bytes the last bucket holds a single byte.
    QCOMPARE(layout.end(buckets - 1), length);
    QCOMPARE(layout.bucketOf(length - 1), buckets - 1);
    QCOMPARE(strip.start(rows - 1), lastRowStart);
    QCOMPARE(strip.end(rows - 1), length);
    QCOMPARE(strip.rowOf(length - 1), rows - 1);
    QCOMPARE(layout.bucketOf(middle), middleBucket);
    QCOMPARE(strip.rowOf(middle), middleRow);
    // Rows follow each other without a gap, and each one's ends are its own.
    QCOMPARE(strip.start(0), 0);
    for (int r = 0; r < rows; ++r) {
        QVERIFY(strip.start(r) < strip.end(r));
        // start() and rowOf() both round, so each row is checked at its first and last byte to
        // make sure that they agree on the borders.
        QCOMPARE(strip.start(r) % 16, 0);
        QCOMPARE(strip.rowOf(strip.start(r)), r);
        QCOMPARE(strip.rowOf(strip.end(r) - 1), r);
    }
}

// The frame is given by its first and last row, both included. A page from 1520 would end at 1776
// but is cut at the file's 1600 bytes, so it covers rows 95 to 99. A page smaller than a row still
// marks one row, and a top beyond the end marks the last.
void TestFileMap::pageFrameRows_data() {
    QTest::addColumn<qint64>("length");
    QTest::addColumn<int>("stripRows");
    QTest::addColumn<qint64>("top");
    QTest::addColumn<qint64>("pageBytes");
    QTest::addColumn<int>("first"); // -1: no frame
    QTest::addColumn<int>("last");
    QTest::newRow("a line a row, the first page")
        << qint64(1600) << 100 << qint64(0) << qint64(256) << 0 << 15;
    QTest::newRow("a line a row, past the end")
        << qint64(1600) << 100 << qint64(1520) << qint64(256) << 95 << 99;
    QTest::newRow("a short file, on fewer rows")
        << qint64(160) << 100 << qint64(0) << qint64(256) << 0 << 9;
    QTest::newRow("a top past a shrunk file's end")
        << qint64(160) << 100 << qint64(320) << qint64(256) << 9 << 9;
    QTest::newRow("1 TiB, the first page")
        << (qint64(1) << 40) << 100 << qint64(0) << qint64(256) << 0 << 0;
    QTest::newRow("1 TiB, the middle")
        << (qint64(1) << 40) << 100 << (qint64(1) << 39) << qint64(256) << 50 << 50;
    QTest::newRow("1 TiB, the last page")
        << (qint64(1) << 40) << 100 << (qint64(1) << 40) - 256 << qint64(256) << 99 << 99;
    // Top plus page is far above the largest qint64 here. A sum that wrapped would put the end
    // before the start.
    QTest::newRow("2^63 - 1 bytes, a page that would overflow")
        << MaxLength << 100 << MaxLength - 100 << MaxLength << 99 << 99;
    QTest::newRow("an empty file") << qint64(0) << 100 << qint64(0) << qint64(256) << -1 << -1;
    QTest::newRow("no rows") << qint64(1600) << 0 << qint64(0) << qint64(256) << -1 << -1;
    QTest::newRow("no page") << qint64(1600) << 100 << qint64(0) << qint64(0) << -1 << -1;
}

void TestFileMap::pageFrameRows() {
    QFETCH(qint64, length);
    QFETCH(int, stripRows);
    QFETCH(qint64, top);
    QFETCH(qint64, pageBytes);
    QFETCH(int, first);
    QFETCH(int, last);
    const std::optional<PageRows> frame =
        pageRows(MapRows::forStrip(length, stripRows), top, pageBytes);
    QCOMPARE(frame.has_value(), first >= 0);
    // The inner parentheses keep the macro from splitting the braces at their comma.
    if (frame)
        QCOMPARE(*frame, (PageRows{first, last}));
}

void TestFileMap::hitTickRows_data() {
    QTest::addColumn<qint64>("length");
    QTest::addColumn<qint64>("stretchBytes");
    QTest::addColumn<QList<int>>("marked"); // the stretches that hold a hit
    QTest::addColumn<int>("stretches");     // of the mask
    QTest::addColumn<QByteArray>("ticked"); // the ticked rows of a strip of 100, as ranges
    // 1600 bytes on 100 rows: a line a row.
    QTest::newRow("four lines a stretch")
        << qint64(1600) << qint64(64) << QList<int>{0, 24} << 25 << QByteArray("0-3 96-99");
    QTest::newRow("a stretch inside a line")
        << qint64(1600) << qint64(10) << QList<int>{2} << 160 << QByteArray("1");
    QTest::newRow("a stretch across two lines")
        << qint64(1600) << qint64(10) << QList<int>{3} << 160 << QByteArray("1-2");
    QTest::newRow("one stretch, the whole file")
        << qint64(1600) << qint64(1600) << QList<int>{0} << 1 << QByteArray("0-99");
    QTest::newRow("stretches past the end")
        << qint64(1600) << qint64(64) << QList<int>{25, 29} << 30 << QByteArray("");
    QTest::newRow("a mask shorter than the file")
        << qint64(1600) << qint64(64) << QList<int>{1} << 2 << QByteArray("4-7");
    QTest::newRow("no stretch size")
        << qint64(1600) << qint64(0) << QList<int>{0} << 1 << QByteArray("");
    // Stretch 1 starts at 2^62, where row 50 starts too. Its nominal end, 2^63, is one more than a
    // qint64 holds.
    QTest::newRow("2^63 - 1 bytes, the second half")
        << MaxLength << (qint64(1) << 62) << QList<int>{1} << 2 << QByteArray("50-99");
}

void TestFileMap::hitTickRows() {
    QFETCH(qint64, length);
    QFETCH(qint64, stretchBytes);
    QFETCH(QList<int>, marked);
    QFETCH(int, stretches);
    QFETCH(QByteArray, ticked);
    std::vector<bool> hit(static_cast<size_t>(stretches), false);
    for (const int i : marked)
        hit[static_cast<size_t>(i)] = true;
    const std::vector<bool> rows = tickedRows(MapRows::forStrip(length, 100), stretchBytes, hit);
    QByteArray ranges;
    for (size_t r = 0; r < rows.size(); ++r) {
        // Goes on only at the first row of a run, the one whose predecessor is not ticked. The
        // loop below then finds the run's end, so rows 96, 97, 98 and 99 are written once, as
        // "96-99", and a lone row as just its number.
        if (!rows[r] || (r > 0 && rows[r - 1]))
            continue;
        size_t end = r;
        while (end + 1 < rows.size() && rows[end + 1])
            ++end;
        ranges += (ranges.isEmpty() ? "" : " ") + QByteArray::number(qulonglong(r)) +
                  (end > r ? "-" + QByteArray::number(qulonglong(end)) : QByteArray());
    }
    QCOMPARE(ranges, ticked);
}

void TestFileMap::cellClasses_data() {
    QTest::addColumn<QByteArray>("cell");
    QTest::addColumn<int>("byteClass");
    QTest::addColumn<double>("entropy");
    QByteArray allBytes;
    for (int i = 0; i < 4096; ++i)
        allBytes += static_cast<char>(i);
    // Nine tenths of 4096 is 3686.4, so 3687 text bytes reach the limit and 3686 miss it by a
    // fraction. The filler 0x01 is neither text nor zero.
    QByteArray nineTenthsText = QByteArray(3687, 'a') + QByteArray(409, '\x01');
    QByteArray lessText = QByteArray(3686, 'a') + QByteArray(410, '\x01');
    QByteArray twoValues;
    for (int i = 0; i < 4096; ++i)
        twoValues += i % 2 ? '\x80' : '\x81';
    QTest::newRow("zeros") << QByteArray(4096, '\0') << int(ByteClass::Zeros) << 0.0;
    QTest::newRow("one zero byte") << QByteArray(1, '\0') << int(ByteClass::Zeros) << 0.0;
    QTest::newRow("a zero byte, then not")
        << QByteArray("\0\x01", 2) << int(ByteClass::Binary) << 1.0;
    QTest::newRow("text, tabs and line ends")
        << QByteArray("ab\tc\r\n").repeated(512) << int(ByteClass::Text) << 2.5849625;
    QTest::newRow("nine tenths text") << nineTenthsText << int(ByteClass::Text) << 0.46853;
    QTest::newRow("a byte less than nine tenths text")
        << lessText << int(ByteClass::Binary) << 0.46931;
    // The cast keeps the low 8 bits, so 4096 bytes hold each value 16 times. An even spread over
    // 256 values measures log2(256) = 8 bits a byte.
    QTest::newRow("every byte alike often") << allBytes << int(ByteClass::HighEntropy) << 8.0;
    QTest::newRow("every byte once: 256 bytes")
        << allBytes.left(256) << int(ByteClass::HighEntropy) << 8.0;
    // An even spread over 128 values gives exactly 7 bits, which is not enough for high entropy;
    // and as most of these bytes are not a clear nine tenths text, the cell is binary.
    QTest::newRow("128 values: 7 bits a byte")
        << QByteArray(allBytes.left(128)).repeated(32) << int(ByteClass::Binary) << 7.0;
    QTest::newRow("two values") << twoValues << int(ByteClass::Binary) << 1.0;
}

void TestFileMap::cellClasses() {
    QFETCH(QByteArray, cell);
    QFETCH(int, byteClass);
    QFETCH(double, entropy);
    prepareCellClassifier();
    const CellClass c =
        classifyCell(reinterpret_cast<const unsigned char *>(cell.constData()), cell.size());
    QCOMPARE(int(c.byteClass), byteClass);
    // The table's entropies are rounded, log2(6) to 2.5849625 for one, so they are compared within
    // a tolerance.
    QVERIFY2(std::abs(c.entropy - entropy) < 0.001, qPrintable(QString::number(c.entropy)));
}

// The range is half-open in the summary but shown with its last byte: an end of 0x1F400000 reads
// 1F3FFFFF. Six digits are the least, and longer offsets take more. Entropy is rounded to one
// decimal, 7.96 to 8.0. Holes and unreadable ranges show no entropy, and a sampled range reads
// like an exact one.
void TestFileMap::tooltips_data() {
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("end");
    QTest::addColumn<int>("byteClass");  // -1: no class
    QTest::addColumn<double>("entropy"); // < 0: none
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("tooltip");
    QTest::newRow("text") << qint64(0x1F000000) << qint64(0x1F400000) << int(ByteClass::Text)
                          << 4.6349 << int(BucketState::Exact)
                          << QStringLiteral("1F000000–1F3FFFFF  text, 4.6 bits/byte");
    QTest::newRow("a hole, short offsets")
        << qint64(0) << qint64(0x400) << int(ByteClass::Hole) << -1.0 << int(BucketState::Exact)
        << QStringLiteral("000000–0003FF  hole");
    QTest::newRow("unreadable, though measured in part")
        << qint64(0x800) << qint64(0x1000) << int(ByteClass::Unreadable) << 8.0
        << int(BucketState::Exact) << QStringLiteral("000800–000FFF  unreadable");
    QTest::newRow("high entropy, sampled")
        << qint64(0x10) << qint64(0x20) << int(ByteClass::HighEntropy) << 7.96
        << int(BucketState::Sampled)
        << QStringLiteral("000010–00001F  high entropy, 8.0 bits/byte");
    QTest::newRow("not sampled yet")
        << qint64(0xABC0) << qint64(0xABD0) << -1 << -1.0 << int(BucketState::Unknown)
        << QStringLiteral("00ABC0–00ABCF");
}

void TestFileMap::tooltips() {
    QFETCH(qint64, start);
    QFETCH(qint64, end);
    QFETCH(int, byteClass);
    QFETCH(double, entropy);
    QFETCH(int, state);
    QFETCH(QString, tooltip);
    MapSummary s;
    s.start = start;
    s.end = end;
    // One class gets the whole range and so dominates it. With -1 all counts stay as they were
    // made, and the tooltip is left with the offsets.
    if (byteClass >= 0)
        s.bytes[static_cast<size_t>(byteClass)] = double(end - start);
    if (entropy >= 0)
        s.entropy = entropy;
    s.state = static_cast<BucketState>(state);
    QCOMPARE(mapTooltip(s, 6), tooltip);
}

void TestFileMap::classesOfARealFile_data() {
    QTest::addColumn<Fill>("first");
    QTest::addColumn<Fill>("second");
    QTest::addColumn<QString>("firstTip");
    QTest::addColumn<QString>("secondTip");
    QTest::newRow("hole, zeros") << Fill::Hole << Fill::Zeros
                                 << QStringLiteral("000000–3FFFFF  hole")
                                 << QStringLiteral("400000–7FFFFF  zeros, 0.0 bits/byte");
    // The file is 8 MiB, so the halves meet at 0x400000. Random bytes show 7.9 and not 8.0 because
    // entropy is measured on small cells: 2 KiB hold about 8 of each value, and those counts do
    // not come out even.
    QTest::newRow("zeros, text") << Fill::Zeros << Fill::Text
                                 << QStringLiteral("000000–3FFFFF  zeros, 0.0 bits/byte")
                                 << QStringLiteral("400000–7FFFFF  text, 4.7 bits/byte");
    QTest::newRow("text, random") << Fill::Text << Fill::Random
                                  << QStringLiteral("000000–3FFFFF  text, 4.7 bits/byte")
                                  << QStringLiteral("400000–7FFFFF  high entropy, 7.9 bits/byte");
    QTest::newRow("random, hole") << Fill::Random << Fill::Hole
                                  << QStringLiteral("000000–3FFFFF  high entropy, 7.9 bits/byte")
                                  << QStringLiteral("400000–7FFFFF  hole");
}

/// A real file of two halves of 4 MiB, through the real file's reads,
/// mappings and extents.
void TestFileMap::classesOfARealFile() {
    QFETCH(Fill, first);
    QFETCH(Fill, second);
    QFETCH(QString, firstTip);
    QFETCH(QString, secondTip);
    constexpr int64_t half = 4 * MiB;
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("halves.bin")));
    {
        // resize() sets the length without writing data, so a half that is skipped below stays a
        // gap. The block's end closes the file, which flushes it before it is opened again for the
        // map.
        QFile file(QFile::decodeName(path));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(2 * half));
        for (const auto &[fill, at] : {std::pair{first, int64_t(0)}, std::pair{second, half}}) {
            if (fill == Fill::Hole)
                continue;
            QVERIFY(file.seek(at));
            QCOMPARE(file.write(filled(fill, at, half)), half);
        }
    }
    auto file = PosixFileSystem().openReadOnly(path);
    // Where the file system does not report a gap, it would be read as plain bytes and come out as
    // zeros. The expected tooltip could not appear, so the test is skipped instead of failed.
    if ((first == Fill::Hole && file->nextDataAt(0) != half) ||
        (second == Fill::Hole && file->nextDataAt(half) != 2 * half))
        QSKIP("the file system here does not tell where a file's holes are");

    FileMap map;
    map.start(*file);
    file.reset(); // the pass reads through its own duplicates
    QVERIFY(map.waitForIdle(WaitMs));
    const MapSnapshot snapshot = map.snapshot();
    QVERIFY(snapshot.complete());
    // 8 MiB / 4096 = 2048.
    QCOMPARE(snapshot.layout().bucketBytes, 2048);
    const MapSummary a = snapshot.summary(0, half), b = snapshot.summary(half, 2 * half);
    // The dominant class must cover the half to its last byte, so nothing of the other half has
    // leaked across the border.
    QCOMPARE(a[*a.dominant()], double(half));
    QCOMPARE(b[*b.dominant()], double(half));
    QCOMPARE(mapTooltip(a, 6), firstTip);
    QCOMPARE(mapTooltip(b, 6), secondTip);
}

/// The whole map is sampled before the exact pass reads its first block, and
/// the samples already tell each stretch's class.
void TestFileMap::sampledMapComesFirst() {
    // 64 lines of a strip: 1 MiB a row.
    auto pattern = makePattern(64 * MiB, {{0, 16 * MiB, Fill::Text},
                                          {16 * MiB, 32 * MiB, Fill::Zeros},
                                          {48 * MiB, 64 * MiB, Fill::Random}});
    FileMap map;
    std::atomic<bool> taken = false;
    MapSnapshot atFirstBlock;
    // Reads are told apart by their size: a sample asks for at most one cell, so a longer read
    // belongs to the exact pass. The exchange lets just one thread take the snapshot. It is taken
    // inside a read, so a lock that the map held across reads and needed for snapshot() would hang
    // here.
    pattern->onRead = [&](int64_t, int64_t n) {
        if (n > MapBuckets::MaxCellBytes && !taken.exchange(true))
            atFirstBlock = map.snapshot();
    };
    PatternFile file(pattern);
    map.start(file);
    QCOMPARE(map.snapshot().layout().count, 4096); // at once, not sampled yet
    QCOMPARE(rowLetters(map.snapshot(), 4), QByteArray("????"));
    QVERIFY(map.waitForIdle(WaitMs));
    QVERIFY(taken);
    QCOMPARE(atFirstBlock.sampledBuckets(), 4096);
    // 32 to 48 MiB are missing from the pattern and so form a hole. Each letter stands for 1 MiB,
    // or 256 buckets of 16 KiB.
    QCOMPARE(rowLetters(atFirstBlock, 64),
             QByteArray(16, 't') + QByteArray(16, 'z') + QByteArray(16, 'h') + QByteArray(16, 'e'));
    QCOMPARE(atFirstBlock.summary(0, 16 * MiB).state, BucketState::Sampled);
    const MapSnapshot exact = map.snapshot();
    QVERIFY(exact.complete());
    QCOMPARE(totalsOf(exact), (Totals{16 * MiB, 16 * MiB, 16 * MiB, 16 * MiB, 0, 0}));
}

/// A file of 2^63 - 1 bytes with 8 KiB of data: mapped exactly by reading the
/// data alone, the holes from the file's extents.
void TestFileMap::holesAreNeverRead() {
    auto pattern = makePattern(
        MaxLength, {{0, 4096, Fill::Text}, {MaxLength - 4095, MaxLength, Fill::Random}});
    PatternFile file(pattern);
    FileMap map;
    map.start(file);
    QVERIFY(map.waitForIdle(WaitMs));
    const MapSnapshot snapshot = map.snapshot();
    QVERIFY(snapshot.complete());
    QCOMPARE(snapshot.layout().count, 4096);
    // The hole is all but 8191 bytes: 2^63 - 1 less 4096 of text and 4095 of random data.
    QCOMPARE(totalsOf(snapshot), (Totals{9223372036854767616, 0, 4096, 4095, 0, 0}));
    // Two samples, then each stretch read once.
    QCOMPARE(pattern->bytesRead.load(), 2 * (4096 + 4095));
    // Against rows of about 2^61 bytes the data is too small to dominate. The two buckets that
    // hold it still count it to the byte.
    QCOMPARE(rowLetters(snapshot, 3), QByteArray("hhh"));
    QCOMPARE(snapshot.bucket(0)[ByteClass::Text], 4096);
    QCOMPARE(snapshot.bucket(4095)[ByteClass::HighEntropy], 4095);
}

/// Reads that fail make the cells they touch unreadable, those around them
/// are read: nothing else comes of it.
void TestFileMap::failedReadsAreUnreadable() {
    auto pattern = makePattern(8 * MiB, {{0, 8 * MiB, Fill::Text}});
    // Starts 100 bytes into a cell, so that cell is unreadable as a whole and the range counts as
    // exactly 2 MiB. The end lies on a cell's border and is not part of the range, so the cell
    // from 5 MiB on is read.
    pattern->failFrom = 3 * MiB + 100;
    pattern->failTo = 5 * MiB;
    PatternFile file(pattern);
    FileMap map;
    map.start(file);
    QVERIFY(map.waitForIdle(WaitMs));
    const MapSnapshot snapshot = map.snapshot();
    QVERIFY(snapshot.complete());
    // The cells of 2 KiB from 3 MiB to 5 MiB.
    QCOMPARE(totalsOf(snapshot), (Totals{0, 0, 6 * MiB, 0, 0, 2 * MiB}));
    QCOMPARE(rowLetters(snapshot, 8), QByteArray("tttuuttt"));
}

/// A file on FUSE whose reads fail with EIO in its middle: a failing disk.
void TestFileMap::failingDiskOnFuse() {
    // Declared before the file and the map, so it is destroyed after them and the mount outlasts
    // their use of it.
    EioMount disk;
    if (!disk.mount(MiB, 384 * KiB, 640 * KiB))
        QSKIP(qPrintable(disk.skipReason()));
    auto file = PosixFileSystem().openReadOnly(disk.filePath());
    FileMap map;
    map.start(*file);
    QVERIFY(map.waitForIdle(WaitMs));
    const MapSnapshot snapshot = map.snapshot();
    QVERIFY(snapshot.complete());
    // Byte i is i % 256: every cell of 256 bytes holds each byte once.
    QCOMPARE(totalsOf(snapshot), (Totals{0, 0, 0, 768 * KiB, 0, 256 * KiB}));
    // Eight rows of 128 KiB: the failing range from 384 to 640 KiB is exactly rows 3 and 4.
    QCOMPARE(rowLetters(snapshot, 8), QByteArray("eeeuueee"));
    QCOMPARE(mapTooltip(snapshot.summary(0, 1024), 6),
             QStringLiteral("000000–0003FF  high entropy, 8.0 bits/byte"));
}

/// Stopped from inside a read of the exact pass: no worker begins more than
/// one read after it, and the pass ends with the map as far as it came.
void TestFileMap::stopEndsThePassPromptly() {
    constexpr int threads = 4;
    auto pattern = makePattern(256 * MiB, {{0, 256 * MiB, Fill::Random}});
    FileMap map;
    map.setThreadCount(threads);
    std::atomic<int> blocks = 0, afterStop = 0;
    pattern->onRead = [&](int64_t, int64_t n) {
        if (n <= MapBuckets::MaxCellBytes)
            return;
        const int block = ++blocks;
        // stop() is called on a worker's own thread, from inside its read, so it must not wait for
        // that worker to end: the wait would not return.
        if (block == 20)
            map.stop();
        else if (block > 20)
            ++afterStop;
    };
    PatternFile file(pattern);
    map.start(file);
    QVERIFY(map.waitForIdle(WaitMs));
    QVERIFY(!map.running());
    // The other three workers may each have been about to begin a read when the stop came. The
    // worker that called stop() must not begin another.
    QVERIFY(afterStop <= threads - 1);
    const MapSnapshot snapshot = map.snapshot();
    QCOMPARE(snapshot.sampledBuckets(), 4096);
    QVERIFY(snapshot.exactBuckets() < 4096);
    // Stopped, it follows the length no more.
    pattern->length = 512 * MiB;
    // A stopped map keeps the length it was stopped with, although the file has doubled.
    map.lengthChanged();
    QVERIFY(!map.running());
    QCOMPARE(map.snapshot().length(), 256 * MiB);

    // Resumed, it reads the buckets of 64 KiB that were not exact, and the new ones.
    pattern->length = 256 * MiB;
    const int64_t readBefore = pattern->bytesRead;
    map.resume();
    QVERIFY(map.waitForIdle(WaitMs));
    QVERIFY(map.snapshot().complete());
    QCOMPARE(totalsOf(map.snapshot()), (Totals{0, 0, 0, 256 * MiB, 0, 0}));
    // With the length back at 256 MiB there are no new buckets, so the bytes read are those of the
    // inexact buckets, once. Sampling again, or reading an exact bucket again, would raise the
    // sum.
    QCOMPARE(pattern->bytesRead - readBefore, (4096 - snapshot.exactBuckets()) * 64 * KiB);
}

/// Closed in the middle of the exact pass (the file was closed): the pass
/// has ended on return, no duplicate of the file is left, and the map stays
/// empty whatever is asked of it until the next start.
void TestFileMap::closeEndsThePassAndLetsGoOfTheFile() {
    auto pattern = makePattern(256 * MiB, {{0, 256 * MiB, Fill::Random}});
    FileMap map;
    map.setThreadCount(4);
    std::atomic<int> blocks = 0;
    std::atomic<bool> closing = false;
    pattern->onRead = [&](int64_t, int64_t n) {
        if (n > MapBuckets::MaxCellBytes && ++blocks == 10)
            closing = true;
    };
    auto file = std::make_unique<PatternFile>(pattern);
    map.start(*file);
    // The caller's handle goes while the pass runs. After close() the local pointer must be the
    // pattern's one owner; the hook captures by reference and adds none.
    file.reset();
    // The hook merely raises a flag, and the test's own thread calls close(). Unlike stop(),
    // close() has to wait for the workers, which it could not do from inside one of their reads.
    QTRY_VERIFY_WITH_TIMEOUT(closing, WaitMs);
    map.close();
    QVERIFY(!map.running());
    QCOMPARE(pattern.use_count(), 1); // the pass's duplicates are gone
    QCOMPARE(map.snapshot().layout().count, 0);
    QCOMPARE(map.snapshot().length(), 0);
    // Counted after close(), so an unchanged number at the end shows that neither lengthChanged()
    // nor resume() brought the pass back.
    const int readsAfterClose = pattern->reads;
    map.lengthChanged();
    map.resume();
    QVERIFY(!map.running());
    QCOMPARE(pattern->reads.load(), readsAfterClose);

    // The next file is mapped as ever.
    PatternFile next(makePattern(MiB, {{0, MiB, Fill::Text}}));
    map.start(next);
    QVERIFY(map.waitForIdle(WaitMs));
    QVERIFY(map.snapshot().complete());
    QCOMPARE(totalsOf(map.snapshot()), (Totals{0, 0, MiB, 0, 0, 0}));
}

// The totals are those of the same pattern cut at the new length. For 5 MiB + 1000 that is 2 MiB
// of text and the rest random. The bucket size follows the new length as well: 5 MiB fit 1280-byte
// shares, rounded up to 2048, while 1 MiB goes down to 256.
void TestFileMap::followsTheLengthUnderThePass_data() {
    QTest::addColumn<qint64>("before");
    QTest::addColumn<qint64>("after");
    QTest::addColumn<qint64>("changeAt"); // the first block read from there on
    QTest::addColumn<qint64>("bucketBytes");
    QTest::addColumn<Totals>("totals");
    // The file: text up to 2 MiB, random bytes up to 6 MiB, zeros after.
    QTest::newRow("truncated inside a bucket")
        << 8 * MiB << 5 * MiB + 1000 << 4 * MiB << qint64(2048)
        << Totals{0, 0, 2 * MiB, 3 * MiB + 1000, 0, 0};
    QTest::newRow("truncated to smaller buckets")
        << 8 * MiB << MiB << 4 * MiB << qint64(256) << Totals{0, 0, MiB, 0, 0, 0};
    QTest::newRow("appended, the buckets alike") << 5 * MiB << 8 * MiB << 3 * MiB << qint64(2048)
                                                 << Totals{0, 2 * MiB, 2 * MiB, 4 * MiB, 0, 0};
    QTest::newRow("appended, buckets and cells larger")
        << 4 * MiB << 16 * MiB << 2 * MiB << qint64(4096)
        << Totals{0, 10 * MiB, 2 * MiB, 4 * MiB, 0, 0};
    QTest::newRow("appended, buckets larger, cells alike")
        << 16 * MiB << 40 * MiB << 9 * MiB << qint64(16384)
        << Totals{0, 34 * MiB, 2 * MiB, 4 * MiB, 0, 0};
}

/// The file's length changes at a chosen read of the exact pass, on one
/// thread: the pass ends exact for the new length, by the bytes it has now.
void TestFileMap::followsTheLengthUnderThePass() {
    QFETCH(qint64, before);
    QFETCH(qint64, after);
    QFETCH(qint64, changeAt);
    QFETCH(qint64, bucketBytes);
    QFETCH(Totals, totals);
    auto pattern = makePattern(before, {{0, 2 * MiB, Fill::Text},
                                        {2 * MiB, 6 * MiB, Fill::Random},
                                        {6 * MiB, 64 * MiB, Fill::Zeros}});
    std::atomic<bool> changed = false;
    // Changes the length once, at the start of a block at or after changeAt, and that same read
    // already sees the new length. Cut from 8 MiB to 1 MiB during a block at 4 MiB, the read
    // returns 0 bytes.
    pattern->onRead = [&](int64_t pos, int64_t n) {
        if (n > MapBuckets::MaxCellBytes && pos >= changeAt && !changed.exchange(true))
            pattern->length = after;
    };
    PatternFile file(pattern);
    FileMap map;
    // With several workers, the blocks already finished when the length changes would differ from
    // run to run.
    map.setThreadCount(1);
    QSignalSpy finished(&map, &FileMap::finished);
    map.start(file);
    QVERIFY(map.waitForIdle(WaitMs));
    QVERIFY(changed);
    const MapSnapshot snapshot = map.snapshot();
    QCOMPARE(snapshot.length(), after);
    QCOMPARE(snapshot.layout().bucketBytes, bucketBytes);
    QVERIFY(snapshot.complete());
    QCOMPARE(totalsOf(snapshot), totals);
    // The change is taken up within the running pass, so one finished signal is expected, not one
    // for each length. It is waited for, as it may reach the spy after waitForIdle() returns.
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, WaitMs);
}

/// After the pass, a longer file is followed once the owner says so: only
/// what changed is read again.
void TestFileMap::followsTheLengthAfterThePass() {
    auto pattern = makePattern(3 * MiB, {{0, 8 * MiB, Fill::Text}});
    PatternFile file(pattern);
    FileMap map;
    QSignalSpy finished(&map, &FileMap::finished);
    QSignalSpy changed(&map, &FileMap::changed);
    map.start(file);
    QVERIFY(map.waitForIdle(WaitMs));
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, WaitMs);
    QVERIFY(changed.count() >= 1);
    const int64_t readBefore = pattern->bytesRead;
    // 3 MiB make 3072 buckets of 1 KiB. At this size a sample covers its whole bucket, so sampling
    // alone reads the file once.
    QCOMPARE(readBefore, 2 * 3 * MiB); // a cell of each bucket sampled, then every byte

    // The old length is a multiple of 1024, so the last bucket was full and remains exact. The
    // 1000 new bytes make one new bucket, the only one to sample and read.
    pattern->length = 3 * MiB + 1000;
    map.lengthChanged();
    QVERIFY(map.waitForIdle(WaitMs));
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2, WaitMs);
    const MapSnapshot snapshot = map.snapshot();
    QCOMPARE(snapshot.layout().bucketBytes, 1024);
    QVERIFY(snapshot.complete());
    QCOMPARE(totalsOf(snapshot), (Totals{0, 0, 3 * MiB + 1000, 0, 0, 0}));
    // The last bucket, new, sampled and read.
    QCOMPARE(pattern->bytesRead - readBefore, 2 * 1000);
}

/// A file without a duplicate is sampled at once on the caller's thread, and
/// no pass reads it.
void TestFileMap::fileWithoutDuplicateIsSampledOnly() {
    auto pattern =
        makePattern(16 * MiB, {{0, 8 * MiB, Fill::Random}, {12 * MiB, 16 * MiB, Fill::Text}});
    pattern->duplicable = false;
    PatternFile file(pattern);
    FileMap map;
    map.start(file);
    // Asked right after start(), without waiting: the samples below are complete because start()
    // took them itself before it returned.
    QVERIFY(!map.running());
    const MapSnapshot snapshot = map.snapshot();
    QCOMPARE(snapshot.sampledBuckets(), 4096);
    QCOMPARE(snapshot.exactBuckets(), 0);
    QCOMPARE(totalsOf(snapshot), (Totals{4 * MiB, 0, 4 * MiB, 8 * MiB, 0, 0}));
    // 16 MiB make buckets of 4 KiB, and the 12 MiB of data fill 3072 of them. The 1024 buckets of
    // the hole count as sampled without a read. The totals add up to the whole file because a
    // sample's class stands for its entire bucket.
    QCOMPARE(pattern->reads.load(), 3072); // one cell of each bucket of data
    map.lengthChanged();
    QVERIFY(!map.running());
}

// Creates a QCoreApplication, whose events the QTRY waits above process; no window system is
// needed.
QTEST_GUILESS_MAIN(TestFileMap)
#include "tst_file_map.moc"

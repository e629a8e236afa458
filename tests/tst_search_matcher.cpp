#include "search/byte_matcher.h"
#include "support/search_fixture.h"

#include <QTest>

#include <random>

class TestSearchMatcher : public QObject {
    Q_OBJECT

private slots:
    void firstHitFrom_data();
    void firstHitFrom();
    void lastHitBefore_data();
    void lastHitBefore();
    void randomBuffersAgreeWithPlainSearch();
    void adversarialBuffersAgreeWithPlainSearch_data();
    void adversarialBuffersAgreeWithPlainSearch();
    void runEndingInTheLastByte_data();
    void runEndingInTheLastByte();
    void runStartingInTheFirstByte_data();
    void runStartingInTheFirstByte();
    void longBufferHandsOverManyTimes();
};

namespace {
/// pattern repeated to size bytes.
QByteArray repeated(const QByteArray &pattern, qsizetype size) {
    QByteArray bytes;
    bytes.reserve(size);
    while (bytes.size() < size)
        bytes += pattern;
    bytes.truncate(size);
    return bytes;
}

/// size bytes drawn from alphabet.
QByteArray randomFrom(const QByteArray &alphabet, qsizetype size, uint32_t seed) {
    std::mt19937 random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &c : bytes)
        c = alphabet[static_cast<qsizetype>(random() % alphabet.size())];
    return bytes;
}

/// bytes with text put at each offset.
QByteArray planted(QByteArray bytes, const QByteArray &text, std::initializer_list<qsizetype> at) {
    for (const qsizetype offset : at)
        bytes.replace(offset, text.size(), text);
    return bytes;
}
} // namespace

void TestSearchMatcher::firstHitFrom_data() {
    QTest::addColumn<QByteArray>("haystack");
    QTest::addColumn<QByteArray>("needle");
    QTest::addColumn<bool>("ignoreCase");
    QTest::addColumn<qint64>("from");
    QTest::addColumn<qint64>("hit");

    QTest::newRow("empty haystack")
        << QByteArray() << QByteArray("a") << false << qint64(0) << qint64(-1);
    QTest::newRow("needle longer than haystack")
        << QByteArray("ab") << QByteArray("abc") << false << qint64(0) << qint64(-1);
    QTest::newRow("whole haystack")
        << QByteArray("abc") << QByteArray("abc") << false << qint64(0) << qint64(0);
    QTest::newRow("from past the hit")
        << QByteArray("abcabc") << QByteArray("abc") << false << qint64(1) << qint64(3);
    QTest::newRow("from at the last start")
        << QByteArray("xxabc") << QByteArray("abc") << false << qint64(2) << qint64(2);
    QTest::newRow("hit would run past the end")
        << QByteArray("xxxab") << QByteArray("abc") << false << qint64(0) << qint64(-1);
    QTest::newRow("overlapping run")
        << QByteArray("aaa") << QByteArray("aa") << false << qint64(1) << qint64(1);
    QTest::newRow("NUL bytes") << QByteArray("x\0\0y\0", 5) << QByteArray("\0y", 2) << false
                               << qint64(0) << qint64(2);
    QTest::newRow("case exact misses")
        << QByteArray("ABC") << QByteArray("abc") << false << qint64(0) << qint64(-1);
    QTest::newRow("case ignored") << QByteArray("xAbC") << QByteArray("aBc") << true << qint64(0)
                                  << qint64(1);
    QTest::newRow("brackets are no letters")
        << QByteArray("[\\]^_") << QByteArray("{|}~\x7F") << true << qint64(0) << qint64(-1);
    QTest::newRow("high letters are not folded")
        << QByteArray("\xC4") << QByteArray("\xE4") << true << qint64(0) << qint64(-1);
    QTest::newRow("high letters among letters are not folded")
        << QByteArray("xAb\xE1Gh\xE1Ij\xC1Kl\xE1MnOpAB\xE1GH\xE1IJ\xE1KL\xE1MNOP")
        << QByteArray("aB\xE1gH\xE1iJ\xE1kL\xE1mNoP") << true << qint64(0) << qint64(17);
    QTest::newRow("eight at signs are no letters")
        << QByteArray("``@@@@@@") << QByteArray(8, '`') << true << qint64(0) << qint64(-1);
    QTest::newRow("eight brackets are no letters")
        << QByteArray("{{[[[[[[") << QByteArray(8, '{') << true << qint64(0) << qint64(-1);
    QTest::newRow("eight bytes, the last differs")
        << QByteArray("abcdefgXabcdefgh") << QByteArray("abcdefgh") << false << qint64(0)
        << qint64(8);
    QTest::newRow("eight bytes ignoring case, the last differs")
        << QByteArray("ABCDEFGXabcdefgh") << QByteArray("abcdefgh") << true << qint64(0)
        << qint64(8);
}

void TestSearchMatcher::firstHitFrom() {
    QFETCH(QByteArray, haystack);
    QFETCH(QByteArray, needle);
    QFETCH(bool, ignoreCase);
    QFETCH(qint64, from);
    QFETCH(qint64, hit);

    const auto mode = ignoreCase ? ByteMatcher::CaseMode::IgnoreCase : ByteMatcher::CaseMode::Exact;
    for (const auto scan : {ByteMatcher::Scan::Best, ByteMatcher::Scan::Sse2,
                            ByteMatcher::Scan::Scalar, ByteMatcher::Scan::Linear})
        QCOMPARE(ByteMatcher(needle, mode, scan).find(haystack.constData(), haystack.size(), from),
                 hit);
}

void TestSearchMatcher::lastHitBefore_data() {
    QTest::addColumn<QByteArray>("haystack");
    QTest::addColumn<QByteArray>("needle");
    QTest::addColumn<bool>("ignoreCase");
    QTest::addColumn<qint64>("before");
    QTest::addColumn<qint64>("hit");

    QTest::newRow("empty haystack")
        << QByteArray() << QByteArray("a") << false << qint64(5) << qint64(-1);
    QTest::newRow("needle longer than haystack")
        << QByteArray("ab") << QByteArray("abc") << false << qint64(2) << qint64(-1);
    QTest::newRow("whole haystack")
        << QByteArray("abc") << QByteArray("abc") << false << qint64(1) << qint64(0);
    QTest::newRow("before the first start")
        << QByteArray("abc") << QByteArray("abc") << false << qint64(0) << qint64(-1);
    QTest::newRow("before the hit's start")
        << QByteArray("abcabc") << QByteArray("abc") << false << qint64(3) << qint64(0);
    QTest::newRow("before one past the hit")
        << QByteArray("abcabc") << QByteArray("abc") << false << qint64(4) << qint64(3);
    QTest::newRow("before beyond the end")
        << QByteArray("xxabc") << QByteArray("abc") << false << qint64(100) << qint64(2);
    QTest::newRow("hit would run past the end")
        << QByteArray("abcab") << QByteArray("abc") << false << qint64(5) << qint64(0);
    QTest::newRow("overlapping run")
        << QByteArray("aaaaa") << QByteArray("aaa") << false << qint64(2) << qint64(1);
    QTest::newRow("NUL bytes") << QByteArray("\0y\0\0y", 5) << QByteArray("\0y", 2) << false
                               << qint64(5) << qint64(3);
    QTest::newRow("case exact misses")
        << QByteArray("ABC") << QByteArray("abc") << false << qint64(1) << qint64(-1);
    QTest::newRow("case ignored") << QByteArray("aBcAbCx") << QByteArray("abc") << true << qint64(4)
                                  << qint64(3);
    QTest::newRow("high letters are not folded")
        << QByteArray("\xC4") << QByteArray("\xE4") << true << qint64(1) << qint64(-1);
    QTest::newRow("eight bytes, the first differs")
        << QByteArray("abcdefghXbcdefgh") << QByteArray("abcdefgh") << false << qint64(9)
        << qint64(0);
}

void TestSearchMatcher::lastHitBefore() {
    QFETCH(QByteArray, haystack);
    QFETCH(QByteArray, needle);
    QFETCH(bool, ignoreCase);
    QFETCH(qint64, before);
    QFETCH(qint64, hit);

    const auto mode = ignoreCase ? ByteMatcher::CaseMode::IgnoreCase : ByteMatcher::CaseMode::Exact;
    for (const auto scan : {ByteMatcher::Scan::Best, ByteMatcher::Scan::Sse2,
                            ByteMatcher::Scan::Scalar, ByteMatcher::Scan::Linear})
        QCOMPARE(
            ByteMatcher(needle, mode, scan).findLast(haystack.constData(), haystack.size(), before),
            hit);
}

void TestSearchMatcher::randomBuffersAgreeWithPlainSearch() {
    // Lengths around the vector widths, so that every tail path is taken, with
    // each of the scans in turn, the linear search alone among them.
    std::mt19937 random(12345);
    // Half the rounds, in runs of seven, draw from three letters only: long
    // partial matches and periodic needles.
    const QByteArray alphabets[] = {QByteArray("aAbB[{\x00\xFF", 8), QByteArray("aAb")};
    for (int round = 0; round < 20000; ++round) {
        const QByteArray &alphabet = alphabets[round / 7 % 2];
        const int length = static_cast<int>(random() % 200);
        const int n = 1 + static_cast<int>(random() % (round % 5 == 0 ? 70 : 4));
        QByteArray haystack(length, Qt::Uninitialized);
        for (char &c : haystack)
            c = alphabet[static_cast<qsizetype>(random() % alphabet.size())];
        QByteArray needle(n, Qt::Uninitialized);
        for (char &c : needle)
            c = alphabet[static_cast<qsizetype>(random() % alphabet.size())];
        if (length >= n && random() % 2) // often a whole copy somewhere
            haystack.replace(static_cast<qsizetype>(random() % (length - n + 1)), n, needle);
        const bool ignoreCase = random() % 2;
        const int64_t from = length ? static_cast<int64_t>(random() % length) : 0;

        // The first hit from `from` on, the last one before it, and how many.
        int64_t expected = -1;
        int64_t expectedBefore = -1;
        const std::vector<int64_t> hits = referenceHits(haystack, needle, ignoreCase);
        const auto expectedCount = static_cast<int64_t>(hits.size());
        for (const int64_t hit : hits) {
            if (hit < from)
                expectedBefore = hit;
            if (hit >= from) {
                expected = hit;
                break;
            }
        }
        const auto mode =
            ignoreCase ? ByteMatcher::CaseMode::IgnoreCase : ByteMatcher::CaseMode::Exact;
        const auto scan = static_cast<ByteMatcher::Scan>(round % 4);
        const ByteMatcher matcher(needle, mode, scan);
        const int64_t found = matcher.find(haystack.constData(), haystack.size(), from);
        const int64_t foundBefore = matcher.findLast(haystack.constData(), haystack.size(), from);
        const int64_t counted = matcher.count(haystack.constData(), haystack.size());
        if (found != expected || foundBefore != expectedBefore || counted != expectedCount)
            QFAIL(qPrintable(
                QStringLiteral("round %1: haystack %2 needle %3 from %4: %5, %6 and "
                               "%7 hits, not %8, %9 and %10")
                    .arg(round)
                    .arg(QString::fromLatin1(haystack.toHex()), QString::fromLatin1(needle.toHex()))
                    .arg(from)
                    .arg(found)
                    .arg(foundBefore)
                    .arg(counted)
                    .arg(expected)
                    .arg(expectedBefore)
                    .arg(expectedCount)));
    }
}

void TestSearchMatcher::adversarialBuffersAgreeWithPlainSearch_data() {
    QTest::addColumn<QByteArray>("haystack");
    QTest::addColumn<QByteArray>("needle");
    QTest::addColumn<bool>("ignoreCase");

    // Buffers of 150000 bytes, longer than a stretch the linear search takes
    // over at a time, in which the filter bytes are everywhere.
    constexpr qsizetype size = 150000;
    const QByteArray ffs300 = QByteArray(300, '\xFF') + QByteArray(1, '\0');
    const QByteArray zs300 = QByteArray(300, 'z') + 'e';
    const QByteArray ab = repeated("ab", 300) + 'b';
    const QByteArray aab = repeated("aab", 300) + "aa";
    const QByteArray rareEnds = 'q' + QByteArray(200, 'e') + 'z';
    const QByteArray mixed = repeated("aB\xE1", 120) + '\xC1';
    const QByteArray binary = randomFrom("ab", 300, 3);

    QTest::newRow("run of FF") << QByteArray(size, '\xFF') << ffs300 << false;
    QTest::newRow("run of FF, the last byte 00")
        << QByteArray(size, '\xFF') + QByteArray(1, '\0') << ffs300 << false;
    QTest::newRow("run of z ignoring case") << QByteArray(size, 'z') << zs300 << true;
    QTest::newRow("z and Z, the last byte E, ignoring case")
        << randomFrom("zZ", size, 1) + 'E' << zs300 << true;
    QTest::newRow("z, exact") << QByteArray(size, 'z') + 'E' << zs300 << false;
    // One byte: every one of them a hit, more than a byte-wide tally holds.
    QTest::newRow("run of z, one byte") << QByteArray(size, 'z') << QByteArray("z") << false;
    QTest::newRow("one letter ignoring case among [ and {")
        << randomFrom("aA[{\x01", size, 5) << QByteArray("A") << true;
    QTest::newRow("run of a, a run of five")
        << QByteArray(size, 'a') << QByteArray(5, 'a') << false;
    QTest::newRow("ab repeated") << planted(repeated("ab", size), ab,
                                            {0, 65000, 65536, 100001, size - ab.size()})
                                 << ab << false;
    QTest::newRow("ab repeated, no b twice") << repeated("ab", size) << ab << false;
    QTest::newRow("aab repeated") << planted(repeated("aab", size), aab,
                                             {1, 70000, 131000, size - aab.size()})
                                  << aab << false;
    QTest::newRow("aab repeated, the needle periodic")
        << repeated("aab", size) << repeated("aab", 150) << false;
    QTest::newRow("filter bytes at the needle's ends")
        << planted(repeated("qz", size), rareEnds, {9, 80001}) << rareEnds << false;
    QTest::newRow("filter bytes at the ends, among runs")
        << planted(repeated('q' + QByteArray(199, 'e') + 'z', size), rareEnds, {5000, 140000})
        << rareEnds << false;
    QTest::newRow("mixed case and high bytes ignoring case")
        << planted(
               planted(repeated("Ab\xE1", size), repeated("aB\xE1", 120) + '\xC1', {300, 90000}),
               repeated("Ab\xC1", 120) + '\xE1', {50000})
        << mixed << true;
    QTest::newRow("high bytes do not fold")
        << planted(QByteArray(size, '\xE9'), QByteArray(300, '\xE9') + '\xC9', {77777})
        << QByteArray(300, '\xE9') + '\xC9' << true;
    QTest::newRow("two random letters")
        << planted(randomFrom("ab", size, 2), binary, {20000, 120000}) << binary << false;
    QTest::newRow("two random letters ignoring case")
        << planted(randomFrom("aAbB", size, 4), binary.toUpper(), {33333}) << binary << true;

    // Long needles in data where the skip loop moves on by long shifts, and
    // where it gives up for short ones and takes over again later.
    QByteArray anyByte(256, Qt::Uninitialized);
    for (int c = 0; c < 256; ++c)
        anyByte[c] = static_cast<char>(c);
    const QByteArray letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    const QByteArray longText = randomFrom(letters, 4096, 5);
    const QByteArray randomBytes = randomFrom(anyByte, size, 6);
    QTest::newRow("long text in random bytes")
        << planted(randomBytes, longText, {0, 4095, 77777, size - longText.size()}) << longText
        << false;
    QTest::newRow("long text in random bytes ignoring case")
        << planted(planted(randomBytes, longText.toUpper(), {1, 90000}), longText.toLower(),
                   {size - longText.size()})
        << longText << true;
    QTest::newRow("long text, letters then random bytes")
        << planted(randomFrom(letters, size / 2, 7) + randomBytes.left(size / 2), longText,
                   {1000, size / 2 - 2000, size / 2 + 3000, size - longText.size() - 1})
        << longText << false;
    QTest::newRow("long text, random bytes then runs of its last byte")
        << planted(randomBytes.left(size / 3) + QByteArray(size - size / 3, longText.back()),
                   longText, {5, size / 3 - longText.size() / 2})
        << longText << false;
    QTest::newRow("long text whose last byte is nowhere else")
        << planted(randomBytes, longText.chopped(1) + '\x01', {123, 100000})
        << longText.chopped(1) + '\x01' << false;
}

void TestSearchMatcher::adversarialBuffersAgreeWithPlainSearch() {
    QFETCH(QByteArray, haystack);
    QFETCH(QByteArray, needle);
    QFETCH(bool, ignoreCase);

    const std::vector<int64_t> expected = referenceHits(haystack, needle, ignoreCase);
    const auto mode = ignoreCase ? ByteMatcher::CaseMode::IgnoreCase : ByteMatcher::CaseMode::Exact;
    for (const auto scan : {ByteMatcher::Scan::Best, ByteMatcher::Scan::Sse2,
                            ByteMatcher::Scan::Scalar, ByteMatcher::Scan::Linear}) {
        const ByteMatcher matcher(needle, mode, scan);
        std::vector<int64_t> found;
        for (int64_t hit = matcher.find(haystack.constData(), haystack.size(), 0); hit >= 0;
             hit = matcher.find(haystack.constData(), haystack.size(), hit + 1))
            found.push_back(hit);
        QCOMPARE(found, expected);
        QCOMPARE(matcher.count(haystack.constData(), haystack.size()),
                 static_cast<int64_t>(expected.size()));

        std::vector<int64_t> foundBackwards;
        for (int64_t hit = matcher.findLast(haystack.constData(), haystack.size(), haystack.size());
             hit >= 0; hit = matcher.findLast(haystack.constData(), haystack.size(), hit))
            foundBackwards.push_back(hit);
        std::reverse(foundBackwards.begin(), foundBackwards.end());
        QCOMPARE(foundBackwards, expected);
    }
}

void TestSearchMatcher::runEndingInTheLastByte_data() {
    QTest::addColumn<char>("runByte");
    QTest::addColumn<char>("lastByte");
    QTest::addColumn<bool>("ignoreCase");

    QTest::newRow("FF then 00") << '\xFF' << '\0' << false;
    QTest::newRow("z then E, ignoring case") << 'z' << 'E' << true;
}

void TestSearchMatcher::runEndingInTheLastByte() {
    // A run of one byte, then the needle's last byte: the one hit ends the
    // buffer. Every length up to 8 KiB and from 64 to 68 KiB, so that the hit
    // falls on each place where the filter hands over to the linear search
    // and where it takes over again.
    QFETCH(char, runByte);
    QFETCH(char, lastByte);
    QFETCH(bool, ignoreCase);

    const QByteArray needle = QByteArray(300, runByte) + lastByte;
    const auto mode = ignoreCase ? ByteMatcher::CaseMode::IgnoreCase : ByteMatcher::CaseMode::Exact;
    const ByteMatcher matchers[] = {{needle, mode, ByteMatcher::Scan::Best},
                                    {needle, mode, ByteMatcher::Scan::Sse2},
                                    {needle, mode, ByteMatcher::Scan::Scalar}};
    // Ignoring case, the buffer has the other case of each letter.
    const char flip = ignoreCase ? 0x20 : 0;
    const QByteArray buffer =
        QByteArray(69632, static_cast<char>(runByte ^ flip)) + static_cast<char>(lastByte ^ flip);
    for (int64_t run = 300; run <= 69632; run = run == 8192 ? 65536 : run + 1) {
        const char *start = buffer.constData() + buffer.size() - (run + 1);
        for (const ByteMatcher &matcher : matchers) {
            const int64_t hit = matcher.find(start, run + 1, 0);
            if (hit != run - 300)
                QFAIL(qPrintable(QStringLiteral("run of %1: %2").arg(run).arg(hit)));
        }
    }
}

void TestSearchMatcher::runStartingInTheFirstByte_data() {
    runEndingInTheLastByte_data();
}

void TestSearchMatcher::runStartingInTheFirstByte() {
    // The mirror image for the backward scan: the needle's first byte, then a
    // run; the one hit starts the buffer, wherever the scan hands over.
    QFETCH(char, runByte);
    QFETCH(char, lastByte);
    QFETCH(bool, ignoreCase);

    const QByteArray needle = lastByte + QByteArray(300, runByte);
    const auto mode = ignoreCase ? ByteMatcher::CaseMode::IgnoreCase : ByteMatcher::CaseMode::Exact;
    const ByteMatcher matchers[] = {{needle, mode, ByteMatcher::Scan::Best},
                                    {needle, mode, ByteMatcher::Scan::Sse2},
                                    {needle, mode, ByteMatcher::Scan::Scalar}};
    const char flip = ignoreCase ? 0x20 : 0;
    const QByteArray buffer =
        static_cast<char>(lastByte ^ flip) + QByteArray(69632, static_cast<char>(runByte ^ flip));
    for (int64_t run = 300; run <= 69632; run = run == 8192 ? 65536 : run + 1) {
        for (const ByteMatcher &matcher : matchers) {
            const int64_t hit = matcher.findLast(buffer.constData(), run + 1, run + 1);
            if (hit != 0)
                QFAIL(qPrintable(QStringLiteral("run of %1: %2").arg(run).arg(hit)));
        }
    }
}

void TestSearchMatcher::longBufferHandsOverManyTimes() {
    // 16 MiB of FF, the one hit at the end: the skip loop gives up and the
    // filter hands over to the linear search hundreds of times in one call
    // (the filter's stretch once doubled past what an int64_t holds).
    const QByteArray needle = QByteArray(300, '\xFF') + QByteArray(1, '\0');
    const QByteArray buffer = QByteArray(16 << 20, '\xFF') + QByteArray(1, '\0');
    const int64_t hit = buffer.size() - needle.size();
    for (const auto scan : {ByteMatcher::Scan::Best, ByteMatcher::Scan::Sse2,
                            ByteMatcher::Scan::Scalar, ByteMatcher::Scan::Linear})
        QCOMPARE(ByteMatcher(needle, ByteMatcher::CaseMode::Exact, scan)
                     .find(buffer.constData(), buffer.size(), 0),
                 hit);
}

QTEST_GUILESS_MAIN(TestSearchMatcher)
#include "tst_search_matcher.moc"

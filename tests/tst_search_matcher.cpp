/*
 * Checks ByteMatcher's find, findLast and count, for exact, case-ignoring and masked needles, in
 * each of its four scans. Small tables give the expected hits by hand; the random and large inputs
 * take them from referenceHits and referenceMaskedHits, against which the matcher must agree. Hits
 * are offsets in ascending order and may overlap, and -1 stands for no hit. The helpers build the
 * buffers and collect hits from either end, so that one expected list serves both directions.
 * Random input comes from fixed seeds, and the failure messages of the random tests give the
 * round.
 */
#include "search/byte_matcher.h"
#include "support/reference_search.h"

#include <QTest>

#include <random>

// Qt Test runs the private slots as tests in the order declared and pairs a slot with the one of
// the same name plus _data: that one fills a table, and the test runs once for each row. A test
// without such a partner runs once. A renamed test must take its _data slot along, or its QFETCH
// calls find no table.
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
    void maskedHits_data();
    void maskedHits();
    void randomMaskedBuffersAgreeWithPlainSearch();
    void adversarialMaskedBuffersAgreeWithPlainSearch_data();
    void adversarialMaskedBuffersAgreeWithPlainSearch();
    void runsCounted_data();
    void runsCounted();
    void randomRunsAgreeWithPlainSearch();
    void overlappingBlocksTakeEachOccurrenceOnce_data();
    void overlappingBlocksTakeEachOccurrenceOnce();
};

namespace {
/// pattern repeated to size bytes.
QByteArray repeated(const QByteArray &pattern, qsizetype size) {
    // Appends whole copies until size is reached, then cuts the last one, so the end may hold part
    // of a pattern: "aab" to 4 bytes grows to 6 and is cut to "aaba". The pattern must not be
    // empty, since the loop ends only as bytes grows.
    QByteArray bytes;
    bytes.reserve(size);
    while (bytes.size() < size)
        bytes += pattern;
    bytes.truncate(size);
    return bytes;
}

/// size bytes drawn from alphabet.
QByteArray randomFrom(const QByteArray &alphabet, qsizetype size, uint32_t seed) {
    // The standard fixes the output of mt19937 for a given seed, so the same arguments give the
    // same bytes on every run. A byte listed twice in alphabet is drawn twice as often. The
    // alphabet must not be empty because its size is the divisor below.
    std::mt19937 random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &c : bytes)
        c = alphabet[static_cast<qsizetype>(random() % alphabet.size())];
    return bytes;
}

/// bytes with text put at each offset.
QByteArray planted(QByteArray bytes, const QByteArray &text, std::initializer_list<qsizetype> at) {
    // Works on its own copy of bytes. As many bytes are replaced as are put in, so the buffer
    // keeps its size as long as offset + text.size() stays within it. Where two copies overlap,
    // the later offset in the list wins and damages the earlier copy.
    for (const qsizetype offset : at)
        bytes.replace(offset, text.size(), text);
    return bytes;
}

// The scans for tests that must pass in all of them. The two random agreement tests take one scan
// a round by number instead, so a scan added here has to be added to their modulus too.
constexpr ByteMatcher::Scan EveryScan[] = {ByteMatcher::Scan::Best, ByteMatcher::Scan::Sse2,
                                           ByteMatcher::Scan::Scalar, ByteMatcher::Scan::Linear};

/// Every hit of matcher in hay by find from the first start on.
std::vector<int64_t> forwardHits(const ByteMatcher &matcher, const QByteArray &hay) {
    // Going on from hit + 1, not from the hit's end, keeps overlapping hits: "aa" in "aaa" gives
    // 0, then 1 from start 1, then -1 from start 2, which ends the loop.
    std::vector<int64_t> hits;
    for (int64_t hit = matcher.find(hay.constData(), hay.size(), 0); hit >= 0;
         hit = matcher.find(hay.constData(), hay.size(), hit + 1))
        hits.push_back(hit);
    return hits;
}

/// The same by findLast from the end back, in file order.
std::vector<int64_t> backwardHits(const ByteMatcher &matcher, const QByteArray &hay) {
    // The limit given to findLast is exclusive and bounds where a hit starts, so passing the last
    // hit itself moves on to the one before. The first limit, the buffer's size, rules out no
    // start. Hits arrive in descending order and are reversed to compare with the forward list.
    std::vector<int64_t> hits;
    for (int64_t hit = matcher.findLast(hay.constData(), hay.size(), hay.size()); hit >= 0;
         hit = matcher.findLast(hay.constData(), hay.size(), hit))
        hits.push_back(hit);
    std::reverse(hits.begin(), hits.end());
    return hits;
}

/// A needle and its masks, the masks of kind FF, F0, 0F or 00 in turn as the
/// digits of kinds say ('x' exact, 'h' the high digit known, 'l' the low one,
/// '?' any byte); kinds repeats to the needle's length.
QByteArray masksOf(const QByteArray &kinds, qsizetype size) {
    QByteArray masks(size, Qt::Uninitialized);
    // The kind is chosen by i modulo the length of kinds, so which kind falls on the needle's last
    // byte depends on both lengths. With "x?xh" and 301 bytes, 300 % 4 is 0 and the last byte is
    // exact. The tests with one hit at the buffer's end rely on that. kinds must not be empty.
    for (qsizetype i = 0; i < size; ++i) {
        switch (kinds[i % kinds.size()]) {
        case 'x':
            masks[i] = '\xFF';
            break;
        case 'h':
            masks[i] = '\xF0';
            break;
        case 'l':
            masks[i] = '\x0F';
            break;
        default:
            masks[i] = '\0';
        }
    }
    return masks;
}

/// hits as the test's tables write them.
QList<qint64> listOf(const std::vector<int64_t> &hits) {
    // QCOMPARE needs both sides of a comparable type, and the table column holds a QList of
    // qint64.
    return QList<qint64>(hits.begin(), hits.end());
}
} // namespace

// from is the lowest start allowed, and hit is the offset from the start of the haystack, not from
// from.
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
    // The hit at 0 starts before from, so the next one, at 3, is expected.
    QTest::newRow("from past the hit")
        << QByteArray("abcabc") << QByteArray("abc") << false << qint64(1) << qint64(3);
    // 2 is the last start at which three bytes still fit into five. A bound one too small would
    // lose this hit.
    QTest::newRow("from at the last start")
        << QByteArray("xxabc") << QByteArray("abc") << false << qint64(2) << qint64(2);
    // "ab" at 3 matches as far as it goes, but the third byte would lie past the end.
    QTest::newRow("hit would run past the end")
        << QByteArray("xxxab") << QByteArray("abc") << false << qint64(0) << qint64(-1);
    QTest::newRow("overlapping run")
        << QByteArray("aaa") << QByteArray("aa") << false << qint64(1) << qint64(1);
    // The sizes are given because a QByteArray made from a plain string would stop at the first
    // NUL. The bytes are x 0 0 y 0: at 1 a second 0 follows instead of y, so the hit is at 2.
    QTest::newRow("NUL bytes") << QByteArray("x\0\0y\0", 5) << QByteArray("\0y", 2) << false
                               << qint64(0) << qint64(2);
    QTest::newRow("case exact misses")
        << QByteArray("ABC") << QByteArray("abc") << false << qint64(0) << qint64(-1);
    QTest::newRow("case ignored") << QByteArray("xAbC") << QByteArray("aBc") << true << qint64(0)
                                  << qint64(1);
    // [ to _ are 5B to 5F and { to 7F are 7B to 7F, each pair one bit, 0x20, apart just as A and a
    // are. Folding by that bit alone would report a hit at 0.
    QTest::newRow("brackets are no letters")
        << QByteArray("[\\]^_") << QByteArray("{|}~\x7F") << true << qint64(0) << qint64(-1);
    // C4 and E4 also differ only in bit 0x20 and are a letter's two cases in Latin-1, yet only
    // ASCII letters are to be folded.
    QTest::newRow("high letters are not folded")
        << QByteArray("\xC4") << QByteArray("\xE4") << true << qint64(0) << qint64(-1);
    // The copy at 1 agrees but for its ninth byte, C1 where the needle has E1. The hit is the next
    // copy, at 17, where letters differ in case only and all the high bytes are equal.
    QTest::newRow("high letters among letters are not folded")
        << QByteArray("xAb\xE1Gh\xE1Ij\xC1Kl\xE1MnOpAB\xE1GH\xE1IJ\xE1KL\xE1MNOP")
        << QByteArray("aB\xE1gH\xE1iJ\xE1kL\xE1mNoP") << true << qint64(0) << qint64(17);
    // @ is 40 and the backtick 60, the neighbours just below A and a. Eight bytes give a fold done
    // on several bytes at a time a chance to go wrong at that edge.
    QTest::newRow("eight at signs are no letters")
        << QByteArray("``@@@@@@") << QByteArray(8, '`') << true << qint64(0) << qint64(-1);
    // The same at the upper edge: [ follows Z and { follows z.
    QTest::newRow("eight brackets are no letters")
        << QByteArray("{{[[[[[[") << QByteArray(8, '{') << true << qint64(0) << qint64(-1);
    // Seven of the first eight bytes agree. A comparison that left out the last byte would answer
    // 0 instead of 8.
    QTest::newRow("eight bytes, the last differs")
        << QByteArray("abcdefgXabcdefgh") << QByteArray("abcdefgh") << false << qint64(0)
        << qint64(8);
    QTest::newRow("eight bytes ignoring case, the last differs")
        << QByteArray("ABCDEFGXabcdefgh") << QByteArray("abcdefgh") << true << qint64(0)
        << qint64(8);
}

void TestSearchMatcher::firstHitFrom() {
    // QFETCH finds a column by name and checks its type, so each type here must be the one given
    // to addColumn.
    QFETCH(QByteArray, haystack);
    QFETCH(QByteArray, needle);
    QFETCH(bool, ignoreCase);
    QFETCH(qint64, from);
    QFETCH(qint64, hit);

    const auto mode = ignoreCase ? ByteMatcher::CaseMode::IgnoreCase : ByteMatcher::CaseMode::Exact;
    // The matcher is built anew for each scan, and each must give the same offset.
    for (const auto scan : {ByteMatcher::Scan::Best, ByteMatcher::Scan::Sse2,
                            ByteMatcher::Scan::Scalar, ByteMatcher::Scan::Linear})
        QCOMPARE(ByteMatcher(needle, mode, scan).find(haystack.constData(), haystack.size(), from),
                 hit);
}

// before is an exclusive upper bound on where a hit starts. It does not bound where the hit ends.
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
    // Start 0 is below 1, so the hit counts although it runs on to byte 2.
    QTest::newRow("whole haystack")
        << QByteArray("abc") << QByteArray("abc") << false << qint64(1) << qint64(0);
    // No start lies below 0, so even a match at the very front is left out.
    QTest::newRow("before the first start")
        << QByteArray("abc") << QByteArray("abc") << false << qint64(0) << qint64(-1);
    // The hit at 3 starts at the bound and is excluded, so the one at 0 is expected. The next row
    // raises the bound by one and gets 3.
    QTest::newRow("before the hit's start")
        << QByteArray("abcabc") << QByteArray("abc") << false << qint64(3) << qint64(0);
    QTest::newRow("before one past the hit")
        << QByteArray("abcabc") << QByteArray("abc") << false << qint64(4) << qint64(3);
    // A bound past the end admits each start at which the needle fits, and no byte beyond the
    // buffer may be read for it.
    QTest::newRow("before beyond the end")
        << QByteArray("xxabc") << QByteArray("abc") << false << qint64(100) << qint64(2);
    // At 3 only "ab" is left, so the answer falls back to 0.
    QTest::newRow("hit would run past the end")
        << QByteArray("abcab") << QByteArray("abc") << false << qint64(5) << qint64(0);
    // The needle matches at 0, 1 and 2, and the bound of 2 leaves 1 as the last. Going back by the
    // needle's length after a hit would miss it.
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
    // 8 is the last start at which the needle fits, and the bound of 9 allows it. There all but
    // the first byte agree, so a backward scan has to check the first byte too before it goes on
    // to 0.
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
    // As in firstHitFrom, each scan has to give the same answer, here going backwards.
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
    // The cycles of 14 rounds for the alphabet, 4 for the scan and 5 for long needles are chosen
    // apart. Were the alphabet to change every round, scans 0 and 2 would see only the first one
    // and scans 1 and 3 only the second. As it is, within 140 rounds each scan meets both
    // alphabets with short and with long needles.
    for (int round = 0; round < 20000; ++round) {
        const QByteArray &alphabet = alphabets[round / 7 % 2];
        // 0 to 199 bytes, so an empty buffer and one shorter than the needle both occur.
        const int length = static_cast<int>(random() % 200);
        // Every fifth round has a needle of 1 to 70 bytes, the others one of 1 to 4, which chance
        // alone often places in the buffer.
        const int n = 1 + static_cast<int>(random() % (round % 5 == 0 ? 70 : 4));
        QByteArray haystack(length, Qt::Uninitialized);
        for (char &c : haystack)
            c = alphabet[static_cast<qsizetype>(random() % alphabet.size())];
        QByteArray needle(n, Qt::Uninitialized);
        for (char &c : needle)
            c = alphabet[static_cast<qsizetype>(random() % alphabet.size())];
        // length >= n comes first, so that length - n + 1 is at least 1 and can be a divisor. It
        // is also the number of places where the copy fits: 10 bytes and a needle of 4 give starts
        // 0 to 6.
        if (length >= n && random() % 2) // often a whole copy somewhere
            haystack.replace(static_cast<qsizetype>(random() % (length - n + 1)), n, needle);
        const bool ignoreCase = random() % 2;
        // An empty buffer needs the 0, as a modulus of 0 is undefined. Otherwise from lies inside
        // the buffer.
        const int64_t from = length ? static_cast<int64_t>(random() % length) : 0;

        // The first hit from `from` on, the last one before it, and how many.
        int64_t expected = -1;
        int64_t expectedBefore = -1;
        const std::vector<int64_t> hits = referenceHits(haystack, needle, ignoreCase);
        const auto expectedCount = static_cast<int64_t>(hits.size());
        // Relies on the hits being in ascending order: the last one below from stays in
        // expectedBefore and the first one at or above it ends the loop. For hits 2, 5 and 9 and
        // from 5 they are 2 and 5, so a hit at from itself belongs to find and not to findLast.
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
        // The cast takes the scans to be numbered 0 to 3. A change to the enumeration has to be
        // matched here and in the masked test.
        const auto scan = static_cast<ByteMatcher::Scan>(round % 4);
        const ByteMatcher matcher(needle, mode, scan);
        const int64_t found = matcher.find(haystack.constData(), haystack.size(), from);
        const int64_t foundBefore = matcher.findLast(haystack.constData(), haystack.size(), from);
        const int64_t counted = matcher.count(haystack.constData(), haystack.size());
        // One check for all three results, so that a failure shows the whole case. The buffers are
        // printed in hex because they hold NUL and high bytes. QFAIL leaves the test at the first
        // round that disagrees.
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
    // In a run of FF this needle agrees for 300 bytes at each start where it fits and fails at its
    // last byte, the costliest case for a search that compares byte by byte.
    const QByteArray ffs300 = QByteArray(300, '\xFF') + QByteArray(1, '\0');
    // The same trap with letters, so that it can be set while ignoring case.
    const QByteArray zs300 = QByteArray(300, 'z') + 'e';
    const QByteArray ab = repeated("ab", 300) + 'b';
    const QByteArray aab = repeated("aab", 300) + "aa";
    // One byte of each kind at the ends and a long run between them: data full of q and z tempts a
    // filter that looks at the ends only.
    const QByteArray rareEnds = 'q' + QByteArray(200, 'e') + 'z';
    const QByteArray mixed = repeated("aB\xE1", 120) + '\xC1';
    const QByteArray binary = randomFrom("ab", 300, 3);

    QTest::newRow("run of FF") << QByteArray(size, '\xFF') << ffs300 << false;
    // The one 00 is the last byte, so the one hit starts at 150001 - 301 = 149700.
    QTest::newRow("run of FF, the last byte 00")
        << QByteArray(size, '\xFF') + QByteArray(1, '\0') << ffs300 << false;
    QTest::newRow("run of z ignoring case") << QByteArray(size, 'z') << zs300 << true;
    // The needle ends in e and the buffer in E, so the one hit exists only when case is ignored.
    // The next row has the same ending, searched exactly, and expects none.
    QTest::newRow("z and Z, the last byte E, ignoring case")
        << randomFrom("zZ", size, 1) + 'E' << zs300 << true;
    QTest::newRow("z, exact") << QByteArray(size, 'z') + 'E' << zs300 << false;
    // One byte: every one of them a hit, more than a byte-wide tally holds.
    QTest::newRow("run of z, one byte") << QByteArray(size, 'z') << QByteArray("z") << false;
    QTest::newRow("one letter ignoring case among [ and {")
        << randomFrom("aA[{\x01", size, 5) << QByteArray("A") << true;
    // Hits overlap at each start where five bytes fit, 149996 of them, and count has to agree with
    // the list.
    QTest::newRow("run of a, a run of five")
        << QByteArray(size, 'a') << QByteArray(5, 'a') << false;
    // The needle ends in "bb", which the repeated "ab" lacks, so only the planted copies are hits.
    // They lie at both ends, on and near 65536, and at an odd offset that shifts the phase of the
    // repeat.
    QTest::newRow("ab repeated") << planted(repeated("ab", size), ab,
                                            {0, 65000, 65536, 100001, size - ab.size()})
                                 << ab << false;
    QTest::newRow("ab repeated, no b twice") << repeated("ab", size) << ab << false;
    // The needle ends in mid-period, so the plain repeats contain it as well. The planted offsets
    // are not multiples of 3, so each copy breaks the phase of the data around it.
    QTest::newRow("aab repeated") << planted(repeated("aab", size), aab,
                                             {1, 70000, 131000, size - aab.size()})
                                  << aab << false;
    // 150 bytes are 50 whole periods, so there is a hit at every third offset from 0 to 149850,
    // 49951 in all, each overlapping the next.
    QTest::newRow("aab repeated, the needle periodic")
        << repeated("aab", size) << repeated("aab", 150) << false;
    QTest::newRow("filter bytes at the needle's ends")
        << planted(repeated("qz", size), rareEnds, {9, 80001}) << rareEnds << false;
    // The repeated unit has 199 e between q and z, the needle 200. Each unit is thus a near miss
    // by one byte, and only planted copies are hits.
    QTest::newRow("filter bytes at the ends, among runs")
        << planted(repeated('q' + QByteArray(199, 'e') + 'z', size), rareEnds, {5000, 140000})
        << rareEnds << false;
    // The copies at 300 and 90000 differ from the needle only in the case of their letters and are
    // hits. The one at 50000 has C1 and E1 exchanged and must be refused, though those differ by
    // the same bit as letter cases.
    QTest::newRow("mixed case and high bytes ignoring case")
        << planted(
               planted(repeated("Ab\xE1", size), repeated("aB\xE1", 120) + '\xC1', {300, 90000}),
               repeated("Ab\xC1", 120) + '\xE1', {50000})
        << mixed << true;
    // If E9 and C9 were taken for one letter, the whole run would be full of hits. The one
    // expected is at 77777.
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
    // The copy at 4095 starts on the last byte of the one at 0 and overwrites it. Which copies are
    // still hits is for the reference search to say, not for this list of offsets.
    QTest::newRow("long text in random bytes")
        << planted(randomBytes, longText, {0, 4095, 77777, size - longText.size()}) << longText
        << false;
    QTest::newRow("long text in random bytes ignoring case")
        << planted(planted(randomBytes, longText.toUpper(), {1, 90000}), longText.toLower(),
                   {size - longText.size()})
        << longText << true;
    // The halves meet at 75000. The copy at 73000 runs to 77096 and so lies across the change from
    // letters, which the needle is full of, to random bytes, most of which it lacks.
    QTest::newRow("long text, letters then random bytes")
        << planted(randomFrom(letters, size / 2, 7) + randomBytes.left(size / 2), longText,
                   {1000, size / 2 - 2000, size / 2 + 3000, size - longText.size() - 1})
        << longText << false;
    // The border is at 50000 and the second copy starts at 47952, half of it on either side.
    // Behind it each byte equals the needle's last one, so a test of that byte alone rules nothing
    // out.
    QTest::newRow("long text, random bytes then runs of its last byte")
        << planted(randomBytes.left(size / 3) + QByteArray(size - size / 3, longText.back()),
                   longText, {5, size / 3 - longText.size() / 2})
        << longText << false;
    // 01 is nowhere else in the needle, whose other bytes are letters, but it does turn up in the
    // random bytes around the copies.
    QTest::newRow("long text whose last byte is nowhere else")
        << planted(randomBytes, longText.chopped(1) + '\x01', {123, 100000})
        << longText.chopped(1) + '\x01' << false;
}

void TestSearchMatcher::adversarialBuffersAgreeWithPlainSearch() {
    QFETCH(QByteArray, haystack);
    QFETCH(QByteArray, needle);
    QFETCH(bool, ignoreCase);

    // Computed once for the row, since the expected list must not depend on the scan.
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
        // count does its own pass over the buffer, so it is checked apart from the list. It too
        // has to include overlapping hits.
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
    QTest::addColumn<QByteArray>("kinds"); // masksOf's, from the needle's first byte; empty: exact

    QTest::newRow("FF then 00") << '\xFF' << '\0' << false << QByteArray();
    // The needle is a run of z and an E, the buffer a run of Z and an e, so no byte of a hit is
    // equal without folding.
    QTest::newRow("z then E, ignoring case") << 'z' << 'E' << true << QByteArray();
    // The filter's bytes chosen anew where it runs out: the hit falls there too.
    QTest::newRow("FF then 00, some bytes free") << '\xFF' << '\0' << false << QByteArray("x?xh");
}

namespace {
/// The matcher of needle in each scan but the linear one alone.
std::vector<ByteMatcher> filteringMatchers(const QByteArray &needle, bool ignoreCase,
                                           const QByteArray &kinds) {
    // The mode matters only for needles without kinds. The masked constructor takes no case mode,
    // so a row with kinds has to leave ignoreCase false.
    const auto mode = ignoreCase ? ByteMatcher::CaseMode::IgnoreCase : ByteMatcher::CaseMode::Exact;
    std::vector<ByteMatcher> matchers;
    for (const auto scan :
         {ByteMatcher::Scan::Best, ByteMatcher::Scan::Sse2, ByteMatcher::Scan::Scalar}) {
        if (kinds.isEmpty())
            matchers.emplace_back(needle, mode, scan);
        else
            matchers.emplace_back(needle, masksOf(kinds, needle.size()), scan);
    }
    return matchers;
}
} // namespace

void TestSearchMatcher::runEndingInTheLastByte() {
    // A run of one byte, then the needle's last byte: the one hit ends the
    // buffer. Every length up to 8 KiB and from 64 to 68 KiB, so that the hit
    // falls on each place where the filter hands over to the linear search
    // and where it takes over again.
    QFETCH(char, runByte);
    QFETCH(char, lastByte);
    QFETCH(bool, ignoreCase);
    QFETCH(QByteArray, kinds);

    // 301 bytes, hence a hit at run + 1 - 301 = run - 300 for each length of run.
    const QByteArray needle = QByteArray(300, runByte) + lastByte;
    const std::vector<ByteMatcher> matchers = filteringMatchers(needle, ignoreCase, kinds);
    // Ignoring case, the buffer has the other case of each letter.
    const char flip = ignoreCase ? 0x20 : 0;
    // Flipping bit 0x20 turns z into Z and E into e. That holds for letters only, so a row that
    // ignores case must use letters. With flip 0 the bytes stay as they are.
    const QByteArray buffer =
        QByteArray(69632, static_cast<char>(runByte ^ flip)) + static_cast<char>(lastByte ^ flip);
    // Goes from 300 to 8192 in steps of one, then jumps to 65536 and on to 69632. That is 11990
    // lengths, each tried with the three matchers.
    for (int64_t run = 300; run <= 69632; run = run == 8192 ? 65536 : run + 1) {
        // Each length is a tail of the one buffer, so that its final byte is always the needle's
        // last and nothing is copied. For a run of 300 the tail is just the needle and the hit is
        // at 0.
        const char *start = buffer.constData() + buffer.size() - (run + 1);
        for (const ByteMatcher &matcher : matchers) {
            const int64_t hit = matcher.find(start, run + 1, 0);
            if (hit != run - 300)
                QFAIL(qPrintable(QStringLiteral("run of %1: %2").arg(run).arg(hit)));
        }
    }
}

void TestSearchMatcher::runStartingInTheFirstByte_data() {
    // The same rows serve both directions. The masks there begin with 'x', so the byte that comes
    // first in the mirrored needle is exact as well.
    runEndingInTheLastByte_data();
}

void TestSearchMatcher::runStartingInTheFirstByte() {
    // The mirror image for the backward scan: the needle's first byte, then a
    // run; the one hit starts the buffer, wherever the scan hands over.
    QFETCH(char, runByte);
    QFETCH(char, lastByte);
    QFETCH(bool, ignoreCase);
    QFETCH(QByteArray, kinds);

    // lastByte goes first here. It occurs once in the buffer, at 0, and the needle's first byte is
    // exact, so no other start can match.
    const QByteArray needle = lastByte + QByteArray(300, runByte);
    const std::vector<ByteMatcher> matchers = filteringMatchers(needle, ignoreCase, kinds);
    const char flip = ignoreCase ? 0x20 : 0;
    const QByteArray buffer =
        static_cast<char>(lastByte ^ flip) + QByteArray(69632, static_cast<char>(runByte ^ flip));
    for (int64_t run = 300; run <= 69632; run = run == 8192 ? 65536 : run + 1) {
        for (const ByteMatcher &matcher : matchers) {
            // The buffer's start stays put and its end moves out with run. What varies is how far
            // the backward scan has to go before it reaches the hit.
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
    // 16777217 bytes with the needle's 301 at the end put the hit at 16776916.
    const QByteArray buffer = QByteArray(16 << 20, '\xFF') + QByteArray(1, '\0');
    const int64_t hit = buffer.size() - needle.size();
    for (const auto scan : EveryScan) {
        QCOMPARE(ByteMatcher(needle, ByteMatcher::CaseMode::Exact, scan)
                     .find(buffer.constData(), buffer.size(), 0),
                 hit);
        // With 301 bytes the mask of the last one is FF, as 300 % 4 is 0. The 00 therefore still
        // has to match, and the hit is the same as for the exact needle.
        QCOMPARE(ByteMatcher(needle, masksOf("x?xh", needle.size()), scan)
                     .find(buffer.constData(), buffer.size(), 0),
                 hit);
    }
}

// needle and masks have the same length. A byte matches when it agrees with the needle's in the
// bits set in its mask; the other bits of the needle have no effect.
void TestSearchMatcher::maskedHits_data() {
    QTest::addColumn<QByteArray>("haystack");
    QTest::addColumn<QByteArray>("needle"); // in hex
    QTest::addColumn<QByteArray>("masks");  // in hex
    QTest::addColumn<QList<qint64>>("hits");

    const auto row = [](const char *name, const QByteArray &haystack, const char *needle,
                        const char *masks, const QList<qint64> &hits) {
        QTest::newRow(name) << haystack << QByteArray(needle) << QByteArray(masks) << hits;
    };
    // 4E, any byte, then 6 as the high digit. At 0 and 3 the third byte is 69 and 6F; at 6 it is
    // 70 and fails. The two N at the end lack room for a hit.
    row("any byte between", QByteArray("N\x01iN\x02oN\x03pNN"), "4e0060", "ff00f0", {0, 3});
    row("free high digit", QByteArray("\x0A\x1A\x2B\xFA"), "0a", "0f", {0, 1, 3});
    row("free low digit", QByteArray("\xA0\xAF\xBA\xA5"), "a0", "f0", {0, 1, 3});
    row("free bytes at the start", "AAxA", "0041", "00ff", {0, 2});
    // The free byte must still exist: the A at 3 matches the first byte but has nothing after it.
    row("free bytes at the end", "AAxA", "4100", "ff00", {0, 1});
    row("overlapping", QByteArray(7, '\0'), "000000", "00ff00", {0, 1, 2, 3, 4});
    // The needle reads 4? ?5. 41 15 and 4F 05 match; the 45 at the end would match either half but
    // stands alone.
    row("no exact byte", QByteArray("\x41\x15\x4F\x05\x45"), "4005", "f00f", {0, 2});
    // The E8 at 5 has one byte after it where four are needed, free or not.
    row("one exact byte", QByteArray("\xE8\x01\x02\x03\x04\xE8\x00"), "e800000000", "ff00000000",
        {0});
    row("every byte free", "abc", "0000", "0000", {0, 1});
    // The low digits of the needle are F but masked out, so it reads 4? F? and matches 4E F1.
    row("free bits of the needle ignored", QByteArray("\x4E\xF1\x4E"), "4fff", "f0f0", {0});
    // Only the top bit is compared, so 80 and FF match while 7F and 01 do not.
    row("any mask, not only digits", QByteArray("\x80\x7F\xFF\x01"), "80", "80", {0, 2});
    row("every byte exact", "abcabc", "616263", "ffffff", {0, 3});
    // Masked needles do not fold case: 41 matches A at 1 and not a at 0.
    row("letters keep their case", "aA", "41", "ff", {1});
}

void TestSearchMatcher::maskedHits() {
    QFETCH(QByteArray, haystack);
    QFETCH(QByteArray, needle);
    QFETCH(QByteArray, masks);
    QFETCH(QList<qint64>, hits);

    for (const auto scan : EveryScan) {
        const ByteMatcher matcher(QByteArray::fromHex(needle), QByteArray::fromHex(masks), scan);
        QCOMPARE(listOf(forwardHits(matcher, haystack)), hits);
        QCOMPARE(listOf(backwardHits(matcher, haystack)), hits);
        QCOMPARE(matcher.count(haystack.constData(), haystack.size()), hits.size());
    }
}

void TestSearchMatcher::randomMaskedBuffersAgreeWithPlainSearch() {
    // As randomBuffersAgreeWithPlainSearch, for masked needles: their bytes
    // exact, free or with one digit free, some of them of one byte only (a
    // run), from a few bytes whose digits are shared so that free digits
    // match more than one of them.
    std::mt19937 random(54321);
    // 41, 4F and 44 share their high digit, and 14, F4 and 44 their low one. In the second
    // alphabet a free low digit makes both bytes equal.
    const QByteArray alphabets[] = {QByteArray("\x41\x4F\x14\xF4\x00\xFF\x44", 7),
                                    QByteArray("\x41\x42", 2)};
    // Each digit is equally likely to be drawn, so about half the needle's bytes are exact.
    const QByteArray kinds = "xxxhl?";
    for (int round = 0; round < 20000; ++round) {
        const QByteArray &alphabet = alphabets[round / 7 % 2];
        const int length = static_cast<int>(random() % 200);
        const int n = 1 + static_cast<int>(random() % (round % 5 == 0 ? 140 : 5));
        const QByteArray haystack = randomFrom(alphabet, length, static_cast<uint32_t>(random()));
        QByteArray needle = randomFrom(alphabet, n, static_cast<uint32_t>(random()));
        // The random kinds are as long as the needle, so each byte gets a mask of its own and no
        // pattern repeats. n is at least 1, which keeps kinds from being empty as masksOf needs.
        QByteArray masks = masksOf(randomFrom(kinds, n, static_cast<uint32_t>(random())), n);
        // Both the bytes and the masks have to be uniform to make a run of one masked byte.
        if (round % 11 == 0) { // one masked byte repeated
            needle.fill(needle[0]);
            masks.fill(masks[0]);
        }
        QByteArray hay = haystack;
        // An unmasked copy of the needle agrees with it in every bit, so it is a hit whatever the
        // masks are.
        if (length >= n && random() % 2) // often a copy somewhere
            hay.replace(static_cast<qsizetype>(random() % (length - n + 1)), n, needle);
        const int64_t from = length ? static_cast<int64_t>(random() % length) : 0;

        const std::vector<int64_t> hits = referenceMaskedHits(hay, needle, masks);
        int64_t expected = -1;
        int64_t expectedBefore = -1;
        // The same split as in the unmasked test: the last hit below from and the first one at or
        // above it, from an ascending list.
        for (const int64_t hit : hits) {
            if (hit < from)
                expectedBefore = hit;
            if (hit >= from) {
                expected = hit;
                break;
            }
        }
        const auto expectedCount = static_cast<int64_t>(hits.size());
        const ByteMatcher matcher(needle, masks, static_cast<ByteMatcher::Scan>(round % 4));
        const int64_t found = matcher.find(hay.constData(), hay.size(), from);
        const int64_t foundBefore = matcher.findLast(hay.constData(), hay.size(), from);
        const int64_t counted = matcher.count(hay.constData(), hay.size());
        if (found != expected || foundBefore != expectedBefore || counted != expectedCount)
            QFAIL(qPrintable(
                QStringLiteral("round %1: haystack %2 needle %3 masks %4 from %5: %6, %7 and "
                               "%8 hits, not %9, %10 and %11")
                    .arg(round)
                    .arg(QString::fromLatin1(hay.toHex()), QString::fromLatin1(needle.toHex()),
                         QString::fromLatin1(masks.toHex()))
                    .arg(from)
                    .arg(found)
                    .arg(foundBefore)
                    .arg(counted)
                    .arg(expected)
                    .arg(expectedBefore)
                    .arg(expectedCount)));
    }
}

void TestSearchMatcher::adversarialMaskedBuffersAgreeWithPlainSearch_data() {
    QTest::addColumn<QByteArray>("haystack");
    QTest::addColumn<QByteArray>("needle");
    QTest::addColumn<QByteArray>("masks");

    // As adversarialBuffersAgreeWithPlainSearch: buffers longer than a stretch
    // of the linear search, in which the filter bytes are everywhere, so that
    // the bit-parallel search takes stretches over, forwards and backwards;
    // needles of one word of it and of several, cut at the words' edges.
    constexpr qsizetype size = 150000;
    // n bytes in all, the 00 included, so that n is also the length the masks need.
    const auto ffs = [](qsizetype n) { return QByteArray(n - 1, '\xFF') + QByteArray(1, '\0'); };
    const QByteArray ffs301 = ffs(301);
    const QByteArray ab = repeated("ab", 300) + 'b';
    QByteArray anyByte(256, Qt::Uninitialized);
    for (int c = 0; c < 256; ++c)
        anyByte[c] = static_cast<char>(c);
    const QByteArray randomBytes = randomFrom(anyByte, size, 8);
    const QByteArray longText = randomFrom(anyByte, 4096, 9);

    // The last byte stays exact, as 300 % 16 is 12, an 'x'. A buffer of FF alone therefore has no
    // hit, though each start agrees up to that byte.
    QTest::newRow("run of FF, 301 bytes with free ones")
        << QByteArray(size, '\xFF') << ffs301 << masksOf("xxxxxxx?xxxhxxlx", 301);
    QTest::newRow("run of FF, the last byte 00")
        << QByteArray(size, '\xFF') + QByteArray(1, '\0') << ffs301 << masksOf("xx?x", 301);
    // Lengths just below, at and above 64 and 128. The masks repeat every six bytes: for 128 bytes
    // the last one has 127 % 6 = 1, the '?', so the run of FF is itself full of hits. For the
    // other lengths the last byte is exact and a hit needs a 00.
    for (const qsizetype n : {63, 64, 65, 128, 129})
        QTest::addRow("run of FF, %lld bytes", static_cast<long long>(n))
            << planted(QByteArray(size, '\xFF'), ffs(n), {1000, 70000, size - n}) << ffs(n)
            << masksOf("x?xxxh", n);
    QTest::newRow("run of FF, the last byte free")
        << planted(QByteArray(size, '\xFF'), QByteArray(1, '\0'), {77777})
        << QByteArray(1, '\0') + QByteArray(300, '\xFF') << masksOf("x?", 301);
    // a and b are 61 and 62. A free low digit lets either match, while a free high digit still
    // tells them apart.
    QTest::newRow("ab repeated, some bytes free")
        << planted(repeated("ab", size), ab, {0, 65000, 65536, 100001, size - ab.size()}) << ab
        << masksOf("xxx?xxxxhl", ab.size());
    // The bytes at 298 and 300 are both exact, an a and a b. In the repeated "ab" bytes two apart
    // are equal, so there is no hit.
    QTest::newRow("ab repeated, digits free, no b twice")
        << repeated("ab", size) << ab << masksOf("xlxh", ab.size());
    // Each period has its first a and its b exact. Only starts in phase with the data fit, which
    // gives 149550 / 3 + 1 = 49851 overlapping hits.
    QTest::newRow("aab repeated, periodic with free bytes")
        << repeated("aab", size) << repeated("aab", 450) << masksOf("x?x", 450);
    // The needle reads 80 times 4? and then 6?. The random part has 4 or 5 as the high digit, so a
    // 6 occurs only in the planted copies and hits are at 5000 and 140000.
    QTest::newRow("digits of 4x and 5x, none exact")
        << planted(randomFrom("\x41\x52\x4F\x5A", size, 10), QByteArray(80, '\x40') + '\x60',
                   {5000, 140000})
        << QByteArray(80, '\x40') + '\x60' << masksOf("h", 81);
    QTest::newRow("long text in random bytes, some bytes free")
        << planted(randomBytes, longText, {0, 4095, 77777, size - longText.size()}) << longText
        << masksOf("xxxxxxxx?xxxxxxxhxxxxxxxl", longText.size());
    // The exact bytes stop one short of the end, so a scan cannot count on the last byte to tell a
    // hit.
    QTest::newRow("long text whose last byte is free")
        << planted(randomBytes, longText, {123, 100000}) << longText
        << masksOf("xxxxxxxxxxxxxxxx", longText.size() - 1) + QByteArray(1, '\0');
    // 4095 % 8 is 7, so the last byte is free here, and the buffer's second part is a run of that
    // same byte.
    QTest::newRow("long text, random bytes then runs of its last byte")
        << planted(randomBytes.left(size / 3) + QByteArray(size - size / 3, longText.back()),
                   longText, {5, size / 3 - longText.size() / 2})
        << longText << masksOf("xxxxxxx?", longText.size());
}

void TestSearchMatcher::adversarialMaskedBuffersAgreeWithPlainSearch() {
    QFETCH(QByteArray, haystack);
    QFETCH(QByteArray, needle);
    QFETCH(QByteArray, masks);

    // One reference list for the row; each scan has to match it forwards, backwards and by count.
    const std::vector<int64_t> expected = referenceMaskedHits(haystack, needle, masks);
    for (const auto scan : EveryScan) {
        const ByteMatcher matcher(needle, masks, scan);
        QCOMPARE(forwardHits(matcher, haystack), expected);
        QCOMPARE(backwardHits(matcher, haystack), expected);
        QCOMPARE(matcher.count(haystack.constData(), haystack.size()),
                 static_cast<int64_t>(expected.size()));
    }
}

// A run of r equal bytes holds r - n + 1 overlapping needles of n bytes, and none if r is less
// than n. The expected counts are the sums of these over the runs.
void TestSearchMatcher::runsCounted_data() {
    QTest::addColumn<QByteArray>("haystack");
    QTest::addColumn<QByteArray>("needle");
    QTest::addColumn<bool>("ignoreCase");
    QTest::addColumn<qint64>("count");

    const QByteArray zeros = QByteArray(130, '\0');
    QTest::newRow("run of 10, two")
        << QByteArray(10, '\0') << QByteArray(2, '\0') << false << qint64(9);
    // The run of 3 holds one and the run of 5 holds three, 4 in all. The x between them must not
    // be bridged.
    QTest::newRow("runs of 3 and 5, three")
        << QByteArray("\0\0\0x\0\0\0\0\0", 9) << QByteArray(3, '\0') << false << qint64(4);
    QTest::newRow("runs shorter than the needle")
        << QByteArray("\0\0x\0\0x\0", 7) << QByteArray(3, '\0') << false << qint64(0);
    QTest::newRow("runs at both ends")
        << QByteArray("\0\0x\0\0", 5) << QByteArray(2, '\0') << false << qint64(2);
    QTest::newRow("run of 130, two") << zeros << QByteArray(2, '\0') << false << qint64(129);
    // 130 - 64 + 1 = 67. Needles of 64 and 65 bytes stand on either side of the 64 bytes counted
    // at a time.
    QTest::newRow("run of 130, 64") << zeros << QByteArray(64, '\0') << false << qint64(67);
    QTest::newRow("run of 130, 65") << zeros << QByteArray(65, '\0') << false << qint64(66);
    QTest::newRow("run of 130, 130") << zeros << QByteArray(130, '\0') << false << qint64(1);
    QTest::newRow("run of 130, 131") << zeros << QByteArray(131, '\0') << false << qint64(0);
    // 100 - 65 + 1 = 36 and 70 - 65 + 1 = 6 make 42.
    QTest::newRow("runs of 100 and 70 apart, 65")
        << QByteArray(100, '\0') + 'x' + QByteArray(70, '\0') << QByteArray(65, '\0') << false
        << qint64(42);
    // Ignoring case, the first four bytes are one run and hold three; the last two add one.
    QTest::newRow("a letter in either case")
        << QByteArray("aAaAxaa") << QByteArray("Aa") << true << qint64(4);
    QTest::newRow("a letter, exact")
        << QByteArray("aAaa") << QByteArray("aa") << false << qint64(1);
    // If the backtick were taken for the other case of @, all four bytes would be one run and the
    // count 3.
    QTest::newRow("no letter: no case")
        << QByteArray("@`@@") << QByteArray("@@") << true << qint64(1);
}

void TestSearchMatcher::runsCounted() {
    QFETCH(QByteArray, haystack);
    QFETCH(QByteArray, needle);
    QFETCH(bool, ignoreCase);
    QFETCH(qint64, count);

    const auto mode = ignoreCase ? ByteMatcher::CaseMode::IgnoreCase : ByteMatcher::CaseMode::Exact;
    for (const auto scan : EveryScan)
        QCOMPARE(ByteMatcher(needle, mode, scan).count(haystack.constData(), haystack.size()),
                 count);
    // The same runs of zeros as runs of one masked byte: 4? for 0, 5A for the rest.
    if (needle.count('\0') != needle.size())
        return;
    // Each 0 becomes 4A and each other byte 5A, so the runs keep their places and lengths. The
    // needle's high digit 4 matches the first and not the second, and the expected count is the
    // same. Rows whose needle has other bytes than 0 have returned before this.
    QByteArray shifted = haystack;
    for (char &c : shifted)
        c = static_cast<char>(c == 0 ? 0x4A : 0x5A);
    for (const auto scan : EveryScan)
        QCOMPARE(ByteMatcher(QByteArray(needle.size(), '\x40'), masksOf("h", needle.size()), scan)
                     .count(shifted.constData(), shifted.size()),
                 count);
}

void TestSearchMatcher::randomRunsAgreeWithPlainSearch() {
    // Runs of random lengths, around the 64 bytes the count takes at a time,
    // at any place of the buffer, for needles of one byte repeated.
    std::mt19937 random(777);
    for (int round = 0; round < 4000; ++round) {
        // Up to 699 bytes, and possibly none, in which case the loop below does nothing.
        const auto length = static_cast<qsizetype>(random() % 700);
        QByteArray hay(length, 'z');
        for (qsizetype at = static_cast<qsizetype>(random() % 5); at < length;) {
            // Two runs in three are of 1 to 20 bytes, the others of up to 200, so many end within
            // a block of 64 and some span several.
            const auto run = static_cast<qsizetype>(1 + random() % (random() % 3 ? 20 : 200));
            // The bound cuts off the last run at the buffer's end, so a run can also touch the
            // last byte.
            for (qsizetype i = at; i < std::min(length, at + run); ++i)
                hay[i] = random() % 8 ? 'e' : 'E';
            // A gap of 1 to 3 bytes of z always follows, so neighbouring runs never merge.
            at += run + static_cast<qsizetype>(1 + random() % 3);
        }
        const bool ignoreCase = round % 2;
        // 2 to 11 bytes, or 2 to 141 in every third round. The longer ones can exceed 64 bytes,
        // the run or the whole buffer, where the count has to be 0.
        const int64_t k = 2 + static_cast<int64_t>(random() % (round % 3 ? 10 : 140));
        const QByteArray needle(k, 'e');
        const auto expected = static_cast<int64_t>(referenceHits(hay, needle, ignoreCase).size());
        const auto mode =
            ignoreCase ? ByteMatcher::CaseMode::IgnoreCase : ByteMatcher::CaseMode::Exact;
        for (const auto scan : EveryScan) {
            const int64_t counted = ByteMatcher(needle, mode, scan).count(hay.constData(), length);
            if (counted != expected)
                QFAIL(qPrintable(QStringLiteral("round %1, %2 bytes, %3 e, scan %4: %5, not %6")
                                     .arg(round)
                                     .arg(length)
                                     .arg(k)
                                     .arg(static_cast<int>(scan))
                                     .arg(counted)
                                     .arg(expected)));
        }
    }
}

void TestSearchMatcher::overlappingBlocksTakeEachOccurrenceOnce_data() {
    QTest::addColumn<QByteArray>("haystack");
    QTest::addColumn<QByteArray>("needle");
    QTest::addColumn<QByteArray>("masks"); // empty: the needle is exact
    QTest::addColumn<qint64>("block");

    // Occurrences and runs across every edge of blocks that overlap by the
    // needle's length less one, as the file search reads them.
    const QByteArray zeros8(8, '\0');
    // One unit is 37 zeros, x, 90 zeros and yy, 130 bytes. It is no multiple of the distances
    // between blocks, so the edges fall at changing places in the runs.
    const QByteArray runs =
        repeated(QByteArray(37, '\0') + "x" + QByteArray(90, '\0') + "yy", 5000);
    const QByteArray masked = QByteArray::fromHex("4e006069");
    const QByteArray maskedMasks = QByteArray::fromHex("ff00f0ff");
    // 69 is in the alphabet twice, once as i, and four of the six bytes have the high digit 6.
    // About one start in 27 is then a hit, enough for many to lie across block edges.
    const QByteArray noise = randomFrom(QByteArray("N\x00\x61\x69\x6Fi", 6), 20000, 11);
    QTest::newRow("eight zeros, blocks of 64") << runs << zeros8 << QByteArray() << qint64(64);
    QTest::newRow("eight zeros, blocks of 100") << runs << zeros8 << QByteArray() << qint64(100);
    QTest::newRow("two zeros, blocks of 33")
        << runs << QByteArray(2, '\0') << QByteArray() << qint64(33);
    QTest::newRow("70 zeros, blocks of 200")
        << runs << QByteArray(70, '\0') << QByteArray() << qint64(200);
    QTest::newRow("masked, blocks of 16") << noise << masked << maskedMasks << qint64(16);
    QTest::newRow("masked, blocks of 61") << noise << masked << maskedMasks << qint64(61);
    // The needle reads five times 0?, which the zeros match and x and y do not, so it is a masked
    // run as well.
    QTest::newRow("masked run, blocks of 40")
        << runs << QByteArray(5, '\0') << masksOf("h", 5) << qint64(40);
}

void TestSearchMatcher::overlappingBlocksTakeEachOccurrenceOnce() {
    QFETCH(QByteArray, haystack);
    QFETCH(QByteArray, needle);
    QFETCH(QByteArray, masks);
    QFETCH(qint64, block);

    const std::vector<int64_t> expected = masks.isEmpty()
                                              ? referenceHits(haystack, needle, false)
                                              : referenceMaskedHits(haystack, needle, masks);
    // Makes sure that the row has plenty of occurrences, as an empty list would agree with a
    // matcher that finds nothing.
    QVERIFY(expected.size() > 100);
    const int64_t n = needle.size();
    for (const auto scan : EveryScan) {
        const ByteMatcher matcher = masks.isEmpty()
                                        ? ByteMatcher(needle, ByteMatcher::CaseMode::Exact, scan)
                                        : ByteMatcher(needle, masks, scan);
        std::vector<int64_t> found;
        int64_t counted = 0;
        // With blocks of 64 and 8 bytes the step is 57. The first block holds hits starting at 0
        // to 56, the next those from 57 on, so none is lost or taken twice. A step of 56 would
        // take the one at 56 twice, one of 58 would lose the one at 57. block must be greater than
        // n - 1, or start would not advance.
        for (int64_t start = 0;; start += block - (n - 1)) {
            // The last block is cut to what is left. That is at least n bytes after a full step,
            // since the loop goes on only while the block before ended short of the haystack's
            // end.
            const int64_t length = std::min<int64_t>(block, haystack.size() - start);
            const char *bytes = haystack.constData() + start;
            // Counts of single blocks may simply be added up, because each hit lies whole in
            // exactly one of them.
            counted += matcher.count(bytes, length);
            // Offsets within a block count from its first byte, so start is added to get the place
            // in the haystack.
            for (int64_t at = matcher.find(bytes, length, 0); at >= 0;
                 at = matcher.find(bytes, length, at + 1))
                found.push_back(start + at);
            if (start + length == haystack.size())
                break;
        }
        QCOMPARE(found, expected);
        QCOMPARE(counted, static_cast<int64_t>(expected.size()));
    }
}

// Supplies main with a QCoreApplication and no GUI, so no display is needed. The include after it
// brings in the meta-object code, which has to be compiled here as the Q_OBJECT class is declared
// in a source file and not in a header.
QTEST_GUILESS_MAIN(TestSearchMatcher)
#include "tst_search_matcher.moc"

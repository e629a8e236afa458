#include "search/byte_matcher.h"
#include "support/search_fixture.h"

#include <QTest>

#include <random>

class TestSearchMatcher : public QObject {
    Q_OBJECT

private slots:
    void firstHitFrom_data();
    void firstHitFrom();
    void randomBuffersAgreeWithPlainSearch();
};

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
}

void TestSearchMatcher::firstHitFrom() {
    QFETCH(QByteArray, haystack);
    QFETCH(QByteArray, needle);
    QFETCH(bool, ignoreCase);
    QFETCH(qint64, from);
    QFETCH(qint64, hit);

    const ByteMatcher matcher(needle, ignoreCase ? ByteMatcher::CaseMode::IgnoreCase
                                                 : ByteMatcher::CaseMode::Exact);
    QCOMPARE(matcher.find(haystack.constData(), haystack.size(), from), hit);
}

void TestSearchMatcher::randomBuffersAgreeWithPlainSearch() {
    // Lengths around the vector widths, so that every tail path is taken, with
    // each of the scans in turn.
    std::mt19937 random(12345);
    const QByteArray alphabet("aAbB[{\x00\xFF", 8);
    for (int round = 0; round < 20000; ++round) {
        const int length = static_cast<int>(random() % 200);
        const int n = 1 + static_cast<int>(random() % (round % 4 == 0 ? 70 : 4));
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

        int64_t expected = -1;
        for (const int64_t hit : referenceHits(haystack, needle, ignoreCase)) {
            if (hit >= from) {
                expected = hit;
                break;
            }
        }
        const auto mode =
            ignoreCase ? ByteMatcher::CaseMode::IgnoreCase : ByteMatcher::CaseMode::Exact;
        const auto scan = static_cast<ByteMatcher::Scan>(round % 3);
        const int64_t found =
            ByteMatcher(needle, mode, scan).find(haystack.constData(), haystack.size(), from);
        if (found != expected)
            QFAIL(qPrintable(
                QStringLiteral("round %1: haystack %2 needle %3 from %4: %5, not %6")
                    .arg(round)
                    .arg(QString::fromLatin1(haystack.toHex()), QString::fromLatin1(needle.toHex()))
                    .arg(from)
                    .arg(found)
                    .arg(expected)));
    }
}

QTEST_GUILESS_MAIN(TestSearchMatcher)
#include "tst_search_matcher.moc"

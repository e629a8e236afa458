// A new search followed by Find next until "Search Unsuccessful" must report
// exactly the occurrences a plain search finds, in file order.
#include "support/search_fixture.h"

#include "search/search_engine.h"

#include <QTest>

#include <random>

Q_DECLARE_METATYPE(std::vector<int64_t>)

namespace {
char flipCase(char c, std::mt19937 &random) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    return letter && random() % 2 ? static_cast<char>(c ^ 0x20) : c;
}

/// Random bytes from noise, with the needle put across every block boundary:
/// those of blocks of the given size that would not overlap and those of the
/// overlapping blocks the engine reads for this needle, at varying shifts, and
/// at the file's first and last bytes.
QByteArray makeData(int64_t size, int64_t block, const QByteArray &needle, const QByteArray &noise,
                    bool ignoreCase, uint32_t seed) {
    std::mt19937 random(seed);
    QByteArray data(size, Qt::Uninitialized);
    for (char &c : data) {
        c = noise[static_cast<qsizetype>(random() % noise.size())];
        if (ignoreCase)
            c = flipCase(c, random);
    }
    const int64_t n = needle.size();
    const auto plant = [&](qsizetype start) {
        if (start < 0 || start + n > size)
            return;
        for (qsizetype i = 0; i < n; ++i)
            data[start + i] = ignoreCase ? flipCase(needle[i], random) : needle[i];
    };
    plant(0);
    plant(size - n);
    if (n < 2)
        return data;
    const int64_t step = block - (n - 1);
    for (int64_t k = 0; k * step < size; ++k) {
        plant((k + 1) * block - (1 + k % (n - 1)));
        plant(k * step + block - (1 + (k + 3) % (n - 1)));
    }
    return data;
}
} // namespace

class TestSearchDifferential : public QObject {
    Q_OBJECT

private slots:
    void sameHitsAsPlainSearch_data();
    void sameHitsAsPlainSearch();
};

void TestSearchDifferential::sameHitsAsPlainSearch_data() {
    QTest::addColumn<qint64>("size");
    QTest::addColumn<qint64>("block");
    QTest::addColumn<QByteArray>("needle");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QByteArray>("noise");

    QByteArray allBytes(256, Qt::Uninitialized);
    for (int i = 0; i < 256; ++i)
        allBytes[i] = static_cast<char>(i);
    const QByteArray long64 = "The quick brown fox jumps over the lazy dog; PACK MY BOX WITH 5 ";
    const QByteArray binary("\x00\xFF\x00\x7F", 4);
    // Longer than 2 KiB: blocks of 16 times the text.
    QByteArray long3000 = long64.repeated(47).left(2999) + '!';

    struct Needle {
        const char *name;
        QByteArray text;
        int mode;
        int64_t block;         ///< the block the engine reads for this text
        QByteArray smallNoise; ///< for files up to 64 KiB: many partial and whole hits
        QByteArray largeNoise; ///< for the large file: fewer natural hits
    };
    const std::vector<Needle> needles = {
        {"one byte", "a", 0, 32768, "abcd", allBytes},
        {"two equal bytes", "aa", 0, 32768, "ab", "abcdefghijklmnopqrstuvwxyz0123456789"},
        {"binary with zeros", binary, 0, 32768, QByteArray("\x00\xFF\x7F\x01", 4), allBytes},
        {"mixed case exact", "HeLLo", 0, 32768, "HeLlOo", "HeLlOoabcdfgijkmnpqrstuvwxyz"},
        {"mixed case ignoring case", "HeLLo", 1, 32768, "HeLlOo", "HeLlOoabcdfgijkmnpqrstuvwxyz"},
        {"17 bytes ignoring case", "abcabcabcabcabcaX", 1, 32768, "abcX", "abcXdefgh"},
        {"64 bytes exact", long64, 0, 32768, "The quick", allBytes},
        {"64 bytes ignoring case", long64, 1, 32768, "The quick", "The quick"},
        {"3000 bytes exact", long3000, 0, 48000, "The quick!", allBytes},
        {"3000 bytes ignoring case", long3000, 1, 48000, "The quick!", "The quick!"},
    };
    for (const Needle &needle : needles) {
        const int64_t b = needle.block;
        for (const int64_t size : {int64_t(0), int64_t(1), int64_t(2), int64_t(3), b - 1, b, b + 1,
                                   2 * b - 1, 2 * b, 2 * b + 1, int64_t(3 * 1048576 + 5)}) {
            const QByteArray &noise = size > 2 * b + 1 ? needle.largeNoise : needle.smallNoise;
            QTest::addRow("%s, %lld bytes", needle.name, static_cast<long long>(size))
                << qint64(size) << qint64(b) << needle.text << needle.mode << noise;
        }
    }
}

void TestSearchDifferential::sameHitsAsPlainSearch() {
    QFETCH(qint64, size);
    QFETCH(qint64, block);
    QFETCH(QByteArray, needle);
    QFETCH(int, mode);
    QFETCH(QByteArray, noise);

    const QByteArray data = makeData(size, block, needle, noise, mode == 1,
                                     static_cast<uint32_t>(size * 31 + needle.size()));
    const std::vector<int64_t> expected = referenceHits(data, needle, mode == 1);
    if (size >= needle.size())
        QVERIFY(!expected.empty());

    SearchFixture f;
    f.open(data);
    const std::vector<int64_t> found = f.allHits(needle, mode);
    QCOMPARE(found.size(), expected.size());
    QCOMPARE(found, expected);
    QCOMPARE(f.messages.boxes.size(), size_t(expected.empty() ? 0 : 1));
    if (!expected.empty()) {
        QCOMPARE(f.messages.boxes.back().text, QStringLiteral("Search Unsuccessful"));
        QCOMPARE(f.messages.boxes.back().beepsBefore, 1);
    }
    QVERIFY(f.engine.keptBlockSize() <= block);
}

QTEST_GUILESS_MAIN(TestSearchDifferential)
#include "tst_search_differential.moc"

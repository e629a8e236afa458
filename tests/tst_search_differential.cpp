// A new search followed by Find next until "Search Unsuccessful" must report
// exactly the occurrences a plain search finds, in file order.
#include "support/search_fixture.h"

#include "search/search_engine.h"

#include <QTest>

#include <random>

Q_DECLARE_METATYPE(std::vector<int64_t>)

namespace {
constexpr int64_t Block = SearchEngine::SearchBlockBytes;

char flipCase(char c, std::mt19937 &random) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    return letter && random() % 2 ? static_cast<char>(c ^ 0x20) : c;
}

/// Random bytes from noise, with the needle put across every block boundary:
/// those of blocks that would not overlap (multiples of 32768) and those of the
/// overlapping blocks the engine reads for this needle, at varying shifts, and
/// at the file's first and last bytes.
QByteArray makeData(int64_t size, const QByteArray &needle, const QByteArray &noise,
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
    const int64_t step = Block - (n - 1);
    for (int64_t k = 0; k * step < size; ++k) {
        plant((k + 1) * Block - (1 + k % (n - 1)));
        plant(k * step + Block - (1 + (k + 3) % (n - 1)));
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
    QTest::addColumn<QByteArray>("needle");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QByteArray>("noise");

    QByteArray allBytes(256, Qt::Uninitialized);
    for (int i = 0; i < 256; ++i)
        allBytes[i] = static_cast<char>(i);
    const QByteArray long64 = "The quick brown fox jumps over the lazy dog; PACK MY BOX WITH 5 ";
    const QByteArray binary("\x00\xFF\x00\x7F", 4);

    struct Needle {
        const char *name;
        QByteArray text;
        int mode;
        QByteArray smallNoise; ///< for files up to 64 KiB: many partial and whole hits
        QByteArray largeNoise; ///< for the large file: fewer natural hits
    };
    const std::vector<Needle> needles = {
        {"one byte", "a", 0, "abcd", allBytes},
        {"two equal bytes", "aa", 0, "ab", "abcdefghijklmnopqrstuvwxyz0123456789"},
        {"binary with zeros", binary, 0, QByteArray("\x00\xFF\x7F\x01", 4), allBytes},
        {"mixed case exact", "HeLLo", 0, "HeLlOo", "HeLlOoabcdfgijkmnpqrstuvwxyz"},
        {"mixed case ignoring case", "HeLLo", 1, "HeLlOo", "HeLlOoabcdfgijkmnpqrstuvwxyz"},
        {"17 bytes ignoring case", "abcabcabcabcabcaX", 1, "abcX", "abcXdefgh"},
        {"64 bytes exact", long64, 0, "The quick", allBytes},
        {"64 bytes ignoring case", long64, 1, "The quick", "The quick"},
    };
    const std::vector<int64_t> sizes = {0,     1,     2,     3,     32767,          32768,
                                        32769, 65535, 65536, 65537, 3 * 1048576 + 5};
    for (const Needle &needle : needles) {
        for (const int64_t size : sizes) {
            const QByteArray &noise = size > 65537 ? needle.largeNoise : needle.smallNoise;
            QTest::addRow("%s, %lld bytes", needle.name, static_cast<long long>(size))
                << qint64(size) << needle.text << needle.mode << noise;
        }
    }
}

void TestSearchDifferential::sameHitsAsPlainSearch() {
    QFETCH(qint64, size);
    QFETCH(QByteArray, needle);
    QFETCH(int, mode);
    QFETCH(QByteArray, noise);

    const QByteArray data =
        makeData(size, needle, noise, mode == 1, static_cast<uint32_t>(size * 31 + needle.size()));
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
    QVERIFY(f.engine.keptBlockSize() <= Block);
}

QTEST_GUILESS_MAIN(TestSearchDifferential)
#include "tst_search_differential.moc"

// A new search followed by Find next until "Search Unsuccessful" must report
// exactly the occurrences a plain search finds, in file order, each with the
// page at its line, and Find previous from the last of them the same in the
// reverse order; Count must count as many. Where the file system tells of
// holes, the same as where it does not.
#include "support/ui/search_fixture.h"

#include <QTest>

#include <algorithm>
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
    void holesGiveTheSameHits_data();
    void holesGiveTheSameHits();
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
    // No blank at its end, which the find dialog would drop.
    const QByteArray long64 = "The quick brown fox jumps over the lazy dog; PACK MY BOX WITH 5.";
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
        // Counted from the runs of their byte, across the blocks' edges.
        {"eight zeros", QByteArray(8, '\0'), 0, 32768, QByteArray("\0\0\0\x01", 4),
         QByteArray("\0\x01", 2)},
        {"a letter repeated ignoring case", "aAaAaA", 1, 32768, "aAb", "aAbcdefg"},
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
    std::vector<QByteArray> pages;
    const std::vector<int64_t> found = f.allHits(needle, mode, &pages);
    QCOMPARE(found.size(), expected.size());
    QCOMPARE(found, expected);
    for (size_t i = 0; i < found.size(); ++i)
        QCOMPARE(pages[i], data.mid(found[i] / 16 * 16, 256));
    QCOMPARE(f.engine.countOccurrences(), std::optional<int64_t>(int64_t(expected.size())));
    // After the last hit, or for the new search when there is none.
    QCOMPARE(f.messages.boxes.size(), size_t(1));
    QCOMPARE(f.messages.boxes.back().text, QStringLiteral("Search Unsuccessful"));
    QCOMPARE(f.messages.boxes.back().beepsBefore, 1);
    QVERIFY(f.engine.keptBlockSize() <= block);

    if (expected.empty())
        return;
    const std::vector<int64_t> back = f.hitsBackFrom(expected.back(), needle, mode);
    QCOMPARE(back, std::vector<int64_t>(expected.rbegin(), expected.rend()));
    QCOMPARE(f.messages.boxes.back().text, QStringLiteral("Search Unsuccessful"));
    QVERIFY(f.engine.keptBlockSize() <= block);
}

namespace {
using Range = ProbeFile::Range;

/// A file of zeros with data in between its holes: stretches of data and of
/// holes of random lengths (some shorter than the text, some longer than a
/// block), the data drawn from noise, and the text put across every edge of a
/// hole at a random shift, and at the file's ends.
struct SparseLayout {
    QByteArray bytes;
    std::vector<Range> holes;
};

SparseLayout makeSparse(int64_t size, int64_t longestHole, const QByteArray &needle,
                        const QByteArray &noise, uint32_t seed) {
    std::mt19937 random(seed);
    SparseLayout layout{QByteArray(size, '\0'), {}};
    const qsizetype n = needle.size();
    const auto plant = [&](int64_t at) {
        const auto start = static_cast<qsizetype>(std::clamp<int64_t>(at, 0, size - n));
        for (qsizetype i = 0; i < n; ++i)
            layout.bytes[start + i] = needle[i];
    };
    // Holes begin at the file's start and reach its end in turn, by the seed.
    bool hole = seed % 2 == 0;
    for (int64_t at = 0; at < size; hole = !hole) {
        const int64_t longest = hole ? longestHole : 3000;
        const int64_t length = std::min(
            size - at, 1 + static_cast<int64_t>(random() % (random() % 4 == 0 ? n + 1 : longest)));
        if (hole) {
            layout.holes.emplace_back(at, at + length);
        } else {
            for (auto i = static_cast<qsizetype>(at); i < at + length; ++i)
                layout.bytes[i] = noise[static_cast<qsizetype>(random() % noise.size())];
        }
        at += length;
    }
    // Across each edge, ending or starting inside the hole; a zero in the
    // text may fall on the hole's zeros.
    for (const Range &h : layout.holes) {
        plant(h.first - 1 - static_cast<int64_t>(random() % n));
        plant(h.second - n + 1 + static_cast<int64_t>(random() % n));
    }
    plant(0);
    plant(size - n);
    // The holes hold zeros only: what was put in one is data.
    std::vector<Range> holes;
    for (const Range &h : layout.holes) {
        int64_t start = h.first;
        for (auto i = static_cast<qsizetype>(h.first); i <= h.second; ++i) {
            if (i == h.second || layout.bytes[i] != '\0') {
                if (i > start)
                    holes.emplace_back(start, i);
                start = i + 1;
            }
        }
    }
    layout.holes = holes;
    return layout;
}
} // namespace

void TestSearchDifferential::holesGiveTheSameHits_data() {
    QTest::addColumn<qint64>("size");
    QTest::addColumn<qint64>("longestHole");
    QTest::addColumn<QByteArray>("needle");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QByteArray>("noise");

    const QByteArray zeros3("\0\0\0", 3);
    const struct {
        const char *name;
        QByteArray text;
        int mode;
        QByteArray noise;
    } needles[] = {
        {"no zero", "AB", 0, "AB"},
        {"zeros inside", QByteArray("A\0\0B", 4), 0, QByteArray("A\0B", 3)},
        {"zeros at both ends", QByteArray("\0AB\0", 4), 0, QByteArray("A\0B", 3)},
        {"one zero, ignoring case", QByteArray("a\0B", 3), 1, QByteArray("aAbB\0", 5)},
        {"one byte", "A", 0, "AB"},
        {"40 bytes ending in zeros", QByteArray("ABABABABABABABABABABABABABABABABABAB\0\0\0\0", 40),
         0, QByteArray("AB\0", 3)},
    };
    for (const auto &needle : needles) {
        QTest::addRow("%s, small holes", needle.name)
            << qint64(20000) << qint64(300) << needle.text << needle.mode << needle.noise;
        QTest::addRow("%s, holes longer than a block", needle.name)
            << qint64(400000) << qint64(100000) << needle.text << needle.mode << needle.noise;
    }
    // Every place in a hole holds the text: small holes, few of them.
    QTest::newRow("zeros only") << qint64(6000) << qint64(400) << zeros3 << 0
                                << QByteArray("AB\0", 3);
}

void TestSearchDifferential::holesGiveTheSameHits() {
    QFETCH(qint64, size);
    QFETCH(qint64, longestHole);
    QFETCH(QByteArray, needle);
    QFETCH(int, mode);
    QFETCH(QByteArray, noise);

    for (uint32_t seed = 1; seed <= 3; ++seed) {
        const SparseLayout layout = makeSparse(size, longestHole, needle, noise, seed);
        const std::vector<int64_t> expected = referenceHits(layout.bytes, needle, mode == 1);
        QVERIFY(!expected.empty());
        QVERIFY(layout.holes.size() > 2);

        // The same engine on the same bytes, told of no holes, then of them.
        std::vector<int64_t> plain[2], holey[2];
        for (const auto holes : {ProbeFile::Holes::Unknown, ProbeFile::Holes::Listed}) {
            SearchFixture f;
            ProbeFile *file = f.openProbe(layout.bytes);
            file->holes = holes;
            file->listedHoles = layout.holes;
            int64_t deepInHoles = 0;
            file->beforeRead = [&](int64_t pos, int64_t n) {
                // The page at the view's offset is not the search's.
                if (pos == f.viewport.readOffset() && n <= 256)
                    return;
                for (const Range &h : layout.holes) {
                    const int64_t from = std::max<int64_t>(pos, h.first + needle.size() - 1);
                    const int64_t to = std::min<int64_t>(pos + n, h.second - (needle.size() - 1));
                    deepInHoles += std::max<int64_t>(0, to - from);
                }
            };
            auto &result = holes == ProbeFile::Holes::Unknown ? plain : holey;
            result[0] = f.allHits(needle, mode);
            result[1] = f.hitsBackFrom(expected.back(), needle, mode);
            QCOMPARE(f.engine.countOccurrences(), std::optional<int64_t>(int64_t(expected.size())));
            if (holes == ProbeFile::Holes::Listed && needle.count('\0') < needle.size())
                QCOMPARE(deepInHoles, int64_t(0));
        }
        QCOMPARE(plain[0], expected);
        QCOMPARE(holey[0], expected);
        const std::vector<int64_t> reversed(expected.rbegin(), expected.rend());
        QCOMPARE(plain[1], reversed);
        QCOMPARE(holey[1], reversed);
    }
}

QTEST_MAIN(TestSearchDifferential)
#include "tst_search_differential.moc"

// Count, Find all, Find next and Find previous on several threads against a
// plain search of the same bytes: claims and blocks made small, so that every
// kind of needle meets many seams between claims and between blocks; holes;
// a file that shrinks, fails or is cancelled while the threads read it.
#include "app/viewed_document.h"
#include "search/byte_matcher.h"
#include "search/file_search.h"
#include "search/hex_pattern.h"
#include "search/variant_matcher.h"
#include "support/print_sparse.h"
#include "support/recorders.h"
#include "support/reference_search.h"
#include "view/char_codec.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <numeric>
#include <optional>
#include <random>
#include <system_error>
#include <unistd.h>

using Hits = std::vector<int64_t>;
Q_DECLARE_METATYPE(Hits)

namespace {
/// How a row's needle is made.
enum class Kind { Exact, IgnoreCase, Hex, Utf16Le, Utf8IgnoreCase, Latin1IgnoreCase };

/// A needle and the matcher behind it, and the plain search's hits of it.
struct Needle {
    Needle(Kind kind, const QString &text) {
        switch (kind) {
        case Kind::Exact:
        case Kind::IgnoreCase: {
            const QByteArray bytes = text.toLatin1();
            const bool fold = kind == Kind::IgnoreCase;
            bytes_.emplace(bytes,
                           fold ? ByteMatcher::CaseMode::IgnoreCase : ByteMatcher::CaseMode::Exact);
            reference_ = [bytes, fold](const QByteArray &data) {
                return referenceHits(data, bytes, fold);
            };
            break;
        }
        case Kind::Hex: {
            const BytePattern pattern = *parseHexPattern(text);
            bytes_.emplace(pattern.bytes, pattern.masks);
            reference_ = [pattern](const QByteArray &data) {
                return referenceMaskedHits(data, pattern.bytes, pattern.masks);
            };
            break;
        }
        case Kind::Utf16Le:
        case Kind::Utf8IgnoreCase:
        case Kind::Latin1IgnoreCase: {
            const CharEncoding encoding = kind == Kind::Utf16Le          ? CharEncoding::Utf16Le
                                          : kind == Kind::Utf8IgnoreCase ? CharEncoding::Utf8
                                                                         : CharEncoding::Latin1;
            const QList<CaseVariants> forms = *caseVariants(encoding, text);
            const int step = kind == Kind::Utf16Le ? 2 : 1;
            variants_.emplace(forms);
            step_ = step;
            reference_ = [forms, step](const QByteArray &data) {
                return referenceVariantHits(data, forms, step);
            };
            break;
        }
        }
    }

    SearchNeedle needle() const {
        return bytes_ ? SearchNeedle(*bytes_) : SearchNeedle(*variants_, step_);
    }
    Hits reference(const QByteArray &data) const { return reference_(data); }

private:
    std::optional<ByteMatcher> bytes_;
    std::optional<VariantMatcher> variants_;
    int step_ = 1;
    std::function<Hits(const QByteArray &)> reference_;
};

/// Random bytes drawn from pieces, end to end.
QByteArray pieces(int64_t size, const QList<QByteArray> &from, uint32_t seed) {
    std::mt19937 random(seed);
    QByteArray data;
    while (data.size() < size)
        data += from[static_cast<qsizetype>(random() % from.size())];
    data.truncate(size);
    return data;
}

/// A walk's progress that never cancels.
class Progress final : public SearchProgress {
public:
    bool checkpoint(int64_t done, int64_t total) override {
        inRange = inRange && done >= 0 && done <= total;
        return true;
    }
    bool inRange = true;
};

/// Find all's offsets, as they come.
class Listing final : public HitSink {
public:
    void hitsFound(std::span<const int64_t> offsets, int64_t hitsSoFar) override {
        hits.insert(hits.end(), offsets.begin(), offsets.end());
        inOrder = inOrder && hitsSoFar >= static_cast<int64_t>(hits.size()) && hitsSoFar >= soFar;
        soFar = hitsSoFar;
    }
    Hits hits;
    int64_t soFar = 0;
    bool inOrder = true; ///< the count so far never fell, nor below the hits listed
};

/// What every duplicate of a HookedFile shares.
struct Hooks {
    std::once_flag first;
    /// Runs before the first read of any duplicate; the others wait for it.
    std::function<void()> beforeFirstRead;
    std::atomic<int> failReadsWith = 0;
    std::atomic<int> duplicates = 0;

    /// The duplicates' reads wait from the first one on until release().
    void stallReads() {
        beforeFirstRead = [this] {
            std::unique_lock lock(mutex);
            stalled = true;
            opened.wait(lock, [this] { return open; });
        };
    }
    bool stallSeen() {
        const std::lock_guard lock(mutex);
        return stalled;
    }
    void release() {
        {
            const std::lock_guard lock(mutex);
            open = true;
        }
        opened.notify_all();
    }

    std::mutex mutex;
    std::condition_variable opened;
    bool stalled = false, open = false;
};

/// A file that is read, not mapped, whose duplicates (the threads' files)
/// share the hooks: the reads of the file itself go through unhooked.
class HookedFile final : public ViewedFile {
public:
    HookedFile(std::unique_ptr<ViewedFile> inner, std::shared_ptr<Hooks> hooks,
               bool duplicate = false)
        : inner_(std::move(inner))
        , hooks_(std::move(hooks))
        , duplicate_(duplicate) {}
    int64_t length() override { return inner_->length(); }
    int64_t readAt(int64_t pos, char *buf, int64_t n) override {
        if (duplicate_) {
            std::call_once(hooks_->first, [this] {
                if (hooks_->beforeFirstRead)
                    hooks_->beforeFirstRead();
            });
            if (const int code = hooks_->failReadsWith)
                throw std::system_error(code, std::generic_category());
        }
        return inner_->readAt(pos, buf, n);
    }
    std::optional<FileIdentity> identity() override { return inner_->identity(); }
    std::optional<int64_t> nextDataAt(int64_t pos) override { return inner_->nextDataAt(pos); }
    std::optional<int64_t> nextHoleAt(int64_t pos) override { return inner_->nextHoleAt(pos); }
    std::unique_ptr<ViewedFile> duplicate() override {
        ++hooks_->duplicates;
        return std::make_unique<HookedFile>(inner_->duplicate(), hooks_, true);
    }

private:
    std::unique_ptr<ViewedFile> inner_;
    std::shared_ptr<Hooks> hooks_;
    bool duplicate_;
};

/// A document on the file at path whose duplicates share hooks.
std::unique_ptr<ViewedDocument> openHooked(const QByteArray &path,
                                           const std::shared_ptr<Hooks> &hooks) {
    auto file = std::make_unique<HookedFile>(PosixFileSystem().openReadOnly(path), hooks);
    const int64_t length = file->length();
    return std::make_unique<ViewedDocument>(path, std::move(file), length);
}

/// Cancels at the first look between two slices once the threads' reads stall.
class CancelWhenStalled final : public SearchProgress {
public:
    explicit CancelWhenStalled(Hooks &hooks)
        : hooks_(hooks) {}
    bool checkpoint(int64_t, int64_t) override {
        if (!hooks_.stallSeen())
            return true;
        hooks_.release();
        return false;
    }

private:
    Hooks &hooks_;
};

/// The file search made to cut small claims for several threads.
FileSearch smallClaims(int threads) {
    FileSearch search;
    search.setBlockBytes(4096);
    search.setThreads({threads, 8192, 4096});
    return search;
}

std::unique_ptr<ViewedDocument> openDocument(const QByteArray &path) {
    std::unique_ptr<ViewedFile> file = PosixFileSystem().openReadOnly(path);
    const int64_t length = file->length();
    return std::make_unique<ViewedDocument>(path, std::move(file), length);
}

/// Every hit as Find next reports it from the file's start, and as Find
/// previous reports it from the file's end.
std::pair<Hits, Hits> walkBothWays(FileSearch &search, ViewedDocument &document,
                                   const SearchNeedle &needle) {
    Progress progress;
    std::pair<Hits, Hits> walks;
    for (const SearchDirection direction : {SearchDirection::Forward, SearchDirection::Backward}) {
        Hits &hits = direction == SearchDirection::Forward ? walks.first : walks.second;
        std::optional<int64_t> at;
        for (;;) {
            const FileSearch::Found found = search.find(document, needle, at, direction, progress);
            if (found.outcome != FileSearch::Found::Outcome::Hit)
                break;
            at = found.hit->offset;
            hits.push_back(*at);
        }
    }
    return walks;
}

/// Which stretches of stretchBytes hold one of hits, for a file of length bytes.
std::vector<bool> stretchesOf(const Hits &hits, int64_t length, int64_t stretchBytes) {
    std::vector<bool> marks(static_cast<size_t>((length + stretchBytes - 1) / stretchBytes));
    for (const int64_t at : hits)
        marks[static_cast<size_t>(at / stretchBytes)] = true;
    return marks;
}
} // namespace
Q_DECLARE_METATYPE(Kind)

class TestHitSweep : public QObject {
    Q_OBJECT

private slots:
    void sameHitsAsThePlainSearch_data();
    void sameHitsAsThePlainSearch();
    void holesGiveTheSameHits_data();
    void holesGiveTheSameHits();
    void findAllKeepsTheFirstInFileOrder();
    void aFileThatShrinksBeforeTheReads();
    void aReadThatFailsEndsThePass();
    void aCancelEndsThePass();

private:
    QTemporaryDir dir_;
};

void TestHitSweep::sameHitsAsThePlainSearch_data() {
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("threads");

    // 100 KiB of pieces: claims of 8 KiB and blocks of 4 KiB meet hits
    // everywhere, overlapping ones too.
    constexpr int64_t size = 100 * 1024;
    const QByteArray ab = pieces(size, {"a", "b", "ab", "aab", "x"}, 1);
    const QByteArray mixed = pieces(size, {"a", "A", "b", "B", "aB", "Ab"}, 2);
    const QByteArray binary = pieces(size, {"\x4e", "\x40", "\x89", "\xe5", "\x4f\x89"}, 3);
    const QByteArray runs = pieces(size, {QByteArray(700, 'z'), "y", QByteArray(9000, 'z')}, 4);
    const QByteArray utf16 = pieces(size, {QByteArray("a\0", 2), QByteArray("b\0", 2), "\0"}, 5);
    // k, K and the Kelvin sign (E2 84 AA), and a sign cut short.
    const QByteArray kelvin = pieces(size, {"k", "K", "\xe2\x84\xaa", "\xe2\x84", "o", "ko"}, 6);
    const QByteArray latin1 = pieces(size, {"\xc9", "\xe9", "t", "T", "\xe9t"}, 7);
    for (const int threads : {2, 5}) {
        const auto row = [threads](const char *name, Kind kind, const QString &text,
                                   const QByteArray &data) {
            QTest::addRow("%s, %d threads", name, threads) << kind << text << data << threads;
        };
        row("one byte", Kind::Exact, "a", ab);
        row("overlapping", Kind::Exact, "aba", ab);
        row("ignoring case", Kind::IgnoreCase, "abab", mixed);
        row("free digits", Kind::Hex, "4? 89 E5", binary);
        row("a free byte at each end", Kind::Hex, "?? 89 ??", binary);
        row("one byte repeated, counted from runs", Kind::Exact, "zzzz", runs);
        row("a run longer than a claim", Kind::Exact, QString(9000, u'z'), runs);
        row("UTF-16 at even offsets only", Kind::Utf16Le, "ab", utf16);
        row("UTF-8 forms of three lengths", Kind::Utf8IgnoreCase, "ko", kelvin);
        row("Latin-1 letters folded", Kind::Latin1IgnoreCase, QString::fromLatin1("\xe9t"), latin1);
    }
}

/// Count, Find all (with the stretches that hold a hit), Find next from the
/// start and Find previous from the end report the plain search's hits: each
/// once, in file order (backwards in the reverse order), those that straddle
/// a seam between two claims or two blocks too.
void TestHitSweep::sameHitsAsThePlainSearch() {
    QFETCH(Kind, kind);
    QFETCH(QString, text);
    QFETCH(QByteArray, data);
    QFETCH(int, threads);
    const Needle needle(kind, text);
    const Hits expected = needle.reference(data);
    QVERIFY(expected.size() > 20);

    const QByteArray path = writeFile(dir_, QStringLiteral("same.bin"), data);
    const std::unique_ptr<ViewedDocument> document = openDocument(path);
    FileSearch search = smallClaims(threads);
    Progress progress;
    QCOMPARE(search.count(*document, needle.needle(), progress),
             std::optional<int64_t>(static_cast<int64_t>(expected.size())));

    Listing listing;
    HitStretches stretches{3000, {}};
    QCOMPARE(search.findAll(*document, needle.needle(), 1'000'000, listing, progress, &stretches),
             std::optional<int64_t>(static_cast<int64_t>(expected.size())));
    QCOMPARE(listing.hits, expected);
    QVERIFY(listing.inOrder);
    QCOMPARE(stretches.hit, stretchesOf(expected, data.size(), 3000));
    QVERIFY(progress.inRange);

    const auto [forward, backward] = walkBothWays(search, *document, needle.needle());
    QCOMPARE(forward, expected);
    QCOMPARE(backward, Hits(expected.rbegin(), expected.rend()));
}

void TestHitSweep::holesGiveTheSameHits_data() {
    QTest::addColumn<QByteArray>("text");  // hex
    QTest::addColumn<QList<qint64>>("at"); // the data's offsets, "xy" then 64 KiB of 'x'
    // A file of 1 MiB, holes but for the data.
    QTest::newRow("data between holes") << QByteArray("78 79") << QList<qint64>{0, 300000, 700000};
    // Holes come in the file system's blocks: data from a multiple of 64 KiB
    // has a hole right before it.
    QTest::newRow("a hit that starts in a hole's last bytes")
        << QByteArray("00 00 78 79") << QList<qint64>{65536, 589824};
    QTest::newRow("zeros, in the holes too") << QByteArray("00 00 00") << QList<qint64>{70000};
    QTest::newRow("data to the file's end")
        << QByteArray("78 78") << QList<qint64>{1048576 - 65538};
}

/// A sparse file: the threads pass over the holes and find what a plain search
/// of all the bytes finds, at the holes' edges and, for zeros, inside them.
void TestHitSweep::holesGiveTheSameHits() {
    QFETCH(QByteArray, text);
    QFETCH(QList<qint64>, at);
    constexpr int64_t size = 1 << 20;
    QList<SparseData> data;
    for (const qint64 offset : at)
        data.append({offset, "xy" + QByteArray(65536, 'x')});
    const QByteArray path = QFile::encodeName(dir_.filePath(QStringLiteral("holes.bin")));
    QVERIFY(writeSparseFile(path, size, data));
    QFile file(QFile::decodeName(path));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const Needle needle(Kind::Hex, QString::fromLatin1(text));
    const Hits expected = needle.reference(bytes);

    const std::unique_ptr<ViewedDocument> document = openDocument(path);
    FileSearch search = smallClaims(4);
    Progress progress;
    Listing listing;
    QCOMPARE(search.findAll(*document, needle.needle(), 1'000'000, listing, progress),
             std::optional<int64_t>(static_cast<int64_t>(expected.size())));
    QCOMPARE(listing.hits, expected);
    // Find next through a million zeros would take long: their holes are
    // found as they are everywhere else.
    if (expected.size() > 10000)
        return;
    const auto [forward, backward] = walkBothWays(search, *document, needle.needle());
    QCOMPARE(forward, expected);
    QCOMPARE(backward, Hits(expected.rbegin(), expected.rend()));
}

/// Find all lists the first hits in file order and counts the rest, whatever
/// order the threads finish their claims in: 300 KiB of written zeros, every
/// start a hit of 00 00.
void TestHitSweep::findAllKeepsTheFirstInFileOrder() {
    constexpr int64_t size = 300 * 1024;
    const QByteArray path = writeFile(dir_, QStringLiteral("zeros.bin"), QByteArray(size, '\0'));
    const std::unique_ptr<ViewedDocument> document = openDocument(path);
    const ByteMatcher zeros(QByteArray(2, '\0'), ByteMatcher::CaseMode::Exact);
    for (const int threads : {1, 6}) {
        FileSearch search = smallClaims(threads);
        Progress progress;
        Listing listing;
        HitStretches stretches{100000, {}};
        QCOMPARE(search.findAll(*document, zeros, 1000, listing, progress, &stretches),
                 std::optional<int64_t>(size - 1));
        Hits first(1000);
        std::iota(first.begin(), first.end(), 0);
        QCOMPARE(listing.hits, first);
        QVERIFY(listing.inOrder);
        QCOMPARE(stretches.hit, (std::vector<bool>{true, true, true, true}));
    }
}

/// The file shrinks after the length was asked, before the threads read it:
/// they find what it still holds, and no hit past its new end.
void TestHitSweep::aFileThatShrinksBeforeTheReads() {
    const QByteArray data = pieces(200 * 1024, {"a", "b", "ab", "x"}, 8);
    const QByteArray path = writeFile(dir_, QStringLiteral("shrinks.bin"), data);
    const Needle needle(Kind::Exact, QStringLiteral("ab"));
    const Hits expected = needle.reference(data.left(70000));
    auto hooks = std::make_shared<Hooks>();
    hooks->beforeFirstRead = [&] { QVERIFY(::truncate(path.constData(), 70000) == 0); };
    const std::unique_ptr<ViewedDocument> document = openHooked(path, hooks);
    FileSearch search = smallClaims(4);
    Progress progress;
    Listing listing;
    QCOMPARE(search.findAll(*document, needle.needle(), 1'000'000, listing, progress),
             std::optional<int64_t>(static_cast<int64_t>(expected.size())));
    QCOMPARE(listing.hits, expected);
    QVERIFY(hooks->duplicates > 1);
}

/// A read that fails on one of the threads ends the pass with its error.
void TestHitSweep::aReadThatFailsEndsThePass() {
    const QByteArray path =
        writeFile(dir_, QStringLiteral("fails.bin"), pieces(100 * 1024, {"a", "b"}, 9));
    auto hooks = std::make_shared<Hooks>();
    hooks->failReadsWith = EIO;
    const std::unique_ptr<ViewedDocument> document = openHooked(path, hooks);
    const ByteMatcher matcher("ab", ByteMatcher::CaseMode::Exact);
    FileSearch search = smallClaims(4);
    Progress progress;
    try {
        (void)search.count(*document, matcher, progress);
        QFAIL("the count ended without the read's error");
    } catch (const std::system_error &e) {
        QCOMPARE(e.code().value(), EIO);
    }
    QVERIFY(hooks->duplicates > 1);
}

/// A cancel while the threads read ends Count, Find all and Find next: the
/// threads stop, nothing is told, and the next search runs as ever.
void TestHitSweep::aCancelEndsThePass() {
    const QByteArray path = writeFile(dir_, QStringLiteral("cancel.bin"), QByteArray(1 << 20, 'a'));
    const ByteMatcher matcher("ab", ByteMatcher::CaseMode::Exact);
    FileSearch search = smallClaims(4);
    for (const char *command : {"count", "find all", "find next"}) {
        auto hooks = std::make_shared<Hooks>();
        hooks->stallReads();
        const std::unique_ptr<ViewedDocument> document = openHooked(path, hooks);
        CancelWhenStalled cancel(*hooks);
        Listing listing;
        bool cancelled = false;
        if (qstrcmp(command, "count") == 0)
            cancelled = !search.count(*document, matcher, cancel);
        else if (qstrcmp(command, "find all") == 0)
            cancelled = !search.findAll(*document, matcher, 10, listing, cancel);
        else
            cancelled =
                search.find(*document, matcher, std::nullopt, SearchDirection::Forward, cancel)
                    .outcome == FileSearch::Found::Outcome::Cancelled;
        QVERIFY2(cancelled, command);
        QVERIFY2(hooks->stallSeen(), command);
    }
    const std::unique_ptr<ViewedDocument> document = openDocument(path);
    Progress progress;
    QCOMPARE(search.count(*document, matcher, progress), std::optional<int64_t>(0));
}

QTEST_GUILESS_MAIN(TestHitSweep)
#include "tst_hit_sweep.moc"

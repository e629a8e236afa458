#include "support/ui/search_fixture.h"

#include "app/error_reports.h"
#include "app/fault_guard.h"
#include "app/file_block.h"
#include "app/file_mapping.h"
#include "search/byte_matcher.h"
#include "support/eio_mount.h"
#include "support/message_checks.h"

#include <QTest>

#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <system_error>
#include <thread>

#include <cerrno>
#include <csetjmp>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
/// The kinds of file the mapping is asked for.
enum class Kind { Regular, Fifo, Fuse, Sysfs };
/// Where a bus error is raised: in a guarded scan's bytes, in a guarded scan
/// but outside its bytes, or outside any guarded scan.
enum class Touch { GuardedBytes, OtherBytes, Unguarded };
} // namespace
Q_DECLARE_METATYPE(Kind)
Q_DECLARE_METATYPE(Touch)

namespace {
/// The SIGBUS handler the test installs before the guard's: it counts the
/// signals passed on to it and jumps back into the test.
sigjmp_buf previousJump;
volatile sig_atomic_t previousCalls = 0;

void previousHandler(int, siginfo_t *, void *) {
    previousCalls = previousCalls + 1;
    siglongjmp(previousJump, 1);
}

/// A guarded scan that reads one byte.
struct ByteRead {
    const char *at;
    char value;
};
void readByte(void *context) {
    auto &read = *static_cast<ByteRead *>(context);
    read.value = *static_cast<const volatile char *>(read.at);
}

/// The viewed file, mapped as PosixFile maps it, that truncates itself right
/// after the search asked its length for block number truncateAtBlock
/// (1-based), which it does once the block's window is mapped: the scan of
/// that block then touches pages the file no longer holds.
class TruncatingFile final : public ViewedFile {
public:
    explicit TruncatingFile(const QByteArray &path)
        : inner_(PosixFileSystem().openReadOnly(path))
        , path_(path) {}
    int64_t length() override {
        const int64_t length = inner_->length();
        if (mapped && ++blocks == truncateAtBlock && ::truncate(path_.constData(), truncateTo) != 0)
            qFatal("cannot truncate %s", path_.constData());
        return length;
    }
    int64_t readAt(int64_t pos, char *buf, int64_t n) override {
        return inner_->readAt(pos, buf, n);
    }
    std::optional<FileIdentity> identity() override { return inner_->identity(); }
    std::optional<int64_t> nextDataAt(int64_t pos) override { return inner_->nextDataAt(pos); }
    std::optional<int64_t> nextHoleAt(int64_t pos) override { return inner_->nextHoleAt(pos); }
    bool mappable() override { return inner_->mappable(); }
    FileMapping mapAt(int64_t pos, int64_t n) override {
        FileMapping mapping = inner_->mapAt(pos, n);
        mapped = mapped || !mapping.isEmpty();
        return mapping;
    }

    int truncateAtBlock = 0; ///< 0: never
    int64_t truncateTo = 0;
    bool mapped = false; ///< a window was mapped: each length() asked is a block's
    int blocks = 0;

private:
    std::unique_ptr<ViewedFile> inner_;
    QByteArray path_;
};

/// count bytes of '.' with "xyz" at the 0-based offset at.
QByteArray dotsWithXyz(int64_t count, int64_t at) {
    QByteArray bytes(count, '.');
    bytes.replace(at, 3, "xyz");
    return bytes;
}

/// Gives the file at path its bytes back (the same file, grown again).
void rewrite(const QByteArray &path, const QByteArray &bytes) {
    QFile file(QFile::decodeName(path));
    QVERIFY(file.open(QIODevice::ReadWrite));
    QCOMPARE(file.write(bytes), bytes.size());
}
} // namespace

class TestSearchMapping : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void mapsWhereTheFileLetsIt_data();
    void mapsWhereTheFileLetsIt();
    void blocksComeFromTheirWindow_data();
    void blocksComeFromTheirWindow();
    void guardTakesOnlyItsOwnFaults_data();
    void guardTakesOnlyItsOwnFaults();
    void truncatedUnderTheScanIsAReadError_data();
    void truncatedUnderTheScanIsAReadError();
    void truncatedUnderTheScanIsTold();
    void truncatedByAnotherThread();
    void searchReadsAFileOnFuse();
};

void TestSearchMapping::initTestCase() {
    // Before the guard's first scan, so that the guard finds it and passes on.
    struct sigaction action {};
    action.sa_sigaction = previousHandler;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    QCOMPARE(::sigaction(SIGBUS, &action, nullptr), 0);
}

void TestSearchMapping::mapsWhereTheFileLetsIt_data() {
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<bool>("mappable");
    QTest::addColumn<qint64>("pos");
    QTest::addColumn<qint64>("n");
    QTest::addColumn<qint64>("mapped"); // bytes mapped; 0: the caller reads
    QTest::newRow("a regular file, inside it")
        << Kind::Regular << true << qint64(5000) << qint64(100) << qint64(100);
    QTest::newRow("a regular file, on a page's start")
        << Kind::Regular << true << qint64(8192) << qint64(4096) << qint64(4096);
    QTest::newRow("a regular file, across its end")
        << Kind::Regular << true << qint64(199990) << qint64(100) << qint64(10);
    QTest::newRow("a regular file, at its end")
        << Kind::Regular << true << qint64(200000) << qint64(16) << qint64(0);
    QTest::newRow("a FIFO") << Kind::Fifo << false << qint64(0) << qint64(16) << qint64(0);
    QTest::newRow("a file on FUSE")
        << Kind::Fuse << false << qint64(0) << qint64(4096) << qint64(0);
    QTest::newRow("a sysfs file, which refuses mappings")
        << Kind::Sysfs << true << qint64(0) << qint64(16) << qint64(0);
}

void TestSearchMapping::mapsWhereTheFileLetsIt() {
    QFETCH(Kind, kind);
    QFETCH(bool, mappable);
    QFETCH(qint64, pos);
    QFETCH(qint64, n);
    QFETCH(qint64, mapped);
    QTemporaryDir dir;
    EioMount disk;
    const QByteArray bytes = countingBytes(200000);
    std::unique_ptr<ViewedFile> file;
    switch (kind) {
    case Kind::Regular:
        file = PosixFileSystem().openReadOnly(writeFile(dir, QStringLiteral("a"), bytes));
        break;
    case Kind::Fifo: {
        const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("fifo")));
        QCOMPARE(::mkfifo(path.constData(), 0600), 0);
        const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        QVERIFY(fd >= 0);
        file = std::make_unique<PosixFile>(fd);
        break;
    }
    case Kind::Fuse:
        if (!disk.mount(16384, 16384, 16384))
            QSKIP(qPrintable(disk.skipReason()));
        file = PosixFileSystem().openReadOnly(disk.filePath());
        break;
    case Kind::Sysfs: {
        const int fd = ::open("/sys/devices/system/cpu/online", O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            QSKIP("no /sys/devices/system/cpu/online here");
        file = std::make_unique<PosixFile>(fd);
        break;
    }
    }
    QCOMPARE(file->mappable(), mappable);
    const FileMapping mapping = file->mapAt(pos, n);
    QCOMPARE(mapping.size(), mapped);
    QCOMPARE(mapping.isEmpty(), mapped == 0);
    if (mapped > 0)
        QCOMPARE(QByteArray(mapping.data(), mapped), bytes.mid(pos, mapped));
}

void TestSearchMapping::blocksComeFromTheirWindow_data() {
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("end");
    QTest::addColumn<qint64>("got");
    constexpr qint64 edge = 32 << 20; // where the second window begins
    QTest::newRow("inside the first window") << qint64(1000) << qint64(5000) << qint64(4000);
    QTest::newRow("across the windows' edge") << edge - 3000 << edge + 3000 << qint64(6000);
    QTest::newRow("the second window's start") << edge << edge + 100 << qint64(100);
    QTest::newRow("across the file's end")
        << edge + (8 << 20) - 100 << edge + (8 << 20) + 100 << qint64(100);
    QTest::newRow("past the file's end") << edge + (8 << 20) << edge + (8 << 20) + 100 << qint64(0);
}

/// Blocks taken from a window mapped before, or from a new one, hold the
/// file's bytes at their place.
void TestSearchMapping::blocksComeFromTheirWindow() {
    QFETCH(qint64, start);
    QFETCH(qint64, end);
    QFETCH(qint64, got);
    // 40 MiB: counting bytes around the windows' edge and at the end, zeros between.
    QByteArray bytes(40 << 20, '\0');
    bytes.replace((32 << 20) - 4096, 8192, countingBytes(8192));
    bytes.replace((40 << 20) - 4096, 4096, countingBytes(4096));
    QTemporaryDir dir;
    auto file = PosixFileSystem().openReadOnly(writeFile(dir, QStringLiteral("a"), bytes));
    FileBlock block;
    QCOMPARE(block.load(*file, 0, 4096), 4096);
    QVERIFY(block.mapped());
    QCOMPARE(block.load(*file, start, end), got);
    QCOMPARE(block.size(), got);
    QCOMPARE(block.mapped(), got > 0);
    QCOMPARE(QByteArray(block.data(), got), bytes.mid(start, got));
}

void TestSearchMapping::guardTakesOnlyItsOwnFaults_data() {
    QTest::addColumn<Touch>("touch");
    QTest::addColumn<bool>("scanEnded"); // runGuarded gave false
    QTest::addColumn<int>("passedOn");   // signals the previous handler got
    QTest::newRow("the guarded bytes") << Touch::GuardedBytes << true << 0;
    QTest::newRow("other bytes, in a guarded scan") << Touch::OtherBytes << false << 1;
    QTest::newRow("outside any guarded scan") << Touch::Unguarded << false << 1;
}

void TestSearchMapping::guardTakesOnlyItsOwnFaults() {
    QFETCH(Touch, touch);
    QFETCH(bool, scanEnded);
    QFETCH(int, passedOn);
    QTemporaryDir dir;
    const QByteArray path = writeFile(dir, QStringLiteral("a"), countingBytes(16384));
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(fd >= 0);
    const FileMapping mapping = FileMapping::map(fd, 0, 16384);
    ::close(fd);
    QVERIFY(!mapping.isEmpty());

    // Intact, a guarded scan runs to its end.
    ByteRead read{mapping.data() + 8192, 0};
    QVERIFY(runGuarded(mapping.data(), mapping.size(), readByte, &read));
    QCOMPARE(read.value, char(0));

    QCOMPARE(::truncate(path.constData(), 4096), 0);
    previousCalls = 0;
    bool ended = false;
    if (sigsetjmp(previousJump, 1) == 0) {
        switch (touch) {
        case Touch::GuardedBytes:
            ended = !runGuarded(mapping.data(), mapping.size(), readByte, &read);
            break;
        case Touch::OtherBytes:
            ended = !runGuarded(mapping.data(), 4096, readByte, &read);
            break;
        case Touch::Unguarded:
            readByte(&read);
            break;
        }
    }
    QCOMPARE(ended, scanEnded);
    QCOMPARE(int(previousCalls), passedOn);
    // A guarded scan still works afterwards.
    read.at = mapping.data() + 100;
    QVERIFY(runGuarded(mapping.data(), mapping.size(), readByte, &read));
    QCOMPARE(read.value, char(100));
}

void TestSearchMapping::truncatedUnderTheScanIsAReadError_data() {
    QTest::addColumn<bool>("backward");
    QTest::addColumn<int>("truncateAtBlock");
    QTest::addColumn<qint64>("truncateTo");
    QTest::addColumn<qint64>("at"); // where "xyz" is
    // The file: 128 KiB, read in blocks of 32 KiB.
    QTest::newRow("the first block, to nothing") << false << 1 << qint64(0) << qint64(120000);
    QTest::newRow("the third block, inside it") << false << 3 << qint64(73728) << qint64(120000);
    QTest::newRow("backward, the first block, to nothing")
        << true << 1 << qint64(0) << qint64(10000);
    QTest::newRow("backward, the second block, inside it")
        << true << 2 << qint64(81920) << qint64(10000);
}

/// Truncated while a mapped block is scanned, many times over: each walk
/// ends as a failed read does, with EIO and nothing kept, and the next one
/// maps and finds again.
void TestSearchMapping::truncatedUnderTheScanIsAReadError() {
    QFETCH(bool, backward);
    QFETCH(int, truncateAtBlock);
    QFETCH(qint64, truncateTo);
    QFETCH(qint64, at);
    const QByteArray bytes = dotsWithXyz(131072, at);
    QTemporaryDir dir;
    const QByteArray path = writeFile(dir, QStringLiteral("a"), bytes);
    auto owned = std::make_unique<TruncatingFile>(path);
    TruncatingFile *file = owned.get();
    ViewedDocument document(path, std::move(owned), bytes.size());
    FileSearch search;
    search.setBlockBytes(SearchFixture::TestBlockBytes);
    const ByteMatcher matcher("xyz", ByteMatcher::CaseMode::Exact);
    const auto direction = backward ? SearchDirection::Backward : SearchDirection::Forward;
    WalkProgress progress;

    for (int round = 0; round < 50; ++round) {
        rewrite(path, bytes);
        file->mapped = false;
        file->blocks = 0;
        file->truncateAtBlock = truncateAtBlock;
        file->truncateTo = truncateTo;
        int error = 0;
        try {
            (void)search.find(document, matcher, std::nullopt, direction, progress);
        } catch (const std::system_error &e) {
            error = e.code().value();
        }
        QCOMPARE(error, EIO);
        QCOMPARE(file->blocks, truncateAtBlock);
        QCOMPARE(search.keptBlockSize(), 0);
    }

    rewrite(path, bytes);
    file->truncateAtBlock = 0;
    const FileSearch::Found found =
        search.find(document, matcher, std::nullopt, direction, progress);
    QCOMPARE(found.outcome, FileSearch::Found::Outcome::Hit);
    QCOMPARE(found.hit, std::optional<SearchHit>(SearchHit{at, 3}));
}

/// What the user is told of it: the File I/O box with the system's text for
/// EIO and then "Search Unsuccessful"; the busy state ends and no search goes
/// on. The next search, of the file whole again, finds.
void TestSearchMapping::truncatedUnderTheScanIsTold() {
    const QByteArray bytes = dotsWithXyz(131072, 120000);
    SearchFixture f;
    const QByteArray path = writeFile(f.dir, QStringLiteral("a"), bytes);
    auto owned = std::make_unique<TruncatingFile>(path);
    TruncatingFile *file = owned.get();
    f.openFile(std::move(owned), path);
    file->truncateAtBlock = 3;
    file->truncateTo = 73728;
    QCOMPARE(f.newSearch("xyz", 0), SearchController::Outcome::NotFound);
    QCOMPARE(file->blocks, 3);
    QCOMPARE(f.messages.boxes.size(), size_t(2));
    QCOMPARE(f.messages.boxes[0].text, QStringLiteral("File I/O Error\r\n") + ErrorText(EIO));
    QCOMPARE(f.messages.boxes[0].style, 48);
    QCOMPARE(f.messages.boxes[0].title, QStringLiteral("Error!"));
    QCOMPARE(f.messages.boxes[0].beepsBefore, 1);
    QCOMPARE(f.messages.boxes[1].text, QStringLiteral("Search Unsuccessful"));
    QVERIFY(!f.engine.shownHit());
    QVERIFY(!f.findNextEnabled());
    QCOMPARE(f.engine.keptBlockSize(), 0);
    QVERIFY(!f.ui.searchLabelVisible);
    QVERIFY(!f.ui.busyCursor);

    rewrite(path, bytes);
    file->truncateAtBlock = 0;
    f.messages.boxes.clear();
    QCOMPARE(f.newSearch("xyz", 0), SearchController::Outcome::Found);
    QCOMPARE(f.hitOffset0(), qint64(120000));
    QVERIFY(f.messages.boxes.empty());
}

/// Another thread cuts the file in half and writes it back, over and over,
/// while searches and Find next run in mapped blocks: each ends in a true
/// hit, no hit or a read error, never in a crash.
void TestSearchMapping::truncatedByAnotherThread() {
    QByteArray bytes(262144, '.');
    bytes.replace(200000, 3, "xyz");
    bytes.replace(250000, 3, "xyz");
    SearchFixture f;
    f.open(bytes);
    const QByteArray path = f.doc().path();
    QVERIFY(f.doc().file().mappable());
    const QString readError = QStringLiteral("File I/O Error\r\n") + ErrorText(EIO);

    std::atomic<bool> stop = false;
    std::thread cutter([&] {
        const int fd = ::open(path.constData(), O_WRONLY | O_CLOEXEC);
        const int64_t half = bytes.size() / 2;
        while (fd >= 0 && !stop) {
            if (::ftruncate(fd, half) != 0 ||
                ::pwrite(fd, bytes.constData() + half, size_t(half), half) != half)
                break;
        }
        if (fd >= 0)
            ::close(fd);
    });
    for (int round = 0; round < 300; ++round) {
        f.messages.boxes.clear();
        if (f.newSearch("xyz", 0) == SearchController::Outcome::Found) {
            QVERIFY(f.hitOffset0() == 200000 || f.hitOffset0() == 250000);
            f.engine.FindNext();
            if (f.engine.shownHit())
                QCOMPARE(f.hitOffset0(), qint64(250000));
        }
        for (const RecordingMessages::Box &box : f.messages.boxes)
            QVERIFY2(box.text == readError || box.text == QStringLiteral("Search Unsuccessful"),
                     qPrintable(box.text));
        QVERIFY(!f.ui.busyCursor);
    }
    stop = true;
    cutter.join();
}

/// A file on FUSE is read, not mapped: the search finds there what it finds
/// in any file.
void TestSearchMapping::searchReadsAFileOnFuse() {
    EioMount disk;
    if (!disk.mount(65536, 65536, 65536))
        QSKIP(qPrintable(disk.skipReason()));
    SearchFixture f;
    f.openPath(disk.filePath());
    QVERIFY(!f.doc().file().mappable());
    QCOMPARE(f.newSearch(QByteArray("\xFE\xFF\x00\x01", 4), 0), SearchController::Outcome::Found);
    QCOMPARE(f.hitOffset0(), qint64(254));
    f.engine.FindNext();
    QCOMPARE(f.hitOffset0(), qint64(510));
    QVERIFY(f.messages.boxes.empty());
}

QTEST_MAIN(TestSearchMapping)
#include "tst_search_mapping.moc"

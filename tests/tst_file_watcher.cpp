/*
 * Makes real changes to files, a FUSE mount and a loop disk and checks which signals a FileWatcher
 * sends for them, and in what order. A recorder turns the signals into lines of text, and the
 * tests compare its whole list after a change, so a missing, extra or misplaced line shows. For
 * local files the kernel reports the change, so those tests run the event loop until the list
 * matches or a time bound passes. Where the watcher polls, a test calls checkNow itself and
 * compares at once. The main test is driven by a table of steps; the others each walk through one
 * scenario.
 */
#include "app/file_watcher.h"

#include "app/viewed_file.h"
#include "support/eio_mount.h"
#include "support/loop_device.h"
#include "support/recorders.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

/// What another program does to the watched file.
enum class Op {
    Append,     ///< arg bytes written at the end, through the writer's descriptor
    Rewrite,    ///< 3 bytes written over bytes 10 to 12
    Truncate,   ///< cut (or extended) to arg bytes
    RenameOver, ///< a new file of 100 bytes renamed over its name
    MoveAway,   ///< renamed to another name in its folder
    Unlink,     ///< its name removed
    Create,     ///< a new file of 50 bytes written at its name
    Retarget,   ///< the link (path) pointed at another file
};

// One change and the line it must produce. Only Append and Truncate read arg; the rows of the
// other operations pass 0.
struct Step {
    Op op;
    int64_t arg;
    QString told; ///< what the watcher tells after it
};
using Steps = QList<Step>;

/// What a watcher told, one line a signal, in order.
class Told {
public:
    // The lambdas keep a pointer to this object, while the connections last as long as the
    // watcher. So it must stay where it is, neither copied nor moved, for as long as the watcher
    // may emit.
    explicit Told(FileWatcher &watcher) {
        QObject::connect(&watcher, &FileWatcher::grew, &watcher, [this](int64_t length) {
            lines << QStringLiteral("grew %1").arg(length);
        });
        QObject::connect(&watcher, &FileWatcher::shrank, &watcher, [this](int64_t length) {
            lines << QStringLiteral("shrank %1").arg(length);
        });
        QObject::connect(&watcher, &FileWatcher::changedInPlace, &watcher,
                         [this] { lines << QStringLiteral("changed in place"); });
        QObject::connect(&watcher, &FileWatcher::replaced, &watcher,
                         [this] { lines << QStringLiteral("replaced"); });
        QObject::connect(&watcher, &FileWatcher::deleted, &watcher,
                         [this] { lines << QStringLiteral("deleted"); });
    }
    // Never cleared, so each comparison covers everything told since the watcher was made.
    QStringList lines;
};

// Gives the path as bytes for the POSIX calls. Where the result is a temporary, its constData()
// holds only until the end of the full expression, so it is used inside the call itself.
QByteArray native(const QTemporaryDir &dir, const QString &name) {
    return QFile::encodeName(dir.filePath(name));
}

/// Kernel events come within milliseconds; the bound only stops a broken test.
constexpr int EventBoundMs = 5000;

} // namespace

// Lets a QVariant carry the steps, which addColumn and QFETCH need. It specializes a Qt template,
// so it stands outside the unnamed namespace.
Q_DECLARE_METATYPE(Steps)

class TestFileWatcher : public QObject {
    Q_OBJECT

private slots:
    void tellsEachChangeOnALocalFile_data();
    void tellsEachChangeOnALocalFile();
    void folderMadeAgainIsWatchedAgain();
    void aSlotReopensTheReplacedFile();
    void aNewWatchForgetsTheOldFile();
    void pollsAFileOnFuse();
    void pollsADisk();
};

// Lengths run on from step to step: 4096 + 100 = 4196, then + 1 = 4197, then + 4000 = 8197.
void TestFileWatcher::tellsEachChangeOnALocalFile_data() {
    QTest::addColumn<bool>("throughLink"); // the path is a link in another folder
    QTest::addColumn<Steps>("steps");
    // The file holds 4096 bytes at first.
    QTest::newRow("appended in steps") << false
                                       << Steps{{Op::Append, 100, "grew 4196"},
                                                {Op::Append, 1, "grew 4197"},
                                                {Op::Append, 4000, "grew 8197"}};
    // The second write puts the same three bytes in the same place. It must be told all the same,
    // so the signal follows from the write and not from a difference in content.
    QTest::newRow("rewritten in place")
        << false
        << Steps{{Op::Rewrite, 0, "changed in place"}, {Op::Rewrite, 0, "changed in place"}};
    QTest::newRow("truncated, then written again") << false
                                                   << Steps{{Op::Truncate, 1000, "shrank 1000"},
                                                            {Op::Truncate, 0, "shrank 0"},
                                                            {Op::Append, 5, "grew 5"}};
    QTest::newRow("renamed over") << false << Steps{{Op::RenameOver, 0, "replaced"}};
    QTest::newRow("unlinked, then a new file")
        << false << Steps{{Op::Unlink, 0, "deleted"}, {Op::Create, 0, "replaced"}};
    // The open file is followed wherever it is named.
    QTest::newRow("moved away, still written")
        << false << Steps{{Op::MoveAway, 0, "deleted"}, {Op::Append, 10, "grew 4106"}};
    // In the link rows the changes happen in the data folder while the link lies in its parent, so
    // watching the link's own folder alone would miss them.
    QTest::newRow("link: appended") << true << Steps{{Op::Append, 100, "grew 4196"}};
    QTest::newRow("link: its file renamed over") << true << Steps{{Op::RenameOver, 0, "replaced"}};
    QTest::newRow("link: its file unlinked, then a new one")
        << true << Steps{{Op::Unlink, 0, "deleted"}, {Op::Create, 0, "replaced"}};
    // The other file has the same length and the same bytes as the first, so only its being a
    // different file can give it away.
    QTest::newRow("link: pointed elsewhere") << true << Steps{{Op::Retarget, 0, "replaced"}};
}

void TestFileWatcher::tellsEachChangeOnALocalFile() {
    QFETCH(bool, throughLink);
    QFETCH(Steps, steps);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("data")));
    const QByteArray real = writeFile(dir, QStringLiteral("data/file.bin"), QByteArray(4096, 'a'));
    QVERIFY(!real.isEmpty());
    QByteArray path = real;
    if (throughLink) {
        path = native(dir, QStringLiteral("link.bin"));
        // The target is relative, so it is resolved from the folder that holds the link.
        QVERIFY(::symlink("data/file.bin", path.constData()) == 0);
    }
    // The program that writes the file, as a logger keeps its descriptor.
    const int writer = ::open(real.constData(), O_WRONLY | O_CLOEXEC);
    QVERIFY(writer >= 0);
    // QVERIFY and QCOMPARE return from the function on failure; the guard closes the descriptor on
    // those paths too.
    const auto closeWriter = qScopeGuard([writer] { ::close(writer); });
    // Declared before the watcher, so it is destroyed after it.
    const std::unique_ptr<ViewedFile> file = PosixFileSystem().openReadOnly(path);

    FileWatcher watcher;
    Told told(watcher);
    watcher.watch(path, *file);
    QCOMPARE(watcher.method(), FileWatcher::Method::Events);

    QStringList expected;
    for (const Step &step : steps) {
        switch (step.op) {
        case Op::Append:
            // The descriptor has no O_APPEND and starts at offset 0, so without this seek the
            // first append would overwrite the start of the file and leave its length at 4096.
            QVERIFY(::lseek(writer, 0, SEEK_END) >= 0);
            QCOMPARE(::write(writer, QByteArray(step.arg, 'b').constData(), step.arg),
                     ssize_t(step.arg));
            break;
        case Op::Rewrite:
            // The offset is honoured because the writer was opened without O_APPEND; on Linux,
            // pwrite on an appending descriptor writes at the end whatever the offset.
            QCOMPARE(::pwrite(writer, "XYZ", 3, 10), ssize_t(3));
            break;
        case Op::Truncate:
            QVERIFY(::ftruncate(writer, step.arg) == 0);
            break;
        case Op::RenameOver:
            // Written under another name first, so that the rename swaps the files in one step and
            // the path never lacks a file.
            writeFile(dir, QStringLiteral("data/new.tmp"), QByteArray(100, 'n'));
            QVERIFY(::rename(native(dir, QStringLiteral("data/new.tmp")).constData(),
                             real.constData()) == 0);
            break;
        case Op::MoveAway:
            QVERIFY(::rename(real.constData(),
                             native(dir, QStringLiteral("data/moved.bin")).constData()) == 0);
            break;
        case Op::Unlink:
            QVERIFY(::unlink(real.constData()) == 0);
            break;
        case Op::Create:
            // The writer still holds the unlinked file open, so its inode is in use and the new
            // file cannot be given the same number.
            writeFile(dir, QStringLiteral("data/file.bin"), QByteArray(50, 'c'));
            break;
        case Op::Retarget:
            writeFile(dir, QStringLiteral("data/other.bin"), QByteArray(4096, 'a'));
            // Only for rows that go through the link, where path is the link. The rename replaces
            // the link itself and not the file it points to, so the path goes from one target to
            // the other without a gap.
            QVERIFY(::symlink("data/other.bin", native(dir, QStringLiteral("new.lnk"))) == 0);
            QVERIFY(::rename(native(dir, QStringLiteral("new.lnk")).constData(),
                             path.constData()) == 0);
            break;
        }
        expected << step.told;
        // Waiting after each step keeps the changes apart: the next one is made only when this one
        // has been told, so two appends cannot be reported as one.
        QTRY_COMPARE_WITH_TIMEOUT(told.lines, expected, EventBoundMs);
    }
    // Still told by events: no timer runs once the changes are told.
    QCOMPARE(watcher.method(), FileWatcher::Method::Events);
}

void TestFileWatcher::folderMadeAgainIsWatchedAgain() {
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    const QByteArray path = writeFile(dir, QStringLiteral("sub/file.bin"), "12345");
    const std::unique_ptr<ViewedFile> file = PosixFileSystem().openReadOnly(path);
    FileWatcher watcher;
    Told told(watcher);
    watcher.watch(path, *file);

    // The folder renamed: its watch no longer sees the path, so it is polled.
    QVERIFY(::rename(native(dir, QStringLiteral("sub")).constData(),
                     native(dir, QStringLiteral("gone")).constData()) == 0);
    // The file still exists in the renamed folder, but its path no longer leads to it, and that
    // counts as deleted.
    QTRY_COMPARE_WITH_TIMEOUT(told.lines, QStringList{"deleted"}, EventBoundMs);
    QCOMPARE(watcher.method(), FileWatcher::Method::Poll);

    // Made again with a file in it: the next poll finds both.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    // As long as the old content, five bytes, so the length alone would not show that this is
    // another file. No event loop runs between mkdir and checkNow, so no timer can look in
    // between.
    writeFile(dir, QStringLiteral("sub/file.bin"), "67890");
    watcher.checkNow();
    QCOMPARE(told.lines, (QStringList{"deleted", "replaced"}));
    // Polling was only a stopgap: once the folder is back, the watcher returns to events.
    QCOMPARE(watcher.method(), FileWatcher::Method::Events);

    // Its new folder is the one watched.
    QVERIFY(::unlink(path.constData()) == 0);
    QTRY_COMPARE_WITH_TIMEOUT(told.lines, (QStringList{"deleted", "replaced", "deleted"}),
                              EventBoundMs);
}

void TestFileWatcher::aSlotReopensTheReplacedFile() {
    // What following a file means: a slot opens what the path names now and
    // watches it in place of the file it had.
    QTemporaryDir dir;
    const QByteArray path = writeFile(dir, QStringLiteral("capture.bin"), "first");
    std::unique_ptr<ViewedFile> file = PosixFileSystem().openReadOnly(path);
    FileWatcher watcher;
    Told told(watcher);
    // Runs inside the emission of replaced, so watch() must stand being called from there. Told
    // was connected earlier, so its line is recorded before this slot runs. The old file is
    // released only by the last assignment, after the watcher has been given the new one.
    QObject::connect(&watcher, &FileWatcher::replaced, &watcher, [&] {
        std::unique_ptr<ViewedFile> reopened = PosixFileSystem().openReadOnly(path);
        watcher.watch(path, *reopened);
        file = std::move(reopened);
    });
    watcher.watch(path, *file);

    writeFile(dir, QStringLiteral("capture.new"), "second");
    QVERIFY(::rename(native(dir, QStringLiteral("capture.new")).constData(), path.constData()) ==
            0);
    QTRY_COMPARE_WITH_TIMEOUT(told.lines, QStringList{"replaced"}, EventBoundMs);
    // "second" has 6 bytes where "first" had 5, so the slot has opened the new file.
    QCOMPARE(file->length(), 6);

    const int writer = ::open(path.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
    QVERIFY(writer >= 0);
    QCOMPARE(::write(writer, " and more", 9), ssize_t(9));
    ::close(writer);
    // Counted from the new file's length: 6 + 9 = 15.
    QTRY_COMPARE_WITH_TIMEOUT(told.lines, (QStringList{"replaced", "grew 15"}), EventBoundMs);
}

void TestFileWatcher::aNewWatchForgetsTheOldFile() {
    QTemporaryDir dir;
    const QByteArray first = writeFile(dir, QStringLiteral("first.bin"), "1");
    const QByteArray second = writeFile(dir, QStringLiteral("second.bin"), "22");
    const QByteArray third = writeFile(dir, QStringLiteral("third.bin"), "333");
    const std::unique_ptr<ViewedFile> one = PosixFileSystem().openReadOnly(first);
    const std::unique_ptr<ViewedFile> two = PosixFileSystem().openReadOnly(second);
    const std::unique_ptr<ViewedFile> three = PosixFileSystem().openReadOnly(third);
    // Returns a result instead of using QVERIFY, which would return from the lambda and not from
    // the test.
    const auto append = [](const QByteArray &path) {
        const int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
        const bool written = fd >= 0 && ::write(fd, "+", 1) == 1;
        if (fd >= 0)
            ::close(fd);
        return written;
    };
    FileWatcher watcher;
    Told told(watcher);

    watcher.watch(first, *one);
    watcher.watch(second, *two);
    QCOMPARE(watcher.path(), second);
    // These changes to the first file would read "grew 2" or "deleted" if it were still watched.
    // They come before the append to the second file, whose length goes from 2 to 3.
    QVERIFY(append(first));
    QVERIFY(::unlink(first.constData()) == 0);
    QVERIFY(append(second));
    QTRY_COMPARE_WITH_TIMEOUT(told.lines, QStringList{"grew 3"}, EventBoundMs);

    // Stopping is not final: the same watcher is given a third file below, whose length goes from
    // 3 to 4.
    watcher.stop();
    QCOMPARE(watcher.method(), FileWatcher::Method::None);
    QVERIFY(append(second));
    watcher.checkNow(); // nothing to check
    watcher.watch(third, *three);
    QVERIFY(append(third));
    QTRY_COMPARE_WITH_TIMEOUT(told.lines, (QStringList{"grew 3", "grew 4"}), EventBoundMs);
}

void TestFileWatcher::pollsAFileOnFuse() {
    EioMount fuse;
    // A machine where the mount cannot be made skips the test instead of failing it.
    if (!fuse.mount(4096, 0, 0))
        QSKIP(qPrintable(fuse.skipReason()));
    const QByteArray path = fuse.filePath();
    const std::unique_ptr<ViewedFile> file = PosixFileSystem().openReadOnly(path);
    FileWatcher watcher;
    Told told(watcher);
    watcher.watch(path, *file);
    QCOMPARE(watcher.method(), FileWatcher::Method::Poll);

    // The poll's timer calls checkNow once a second; the test calls it itself.
    watcher.checkNow();
    // The first check after watch() stays silent, as the file is still as it was when the watch
    // began.
    QCOMPARE(told.lines, QStringList());
    QVERIFY(::truncate(path.constData(), 8192) == 0);
    watcher.checkNow();
    QCOMPARE(told.lines, QStringList{"grew 8192"});
    QVERIFY(::truncate(path.constData(), 100) == 0);
    watcher.checkNow();
    QCOMPARE(told.lines, (QStringList{"grew 8192", "shrank 100"}));
    // Leaves the access time alone and sets the modification time to a fixed second in the past.
    // The length stays 100, so only the time differs, and an older time must count as a change
    // just as a newer one would.
    const timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
    QVERIFY(::utimensat(AT_FDCWD, path.constData(), times, 0) == 0);
    watcher.checkNow();
    // The second check must add nothing: a change is told once, and the new time is then the one
    // compared against.
    watcher.checkNow();
    QCOMPARE(told.lines, (QStringList{"grew 8192", "shrank 100", "changed in place"}));
    QCOMPARE(watcher.method(), FileWatcher::Method::Poll);
}

void TestFileWatcher::pollsADisk() {
    QTemporaryDir dir;
    const QByteArray image = writeFile(dir, QStringLiteral("disk.img"), diskBytes());
    LoopDevice disk;
    if (!disk.attach(image))
        QSKIP(qPrintable(disk.skipReason()));
    // A node of the disk's own in the test's folder, so that the path can go.
    struct stat st {};
    // st_rdev is the device that the node stands for, unlike st_dev, the file system it lies on. A
    // second node made with it opens the same disk.
    QVERIFY(::stat(disk.path().constData(), &st) == 0);
    const QByteArray node = native(dir, QStringLiteral("disk"));
    if (::mknod(node.constData(), S_IFBLK | 0600, st.st_rdev) != 0)
        QSKIP("no block device node can be made in the temporary folder");
    const std::unique_ptr<ViewedFile> file = PosixFileSystem().openReadOnly(node);
    FileWatcher watcher;
    Told told(watcher);
    watcher.watch(node, *file);
    QCOMPARE(watcher.method(), FileWatcher::Method::Poll);

    watcher.checkNow();
    QCOMPARE(told.lines, QStringList());
    // The disk grows: its image is extended and the loop device told so.
    QVERIFY(::truncate(image.constData(), 2 * 1024 * 1024) == 0);
    // The loop device keeps its old capacity until losetup -c makes it read the image's size
    // again.
    QCOMPARE(QProcess::execute(QStringLiteral("losetup"),
                               {QStringLiteral("-c"), QFile::decodeName(disk.path())}),
             0);
    watcher.checkNow();
    // 2 * 1024 * 1024 = 2097152. stat gives no size for a block device, so this length has to come
    // from the device itself.
    QCOMPARE(told.lines, QStringList{"grew 2097152"});

    QVERIFY(::unlink(node.constData()) == 0);
    watcher.checkNow();
    QCOMPARE(told.lines, (QStringList{"grew 2097152", "deleted"}));
    // The node has the same device number as before, yet a path that comes back after "deleted" is
    // told as replaced.
    QVERIFY(::mknod(node.constData(), S_IFBLK | 0600, st.st_rdev) == 0);
    watcher.checkNow();
    QCOMPARE(told.lines, (QStringList{"grew 2097152", "deleted", "replaced"}));
}

// Starts a QCoreApplication, which gives the event loop the waiting tests need without a display.
// The moc file is included below because the Q_OBJECT class is defined in this source and not in a
// header.
QTEST_GUILESS_MAIN(TestFileWatcher)
#include "tst_file_watcher.moc"

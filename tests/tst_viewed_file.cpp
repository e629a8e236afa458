#include "app/viewed_file.h"
#include "support/eio_mount.h"
#include "support/loop_device.h"
#include "support/recorders.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <system_error>
#include <unistd.h>

class TestViewedFile : public QObject {
    Q_OBJECT
private slots:
    void aFailureOutsideTheAskedBytesDoesNotFailTheRead_data();
    void aFailureOutsideTheAskedBytesDoesNotFailTheRead();
    // The print job reads 16 bytes at a time; the file serves such reads from a
    // read-ahead window and must never serve bytes the file no longer holds.
    void smallReads();
    void shrunkFileGivesShortRead();
    void rewrittenFileIsReadAfresh();
    void duplicateSharesNothingMutable();
    void onlyRegularFilesAndBlockDevicesOpen_data();
    void onlyRegularFilesAndBlockDevicesOpen();
    void blockDeviceReadsLikeAFile();
    void blockDeviceShowsWhatTheDiskHoldsOnceTheLengthIsAsked();
    void readBufferStaysPageAlignedAndKeepsItsBytes();
};

void TestViewedFile::aFailureOutsideTheAskedBytesDoesNotFailTheRead_data() {
    QTest::addColumn<qint64>("pos");
    QTest::addColumn<qint64>("n");
    QTest::addColumn<int>("error"); // 0: the read gives n bytes
    QTest::newRow("a line before the bad range") << qint64(0) << qint64(16) << 0;
    QTest::newRow("a page before it") << qint64(0) << qint64(256) << 0;
    QTest::newRow("the last line before it") << qint64(4080) << qint64(16) << 0;
    QTest::newRow("a line inside it") << qint64(4096) << qint64(16) << EIO;
    QTest::newRow("a page across its start") << qint64(4000) << qint64(256) << EIO;
    QTest::newRow("a page after it") << qint64(8192) << qint64(256) << 0;
    QTest::newRow("a direct read before it") << qint64(0) << qint64(4096) << 0;
}

/// The read-ahead window reads 64 KiB at once: a bad sector anywhere in it
/// must fail only the reads that ask for it.
void TestViewedFile::aFailureOutsideTheAskedBytesDoesNotFailTheRead() {
    QFETCH(qint64, pos);
    QFETCH(qint64, n);
    QFETCH(int, error);
    EioMount disk;
    if (!disk.mount(16384, 4096, 8192))
        QSKIP(qPrintable(disk.skipReason()));
    auto file = PosixFileSystem().openReadOnly(disk.filePath());
    QCOMPARE(file->length(), 16384);
    QByteArray buf(n, '\0');
    int failedWith = 0;
    int64_t got = -1;
    try {
        got = file->readAt(pos, buf.data(), n);
    } catch (const std::system_error &e) {
        failedWith = e.code().value();
    }
    QCOMPARE(failedWith, error);
    if (error == 0) {
        QCOMPARE(got, n);
        for (int64_t i = 0; i < n; ++i)
            QCOMPARE(static_cast<unsigned char>(buf.at(qsizetype(i))),
                     static_cast<unsigned char>(pos + i));
    }
}

void TestViewedFile::smallReads() {
    QTemporaryDir dir;
    const QByteArray bytes = countingBytes(200000);
    auto file = PosixFileSystem().openReadOnly(writeFile(dir, QStringLiteral("a"), bytes));
    char buf[16];
    for (int64_t pos :
         {int64_t(0), int64_t(16), int64_t(65530), int64_t(65536), int64_t(5), int64_t(199990)}) {
        const int64_t got = file->readAt(pos, buf, 16);
        const int64_t want = std::min<int64_t>(16, bytes.size() - pos);
        QCOMPARE(got, want);
        QCOMPARE(QByteArray(buf, int(got)), bytes.mid(pos, want));
    }
    QCOMPARE(file->readAt(200000, buf, 16), int64_t(0));
}

void TestViewedFile::shrunkFileGivesShortRead() {
    QTemporaryDir dir;
    const QByteArray path = writeFile(dir, QStringLiteral("b"), countingBytes(4096));
    auto file = PosixFileSystem().openReadOnly(path);
    char buf[16];
    QCOMPARE(file->readAt(0, buf, 16), int64_t(16)); // fills the window
    QCOMPARE(::truncate(path.constData(), 40), 0);
    QCOMPARE(file->length(), int64_t(40));
    QCOMPARE(file->readAt(32, buf, 16), int64_t(8));
    QCOMPARE(file->readAt(48, buf, 16), int64_t(0));
}

void TestViewedFile::rewrittenFileIsReadAfresh() {
    QTemporaryDir dir;
    const QByteArray path = writeFile(dir, QStringLiteral("c"), QByteArray(4096, 'a'));
    auto file = PosixFileSystem().openReadOnly(path);
    char buf[16];
    QCOMPARE(file->readAt(0, buf, 16), int64_t(16));
    {
        QFile f(QString::fromLocal8Bit(path));
        QVERIFY(f.open(QIODevice::ReadWrite));
        f.seek(16);
        f.write(QByteArray(16, 'b'));
    }
    // A change the size does not show: the change time does.
    file->length();
    QCOMPARE(file->readAt(16, buf, 16), int64_t(16));
    QCOMPARE(QByteArray(buf, 16), QByteArray(16, 'b'));
}

/// A duplicate is for another thread: its read-ahead window and its
/// descriptor are its own.
void TestViewedFile::duplicateSharesNothingMutable() {
    QTemporaryDir dir;
    const QByteArray path = writeFile(dir, QStringLiteral("d"), QByteArray(8192, 'a'));
    auto file = PosixFileSystem().openReadOnly(path);
    std::unique_ptr<ViewedFile> copy = file->duplicate();
    QVERIFY(copy);
    char buf[16];
    QCOMPARE(file->readAt(0, buf, 16), int64_t(16)); // fills the original's window
    {
        QFile f(QString::fromLocal8Bit(path));
        QVERIFY(f.open(QIODevice::ReadWrite));
        QCOMPARE(f.write(QByteArray(16, 'b')), 16);
    }
    // The duplicate reads the file as it is; the original's window, which
    // serves until its length is asked again, was not touched by that read.
    QCOMPARE(copy->readAt(0, buf, 16), int64_t(16));
    QCOMPARE(QByteArray(buf, 16), QByteArray(16, 'b'));
    QCOMPARE(file->readAt(0, buf, 16), int64_t(16));
    QCOMPARE(QByteArray(buf, 16), QByteArray(16, 'a'));
    // Closing one leaves the other open, a duplicate of a duplicate too.
    file.reset();
    std::unique_ptr<ViewedFile> second = copy->duplicate();
    copy.reset();
    QCOMPARE(second->length(), int64_t(8192));
    QCOMPARE(second->readAt(4096, buf, 16), int64_t(16));
    QCOMPARE(QByteArray(buf, 16), QByteArray(16, 'a'));
    QVERIFY(second->mappable());
    QCOMPARE(second->mapAt(0, 16).size(), int64_t(16));
}

namespace {
/// The kind of file at the path opened: made in a temporary folder, or a
/// device of the system.
enum class Kind { File, Directory, Fifo, Socket, Device };
} // namespace
Q_DECLARE_METATYPE(Kind)

void TestViewedFile::onlyRegularFilesAndBlockDevicesOpen_data() {
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QByteArray>("device"); // the device's path
    QTest::addColumn<bool>("viewable");
    QTest::addColumn<int>("openError"); // 0: the open succeeds
    QTest::newRow("regular file") << Kind::File << QByteArray() << true << 0;
    QTest::newRow("directory") << Kind::Directory << QByteArray() << false << EINVAL;
    QTest::newRow("FIFO without a writer: no wait")
        << Kind::Fifo << QByteArray() << false << EINVAL;
    QTest::newRow("/dev/null") << Kind::Device << QByteArray("/dev/null") << false << EINVAL;
    QTest::newRow("/dev/zero") << Kind::Device << QByteArray("/dev/zero") << false << EINVAL;
    QTest::newRow("socket") << Kind::Socket << QByteArray() << false << ENXIO;
}

/// The viewer checks the kind by path; the open checks it again on the handle,
/// should the path have changed between the two.
void TestViewedFile::onlyRegularFilesAndBlockDevicesOpen() {
    QFETCH(Kind, kind);
    QFETCH(QByteArray, device);
    QFETCH(bool, viewable);
    QFETCH(int, openError);
    QTemporaryDir dir;
    QByteArray path = device;
    int socketFd = -1;
    if (kind == Kind::File) {
        path = writeFile(dir, QStringLiteral("file"), "x");
    } else if (kind == Kind::Directory) {
        path = QFile::encodeName(dir.path());
    } else if (kind == Kind::Fifo) {
        path = QFile::encodeName(dir.filePath(QStringLiteral("fifo")));
        QVERIFY(::mkfifo(path.constData(), 0600) == 0);
    } else if (kind == Kind::Socket) {
        path = QFile::encodeName(dir.filePath(QStringLiteral("socket")));
        socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        QVERIFY(size_t(path.size()) < sizeof address.sun_path);
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        QVERIFY(::bind(socketFd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0);
    }
    PosixFileSystem files;
    const PathInfo info = files.pathInfo(path);
    QVERIFY(info.exists);
    QCOMPARE(info.viewable(), viewable);
    QVERIFY(!info.blockDevice);
    int error = 0;
    try {
        files.openReadOnly(path);
    } catch (const std::system_error &e) {
        error = e.code().value();
    }
    if (socketFd >= 0)
        ::close(socketFd);
    QCOMPARE(error, openError);
}

void TestViewedFile::blockDeviceReadsLikeAFile() {
    QTemporaryDir dir;
    const QByteArray bytes = diskBytes();
    LoopDevice disk;
    if (!disk.attach(writeFile(dir, QStringLiteral("disk.img"), bytes)))
        QSKIP(qPrintable(disk.skipReason()));
    PosixFileSystem files;
    const PathInfo info = files.pathInfo(disk.path());
    QVERIFY(info.exists);
    QVERIFY(info.blockDevice);
    QVERIFY(!info.regular);
    QVERIFY(info.viewable());

    auto file = files.openReadOnly(disk.path());
    QCOMPARE(file->length(), 1049088);
    char line[16];
    QCOMPARE(file->readAt(0x80010, line, 16), 16);
    QCOMPARE(QByteArray(line, 10), QByteArray("at 0x80010"));
    QByteArray page(256, '\0');
    QCOMPARE(file->readAt(0x80000, page.data(), 256), 256);
    QCOMPARE(page, bytes.mid(0x80000, 256));
    QCOMPARE(file->readAt(1049088 - 8, line, 16), 8); // short at the device's end
    QCOMPARE(QByteArray(line, 8), bytes.right(8));
    // Its times tell nothing of the disk's content: the search must read again.
    QVERIFY(!file->identity());
}

/// A device node's times stay as they are when the disk is written, so the
/// read-ahead window cannot tell that it is stale: it lasts until the length
/// is asked again, as every page drawn does.
void TestViewedFile::blockDeviceShowsWhatTheDiskHoldsOnceTheLengthIsAsked() {
    QTemporaryDir dir;
    LoopDevice disk;
    if (!disk.attach(writeFile(dir, QStringLiteral("disk.img"), diskBytes())))
        QSKIP(qPrintable(disk.skipReason()));
    auto file = PosixFileSystem().openReadOnly(disk.path());
    QCOMPARE(file->length(), 1049088);
    char line[16];
    QCOMPARE(file->readAt(0x80010, line, 16), 16); // fills the window
    QCOMPARE(QByteArray(line, 10), QByteArray("at 0x80010"));

    const int writer = ::open(disk.path().constData(), O_RDWR);
    QVERIFY(writer >= 0);
    QCOMPARE(::pwrite(writer, "written now", 11, 0x80010), ssize_t(11));
    ::close(writer);

    QCOMPARE(file->length(), 1049088);
    QCOMPARE(file->readAt(0x80010, line, 16), 16);
    QCOMPARE(QByteArray(line, 11), QByteArray("written now"));
}

void TestViewedFile::readBufferStaysPageAlignedAndKeepsItsBytes() {
    const auto aligned = [](const ReadBuffer &b) {
        return reinterpret_cast<uintptr_t>(b.data()) % ReadBuffer::Alignment == 0;
    };
    ReadBuffer buffer(100);
    QVERIFY(aligned(buffer));
    std::memcpy(buffer.data(), "abcdefghij", 10);
    buffer.resize(10);
    // Growing moves the bytes to new storage, aligned as well.
    buffer.resize(3 * 1024 * 1024 + 7);
    QVERIFY(aligned(buffer));
    QCOMPARE(buffer.size(), int64_t(3 * 1024 * 1024 + 7));
    QCOMPARE(QByteArray(buffer.data(), 10), QByteArray("abcdefghij"));
    buffer.clear();
    QVERIFY(buffer.isEmpty());
    QVERIFY(buffer.data() == nullptr);
}

QTEST_APPLESS_MAIN(TestViewedFile)
#include "tst_viewed_file.moc"

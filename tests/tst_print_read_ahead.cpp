#include "app/viewed_file.h"
#include "support/recorders.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

/// The print job reads 16 bytes at a time; the file layer serves such reads
/// from a read-ahead window and must never serve bytes the file no longer holds.
class TestPrintReadAhead : public QObject {
    Q_OBJECT
private slots:
    void smallReads();
    void shrunkFileGivesShortRead();
    void rewrittenFileIsReadAfresh();
};

void TestPrintReadAhead::smallReads() {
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

void TestPrintReadAhead::shrunkFileGivesShortRead() {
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

void TestPrintReadAhead::rewrittenFileIsReadAfresh() {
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

QTEST_GUILESS_MAIN(TestPrintReadAhead)
#include "tst_print_read_ahead.moc"

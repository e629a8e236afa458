#include "app/viewed_file.h"
#include "support/recorders.h"

#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace std::chrono_literals;

class TestViewedFile : public QObject {
    Q_OBJECT
private slots:
    void recentLengthIsKeptForItsIntervalButReadsStayFresh();
    void zeroIntervalAsksEveryTime();
};

void TestViewedFile::recentLengthIsKeptForItsIntervalButReadsStayFresh() {
    QTemporaryDir dir;
    const QByteArray path = writeFile(dir, QStringLiteral("f.bin"), countingBytes(4096));
    auto file = PosixFileSystem().openReadOnly(path);
    RecentLengthFile recent(*file, 1h);
    QCOMPARE(recent.length(), 4096);

    QVERIFY(::truncate(path.constData(), 100) == 0);
    QCOMPARE(recent.length(), 4096); // within the interval
    char buf[16];
    QCOMPARE(recent.readAt(4000, buf, 16), 0); // a read past the new end is short
    QCOMPARE(recent.readAt(90, buf, 16), 10);
    QCOMPARE(file->length(), 100);
}

void TestViewedFile::zeroIntervalAsksEveryTime() {
    QTemporaryDir dir;
    const QByteArray path = writeFile(dir, QStringLiteral("g.bin"), countingBytes(300));
    auto file = PosixFileSystem().openReadOnly(path);
    RecentLengthFile recent(*file, 0ns);
    QCOMPARE(recent.length(), 300);
    QVERIFY(::truncate(path.constData(), 5000) == 0);
    QCOMPARE(recent.length(), 5000);
}

QTEST_APPLESS_MAIN(TestViewedFile)
#include "tst_viewed_file.moc"

#include "app/view_state.h"
#include "support/viewer_rig.h"
#include "view/renderer.h"
#include "view/viewer.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

using Op = RecordingSurface::Op;

class TestViewer : public QObject {
    Q_OBJECT
private slots:
    void init();

    void openShowsTheFirstPageAndTheLabels();
    void scrollMaximum_data();
    void scrollMaximum();
    void groupThousands_data();
    void groupThousands();
    void tenGibibyteSparseFileOpensAtOnce();
    void failedOpenKeepsThePreviousFile_data();
    void failedOpenKeepsThePreviousFile();
    void unreadableFileWithRealPermissions();
    void openDialog();
    void commandLineKeepsCaseAndLeadingBlanks();
    void unusualFileNamesOpen_data();
    void unusualFileNamesOpen();
    void closeFile();
    void dropsWhileMinimized();

private:
    QByteArray file(const QString &name, int64_t length);
    void openPath(const QByteArray &path);

    QTemporaryDir dir_;
    std::unique_ptr<ViewerRig> rig_;
    ViewState *st_ = nullptr;
    RecordingSurface *surface_ = nullptr;
    RecordingMessages *messages_ = nullptr;
    Renderer *renderer_ = nullptr;
    FaultyFileSystem *files_ = nullptr;
    FakeViewerUi *ui_ = nullptr;
    Viewer *viewer_ = nullptr;
};

void TestViewer::init() {
    rig_ = std::make_unique<ViewerRig>();
    st_ = &rig_->st;
    surface_ = &rig_->surface;
    messages_ = &rig_->messages;
    renderer_ = &rig_->renderer;
    files_ = &rig_->files;
    ui_ = &rig_->ui;
    viewer_ = &rig_->viewer;
}

QByteArray TestViewer::file(const QString &name, int64_t length) {
    return writeFile(dir_, name, countingBytes(length));
}

void TestViewer::openPath(const QByteArray &path) {
    st_->OpenFromCommand = true;
    st_->PendingOpenPath = path;
    viewer_->OpenFileCommand();
}

void TestViewer::openShowsTheFirstPageAndTheLabels() {
    const QByteArray path = file(QStringLiteral("thousand.bin"), 1000);
    ui_->findNextEnabled = true;
    st_->SearchPos = 77; // left by a search of another file
    st_->SearchFound = true;
    openPath(path);
    QCOMPARE(st_->OpenFileName, path);
    QCOMPARE(st_->ReadOffset, 1);
    QCOMPARE(st_->PageTopOffset, 1);
    QCOMPARE(surface_->textOps().size(), size_t(16));
    QCOMPARE(ui_->label4, QStringLiteral(" ") + QString::fromUtf8(path));
    QCOMPARE(ui_->label5, QStringLiteral("1,000 bytes"));
    QCOMPARE(ui_->minimum, 0);
    QCOMPARE(ui_->maximum, 3);
    QCOMPARE(ui_->smallChange, 1);
    QCOMPARE(ui_->largeChange, 4);
    QCOMPARE(ui_->value, 0);
    QVERIFY(ui_->viewControlsEnabled);
    QVERIFY(!ui_->findNextEnabled);
    QCOMPARE(st_->SearchPos, 0);
    QVERIFY(!st_->SearchFound);
    QVERIFY(!ui_->searchLabelVisible);
    QVERIFY(!st_->OpenFromCommand);
    QVERIFY(!st_->IgnoreScrollChange);
    QCOMPARE(messages_->beeps, 0);
}

void TestViewer::scrollMaximum_data() {
    QTest::addColumn<qint64>("length");
    QTest::addColumn<int>("maximum");
    QTest::newRow("100 bytes") << qint64(100) << 0;
    QTest::newRow("1000 bytes") << qint64(1000) << 3;
    QTest::newRow("8,388,352 bytes") << qint64(8388352) << 32767;
    // One position per page beyond the old 16-bit limit, so the thumb reaches every page.
    QTest::newRow("8 MiB") << qint64(8388608) << 32768;
    QTest::newRow("100 MiB") << qint64(100) * 1024 * 1024 << 409600;
    QTest::newRow("10 GiB") << qint64(10) * 1024 * 1024 * 1024 << 41943040;
    QTest::newRow("capped at the scroll bar's largest value") << (qint64(1) << 62) << 2147483647;
}

void TestViewer::scrollMaximum() {
    QFETCH(qint64, length);
    QFETCH(int, maximum);
    QCOMPARE(Viewer::scrollMaximumFor(length), maximum);
}

void TestViewer::groupThousands_data() {
    QTest::addColumn<qint64>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("1") << qint64(1) << QStringLiteral("1");
    QTest::newRow("999") << qint64(999) << QStringLiteral("999");
    QTest::newRow("1000") << qint64(1000) << QStringLiteral("1,000");
    QTest::newRow("1234567") << qint64(1234567) << QStringLiteral("1,234,567");
    QTest::newRow("10 GiB") << qint64(10737418240) << QStringLiteral("10,737,418,240");
}

void TestViewer::groupThousands() {
    QFETCH(qint64, value);
    QFETCH(QString, text);
    QCOMPARE(Viewer::groupThousands(value), text);
}

void TestViewer::tenGibibyteSparseFileOpensAtOnce() {
    const QByteArray path = writeFile(dir_, QStringLiteral("big.bin"), {});
    const int64_t length = int64_t(10) * 1024 * 1024 * 1024;
    QVERIFY(::truncate(path.constData(), length) == 0);
    openPath(path);
    QCOMPARE(ui_->label5, QStringLiteral("10,737,418,240 bytes"));
    QCOMPARE(ui_->maximum, 41943040);
    QCOMPARE(st_->PageBuffer.size(), 256);

    // The last page is reachable by offset: past 4 GiB nothing wraps.
    st_->ReadOffset = length - 255;
    int count = 256;
    surface_->ops.clear();
    renderer_->ReadAndShow(count);
    QCOMPARE(count, 256);
    const auto rows = surface_->textOps();
    QCOMPARE(rows.size(), size_t(16));
    QCOMPARE(st_->PageTopOffset, length - 255);
    QCOMPARE(rows.back().text.left(7), QByteArray(" FFFFF0"));
}

void TestViewer::failedOpenKeepsThePreviousFile_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("beeps");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("style");
    QTest::newRow("missing path") << "missing" << 1 << QString() << 0;
    QTest::newRow("directory") << "directory" << 1 << QString() << 0;
    QTest::newRow("fifo does not block") << "fifo" << 1 << QString() << 0;
    QTest::newRow("length zero") << "empty" << 1 << QStringLiteral("File Length is zero") << 16;
    QTest::newRow("open fails") << "denied" << 2
                                << QStringLiteral("Cannot open %1\r\n\r\n") +
                                       QString::fromLocal8Bit(strerror(EACCES))
                                << 48;
}

void TestViewer::failedOpenKeepsThePreviousFile() {
    QFETCH(QString, kind);
    QFETCH(int, beeps);
    QFETCH(QString, message);
    QFETCH(int, style);

    const QByteArray previous = file(QStringLiteral("previous.bin"), 4096);
    openPath(previous);
    st_->ReadOffset = 513;
    int count = 256;
    renderer_->ReadAndShow(count);
    ui_->findNextEnabled = true;

    QByteArray path;
    if (kind == QLatin1String("missing")) {
        path = QFile::encodeName(dir_.filePath(QStringLiteral("no-such-file")));
    } else if (kind == QLatin1String("directory")) {
        path = QFile::encodeName(dir_.path());
    } else if (kind == QLatin1String("fifo")) {
        path = QFile::encodeName(dir_.filePath(QStringLiteral("pipe")));
        ::unlink(path.constData());
        QVERIFY(::mkfifo(path.constData(), 0600) == 0);
    } else if (kind == QLatin1String("empty")) {
        path = file(QStringLiteral("empty.bin"), 0);
    } else {
        path = file(QStringLiteral("denied.bin"), 10);
        files_->failOpenWith = EACCES;
        message = message.arg(QString::fromUtf8(path));
    }
    surface_->ops.clear();
    openPath(path);

    QCOMPARE(messages_->beeps, beeps);
    if (message.isEmpty()) {
        QVERIFY(messages_->boxes.empty());
    } else {
        QCOMPARE(messages_->boxes.size(), size_t(1));
        QCOMPARE(messages_->boxes[0].text, message);
        QCOMPARE(messages_->boxes[0].style, style);
        QCOMPARE(messages_->boxes[0].title, QStringLiteral("Error!"));
        QCOMPARE(messages_->boxes[0].beepsBefore, 1);
    }
    QCOMPARE(st_->OpenFileName, previous);
    QVERIFY(st_->FileNumber);
    QCOMPARE(ui_->label4, QStringLiteral(" ") + QString::fromUtf8(previous));
    QCOMPARE(ui_->label5, QStringLiteral("4,096 bytes"));
    QVERIFY(ui_->findNextEnabled);
    QVERIFY(!st_->IgnoreScrollChange);
    QCOMPARE(st_->PageTopOffset, 513);
    // The previous file's page is still readable through its handle.
    st_->LastRenderOffset = -1;
    surface_->ops.clear();
    renderer_->RedrawPage();
    QCOMPARE(surface_->textOps().front().text.left(7), QByteArray(" 000200"));
}

void TestViewer::unreadableFileWithRealPermissions() {
    if (::geteuid() == 0)
        QSKIP("root reads any file; the open failure is covered through the file seam");
    const QByteArray path = file(QStringLiteral("secret.bin"), 10);
    QVERIFY(::chmod(path.constData(), 0) == 0);
    openPath(path);
    QCOMPARE(messages_->boxes.size(), size_t(1));
    QCOMPARE(messages_->boxes[0].text, QStringLiteral("Cannot open ") + QString::fromUtf8(path) +
                                           QStringLiteral("\r\n\r\n") +
                                           QString::fromLocal8Bit(strerror(EACCES)));
    QVERIFY(!st_->fileOpen());
}

void TestViewer::openDialog() {
    const QByteArray first = file(QStringLiteral("first.bin"), 300);
    ui_->dialogPath = first;
    ui_->dialogTitle = QStringLiteral("first.bin");
    viewer_->OpenFileCommand();
    QCOMPARE(ui_->dialogShown, 1);
    QCOMPARE(st_->OpenFileName, first);
    QCOMPARE(messages_->beeps, 0);

    ui_->dialogCancelled = true;
    viewer_->OpenFileCommand();
    QCOMPARE(messages_->beeps, 1);
    QCOMPARE(st_->OpenFileName, first);
    QVERIFY(!st_->IgnoreScrollChange);

    ui_->dialogCancelled = false;
    ui_->dialogTitle.clear();
    viewer_->OpenFileCommand();
    QCOMPARE(messages_->beeps, 1); // no file chosen: no beep
    QVERIFY(!st_->IgnoreScrollChange);
}

void TestViewer::commandLineKeepsCaseAndLeadingBlanks() {
    viewer_->setCommandLine("  /Tmp/MixedCase.bin   ");
    QVERIFY(st_->OpenFromCommand);
    QCOMPARE(st_->PendingOpenPath, QByteArray("  /Tmp/MixedCase.bin"));

    init();
    viewer_->setCommandLine("   ");
    QVERIFY(!st_->OpenFromCommand);
}

void TestViewer::unusualFileNamesOpen_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("not valid UTF-8") << QByteArray("caf\xe9-\xff.bin");
    QTest::newRow("dot-file") << QByteArray(".hidden");
    QTest::newRow("looks like markup") << QByteArray("<b>x<i>&amp;");
    QTest::newRow("blanks inside") << QByteArray("a b  c.bin");
}

void TestViewer::unusualFileNamesOpen() {
    QFETCH(QByteArray, name);
    const QByteArray path = QFile::encodeName(dir_.path()) + '/' + name;
    FILE *f = ::fopen(path.constData(), "wb");
    QVERIFY(f);
    ::fputs("some bytes", f);
    ::fclose(f);
    openPath(path);
    QCOMPARE(st_->OpenFileName, path);
    QVERIFY(ui_->label4.endsWith(QFile::decodeName(name)));
    QCOMPARE(messages_->beeps, 0);
    viewer_->windowMinimized();
    QCOMPARE(ui_->caption, QStringLiteral("Nibbler - ") + QFile::decodeName(name));
    viewer_->CloseFileCommand();
    ::unlink(path.constData()); // QTemporaryDir cannot remove a name that is not UTF-8
}

void TestViewer::closeFile() {
    openPath(file(QStringLiteral("c.bin"), 500));
    ui_->caption = QStringLiteral("something else");
    surface_->ops.clear();
    viewer_->CloseFileCommand();
    QVERIFY(!st_->fileOpen());
    QVERIFY(!st_->FileNumber);
    QCOMPARE(ui_->caption, QStringLiteral("Nibbler"));
    QCOMPARE(ui_->label4, QString());
    QCOMPARE(ui_->label5, QString());
    QVERIFY(!ui_->viewControlsEnabled);
    QCOMPARE(surface_->count(Op::Clear), 1);
    // The scroll bar keeps its range.
    QCOMPARE(ui_->maximum, 1);

    viewer_->CloseFileCommand(); // with no file open: only the display and labels
    QCOMPARE(surface_->count(Op::Clear), 2);
}

void TestViewer::dropsWhileMinimized() {
    const QByteArray shown = file(QStringLiteral("shown.bin"), 600);
    openPath(shown);

    viewer_->filesDropped({file(QStringLiteral("ignored.bin"), 10)});
    QVERIFY(st_->DroppedFileName.isEmpty()); // not minimized: no drop target

    viewer_->windowMinimized();
    QCOMPARE(ui_->caption, QStringLiteral("Nibbler - shown.bin"));
    QVERIFY(viewer_->acceptsDrops());

    const QString longName = QString(200, QLatin1Char('n')) + QStringLiteral(".bin");
    const QByteArray last = file(longName, 77);
    viewer_->filesDropped(
        {file(QStringLiteral("one.bin"), 10), file(QStringLiteral("two.bin"), 20), last});
    QCOMPARE(st_->DroppedFileName, last);
    QCOMPARE(ui_->caption, QStringLiteral("Nibbler - ") + longName);
    QCOMPARE(st_->OpenFileName, shown); // opened only on restore

    viewer_->windowRestored();
    QVERIFY(!viewer_->acceptsDrops());
    QCOMPARE(ui_->caption, QStringLiteral("Nibbler"));
    QCOMPARE(st_->OpenFileName, last);
    QCOMPARE(ui_->label5, QStringLiteral("77 bytes"));
    QVERIFY(st_->DroppedFileName.isEmpty());

    // Restoring without a drop opens nothing.
    viewer_->windowMinimized();
    viewer_->windowRestored();
    QCOMPARE(st_->OpenFileName, last);
    QCOMPARE(messages_->beeps, 0);
}

QTEST_APPLESS_MAIN(TestViewer)
#include "tst_viewer.moc"

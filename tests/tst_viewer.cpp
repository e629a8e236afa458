/*
 * Drives the viewer through a rig of recorded surface, window values and messages, and checks what
 * opening, scrolling, dropping and closing files leave behind in them. The tests share one
 * temporary directory for the whole run but get a new rig for each test or data row, so files
 * outlive the rows while counters of beeps and boxes start afresh. Paths are handled as raw bytes,
 * because file names need not be valid UTF-8. A typical test creates a file or device, opens it by
 * command line, dialog or drop, then compares document, labels, scroll range, drawn rows and
 * standard error text.
 */
#include "app/colours.h"
#include "app/message_service.h"
#include "app/thousands.h"
#include "app/viewed_document.h"
#include "app/visible_text.h"
#include "search/search_controller.h"
#include "support/as_nobody.h"
#include "support/eio_mount.h"
#include "support/loop_device.h"
#include "support/message_checks.h"
#include "support/ui/viewer_rig.h"
#include "view/byte_cursor.h"
#include "view/renderer.h"
#include "view/scroll_mapping.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

using Op = RecordingSurface::Op;

namespace {
/// What a path to open names.
enum class Kind {
    File,
    Empty,
    Missing,
    Vanished, ///< there when dragged, gone at the drop
    Directory,
    Fifo,
    NullDevice,
    ZeroDevice,
    ThroughAFile, ///< a path on through a plain file
    Long,         ///< longer than a path may be
    Denied,       ///< the open is refused
    NoName,       ///< an empty path
    ProcFile,     ///< a file of /proc, whose length reads as 0
};

/// The name a test gives a file of the kind.
QString nameOf(Kind kind) {
    // Used to name the last entry of a drop, so the kinds listed are the ones
    // dropOnTheNormalWindow_data() uses. A new kind in that table needs its own case here, or its
    // name is the bare prefix "last-".
    switch (kind) {
    case Kind::File:
        return QStringLiteral("file");
    case Kind::Empty:
        return QStringLiteral("empty");
    case Kind::Vanished:
        return QStringLiteral("vanished");
    case Kind::Directory:
        return QStringLiteral("directory");
    case Kind::Fifo:
        return QStringLiteral("fifo");
    default:
        return QString();
    }
}
} // namespace
// The macro must stand at global scope, which is why the unnamed namespace is closed before it and
// opened again after it. It lets Kind serve as a column type for addColumn and QFETCH.
Q_DECLARE_METATYPE(Kind)

namespace {

/// What the program writes to standard error (file descriptor 2) while it lives.
class StandardErrorCapture {
public:
    // Keeps a duplicate of descriptor 2 and then points descriptor 2 at a temporary file, so
    // output that bypasses stdio is caught as well. If either the file or the duplicate could not
    // be had, standard error stays where it is.
    StandardErrorCapture()
        : file_(std::tmpfile())
        , saved_(::dup(STDERR_FILENO)) {
        // Text already buffered in stderr belongs to the time before the capture; without the
        // flush it could land in the temporary file.
        std::fflush(stderr);
        if (file_ && saved_ >= 0)
            ::dup2(::fileno(file_), STDERR_FILENO);
    }
    // A test that returns early through a failed QVERIFY or QCOMPARE never reaches take(), so the
    // destructor has to give standard error back too.
    ~StandardErrorCapture() {
        restore();
        if (file_)
            std::fclose(file_);
    }
    // A copy would close the same descriptor and the same FILE a second time.
    StandardErrorCapture(const StandardErrorCapture &) = delete;
    StandardErrorCapture &operator=(const StandardErrorCapture &) = delete;

    /// Ends the capture and returns what was written.
    QByteArray take() {
        // Restoring first flushes what is still buffered into the file, so the text read below is
        // complete. A later call finds nothing left to restore and reads the same text again.
        restore();
        QByteArray text;
        if (!file_)
            return "<no capture>";
        // The redirected descriptor shares its file offset with file_, so after the writes the
        // offset stands at the end. Without rewinding, the read would return nothing.
        std::rewind(file_);
        char buf[4096];
        size_t n = 0;
        // A full buffer is no sign of the end: 5000 captured bytes arrive as 4096 and then 904,
        // and the next read returns 0 and ends the loop.
        while ((n = std::fread(buf, 1, sizeof buf, file_)) > 0)
            text.append(buf, qsizetype(n));
        return text;
    }

private:
    // Runs from both take() and the destructor. The first run sets saved_ to -1, which turns the
    // second into a no-op, so a descriptor number that has since been reused is not closed by
    // mistake.
    void restore() {
        if (saved_ < 0)
            return;
        // The flush has to come before dup2, while descriptor 2 still leads to the temporary file.
        // The other way round, captured text would appear on the real standard error and be absent
        // from take().
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
        // Marks the capture as ended; see the test at the top of restore().
        saved_ = -1;
    }
    // Initialised before saved_, in the order of declaration; null when no temporary file could be
    // made.
    std::FILE *file_;
    // Duplicate of the original descriptor 2, owned by this object; -1 once restored or when dup()
    // failed.
    int saved_;
};

/// The search on the rig's scroller, told of every open and close as the
/// program tells it: whether a search goes on is its own.
struct SearchOnRig {
    // Connects engine and cursor to the viewer's signals, the engine first for both signals. Qt
    // calls directly connected slots in the order of connection, so that is the order in which
    // they hear of an open. The connections end by themselves when this object goes out of scope
    // before the rig.
    explicit SearchOnRig(ViewerRig &rig)
        : cursor(rig.scroller, rig.messages)
        , engine(rig.scroller, cursor, rig.messages, rig.ui, rig.commands) {
        QObject::connect(&rig.viewer, &FileController::fileOpened, &engine,
                         &SearchController::fileOpened);
        QObject::connect(&rig.viewer, &FileController::fileOpened, &cursor,
                         &ByteCursor::fileOpened);
        QObject::connect(&rig.viewer, &FileController::fileClosed, &engine,
                         &SearchController::fileClosed);
        QObject::connect(&rig.viewer, &FileController::fileClosed, &cursor,
                         &ByteCursor::fileClosed);
        // A file opened before this object existed has already sent its signal, so that open is
        // replayed by hand, in the same order as the connections. failedOpenKeepsThePreviousFile
        // relies on this; openShowsTheFirstPageAndTheLabels starts with no file open and skips it.
        if (ViewedDocument *open = rig.document()) {
            engine.fileOpened(*open);
            cursor.fileOpened(*open);
        }
    }
    /// A search that found its text: Find next is enabled.
    bool findHit(const QString &text) {
        // Starts a new search and changes the engine's state, so it is more than a query. The text
        // has to occur in the open file, or the outcome differs from Found.
        return engine.begin(text, SearchController::Mode::Character, CompareMode::Exact) ==
               SearchController::Outcome::Found;
    }
    bool findNextEnabled() const { return engine.findNextAction()->isEnabled(); }

    // Must be declared before engine: members are built in this order, and the engine's
    // constructor is handed the cursor.
    ByteCursor cursor;
    SearchController engine;
};

} // namespace

// QTest runs the private slots as tests, apart from init() and those ending in _data. A slot with
// a matching _data slot runs once for each row of its table, and init() runs before each of these
// runs. A new test has to be declared under private slots to be found.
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
    void blockDeviceOpensReadOnly();
    void deviceTheUserMayNotReadIsTold();
    void openDialog();
    void commandLineKeepsCaseAndLeadingBlanks();
    void unusualFileNamesOpen_data();
    void unusualFileNamesOpen();
    void closeFile();
    void dropsWhileMinimized();
    void dropOnTheNormalWindow_data();
    void dropOnTheNormalWindow();
    void failingDiskIsToldOncePerAction();
    void commandLineTrailingBlanks_data();
    void commandLineTrailingBlanks();
    void commandLineFailureIsTold_data();
    void commandLineFailureIsTold();
    void onlyTheCommandLineIsTold();
    void quotedForTerminal_data();
    void quotedForTerminal();
    void lengthLabelAndScrollRangeFollowTheFile();

private:
    QByteArray file(const QString &name, int64_t length);
    void openPath(const QByteArray &path);
    /// Files dropped on the window, and the drop ended.
    void drop(const QList<QByteArray> &paths);

    // Lives as long as the test object, so what one test or row leaves here is seen by later ones.
    // Tests that need a name to be free or a file to be absent have to see to that themselves.
    QTemporaryDir dir_;
    // Declared after dir_ and therefore destroyed first, so the last rig is gone before the
    // directory is removed.
    std::unique_ptr<ViewerRig> rig_;
};

// Replacing the rig also drops whatever document the last test left open, together with its
// pending command line, its injected failures and its counts of beeps and boxes.
void TestViewer::init() {
    rig_ = std::make_unique<ViewerRig>();
}

// Returns the full path as encoded bytes, ready for system calls such as truncate() and chmod() as
// well as for the viewer. The length alone decides the content, so tests tell files apart by their
// length label.
QByteArray TestViewer::file(const QString &name, int64_t length) {
    return writeFile(dir_, name, countingBytes(length));
}

// The capture covers this one call and its text is thrown away. A test that wants to check the
// printed text has to set the command line itself and call OpenFileCommand().
void TestViewer::openPath(const QByteArray &path) {
    // What a failing open of the command line's file prints is the business of
    // commandLineFailureIsTold.
    StandardErrorCapture quiet;
    rig_->open(path);
}

// The viewer opens a dropped file through a posted event, not inside filesDropped(). Sending the
// posted events here stands for the drop having ended, so callers see the final state;
// dropOnTheNormalWindow checks the two stages separately.
void TestViewer::drop(const QList<QByteArray> &paths) {
    rig_->viewer.filesDropped(paths);
    QCoreApplication::sendPostedEvents();
}

// Opens a second file over a first one that has a search hit, because the interesting part is what
// must not carry over: the enabled Find next, the shown hit and its colouring.
void TestViewer::openShowsTheFirstPageAndTheLabels() {
    const QByteArray path = file(QStringLiteral("thousand.bin"), 1000);
    SearchOnRig search(*rig_);
    // A search of another file found its text.
    openPath(file(QStringLiteral("another.bin"), 300));
    QVERIFY(search.findHit(QStringLiteral("\x10\x11")));
    QVERIFY(search.findNextEnabled());
    // Drops the rows drawn for another.bin, so the 16 rows counted below can come only from
    // thousand.bin.
    rig_->surface.ops.clear();
    openPath(path);
    QCOMPARE(rig_->document()->path(), path);
    QCOMPARE(rig_->viewport.readOffset(), qint64(0));
    QCOMPARE(rig_->viewport.top(), qint64(0));
    QCOMPARE(rig_->surface.textOps().size(), size_t(16));
    QCOMPARE(rig_->surface.shownLines().front().left(6), QByteArray("000000"));
    QCOMPARE(rig_->ui.label4, QStringLiteral(" ") + QString::fromUtf8(path));
    QCOMPARE(rig_->ui.label5, QStringLiteral("1,000 bytes"));
    QCOMPARE(rig_->ui.minimum, 0);
    // 1000 bytes at 256 per page give 1000 / 256 = 3, so the thumb has the positions 0 to 3, the
    // last for the 232 bytes from 0x300 on.
    QCOMPARE(rig_->ui.maximum, 3);
    QCOMPARE(rig_->ui.smallChange, 1);
    QCOMPARE(rig_->ui.largeChange, 4);
    QCOMPARE(rig_->ui.value, 0);
    QVERIFY(rig_->viewer.closeAction()->isEnabled());
    // No search goes on from the file before, and no hit is shown.
    QVERIFY(!search.findNextEnabled());
    QCOMPARE(search.engine.shownHit(), std::nullopt);
    for (const Op &row : rig_->surface.textOps())
        QCOMPARE(row.colour, Colour::Black);
    QVERIFY(!rig_->ui.searchLabelVisible);
    // After a successful open no command-line file is pending any more; otherwise File > Open
    // would open it again instead of showing the dialog.
    QVERIFY(!rig_->viewer.openFromCommand());
    QCOMPARE(rig_->messages.beeps, 0);
    // The scroll bar moves the view.
    rig_->ui.setScrollValue(1);
    QCOMPARE(rig_->viewport.top(), qint64(0x100));
}

// The two expected values round differently. The maximum is length / page rounded down, and the
// last top is (length - 1) / page * page. 1000 bytes with a page of 256 give 3 and 0x300. They
// part when the length is a whole number of pages: 8,388,352 bytes are 32767 pages, so the maximum
// is 32767, while the last top is 32766 * 256 = 0x7FFE00.
void TestViewer::scrollMaximum_data() {
    QTest::addColumn<qint64>("length");
    QTest::addColumn<qint64>("page"); // rows times bytes per line
    QTest::addColumn<int>("maximum");
    QTest::addColumn<qint64>("lastTop"); // the last page's top
    QTest::newRow("100 bytes") << qint64(100) << qint64(256) << 0 << qint64(0);
    QTest::newRow("1000 bytes") << qint64(1000) << qint64(256) << 3 << qint64(0x300);
    QTest::newRow("8,388,352 bytes") << qint64(8388352) << qint64(256) << 32767 << qint64(0x7FFE00);
    // One position per page beyond the old 16-bit limit, so the thumb reaches every page.
    QTest::newRow("8 MiB") << qint64(8388608) << qint64(256) << 32768 << qint64(0x7FFF00);
    // The cast comes first so that the product is computed in 64 bits; for the 10 GiB row below,
    // plain int arithmetic would overflow.
    QTest::newRow("100 MiB") << qint64(100) * 1024 * 1024 << qint64(256) << 409600
                             << qint64(0x63FFF00);
    QTest::newRow("10 GiB") << qint64(10) * 1024 * 1024 * 1024 << qint64(256) << 41943040
                            << qint64(0x27FFFFF00);
    // 2^62 / 256 is 2^54, far above what an int holds, so the maximum stops at 2147483647 while
    // the last top stays exact. The parentheses keep the shift apart from the operators that fill
    // the row.
    QTest::newRow("capped at the scroll bar's largest value")
        << (qint64(1) << 62) << qint64(256) << 2147483647 << qint64(0x3FFFFFFFFFFFFF00);
    // The largest length a signed 64-bit value can hold: rounding up to whole pages by adding page
    // - 1 first would overflow here.
    QTest::newRow("2^63 - 1 bytes")
        << qint64(INT64_MAX) << qint64(256) << 2147483647 << qint64(0x7FFFFFFFFFFFFF00);
    // Pages of a grown window.
    QTest::newRow("57 rows of 8 bytes, 1000 bytes")
        << qint64(1000) << qint64(57 * 8) << 2 << qint64(0x390);
    // One page is 127 * 140 = 17780 bytes, so 17783 bytes leave 3 bytes for the second page, which
    // starts at 17780 = 0x4574.
    QTest::newRow("127 rows of 140 bytes, a last page shorter than a line")
        << qint64(17783) << qint64(127 * 140) << 1 << qint64(0x4574);
    // The page is no power of two, so the last top cannot be had by masking bits. The result is
    // the highest multiple of 17780 below the length and leaves 2667 bytes on the last page.
    QTest::newRow("127 rows of 140 bytes, 2^63 - 1 bytes")
        << qint64(INT64_MAX) << qint64(127 * 140) << 2147483647 << qint64(0x7FFFFFFFFFFFF594);
}

void TestViewer::scrollMaximum() {
    QFETCH(qint64, length);
    QFETCH(qint64, page);
    QFETCH(int, maximum);
    QFETCH(qint64, lastTop);
    QCOMPARE(scrollMaximumFor(length, page), maximum);
    QCOMPARE(lastPageTop(length, page), lastTop);
}

// The rows stand on both sides of the first comma, 999 and 1000, and go on to a value beyond 32
// bits.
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
    // The leading :: is needed because the test slot of the same name hides the free function
    // inside the class.
    QCOMPARE(::groupThousands(value), text);
}

void TestViewer::tenGibibyteSparseFileOpensAtOnce() {
    const QByteArray path = writeFile(dir_, QStringLiteral("big.bin"), {});
    const int64_t length = int64_t(10) * 1024 * 1024 * 1024;
    // Extending an empty file this way makes one large hole, which reads as zeros and takes next
    // to no disk space on file systems with sparse files.
    QVERIFY(::truncate(path.constData(), length) == 0);
    openPath(path);
    QCOMPARE(rig_->ui.label5, QStringLiteral("10,737,418,240 bytes"));
    // 10 GiB / 256 = 41943040, still well within an int, so the cap is not in play.
    QCOMPARE(rig_->ui.maximum, 41943040);
    // One page was read, nothing more.
    QCOMPARE(rig_->files.lastOpened->bytesRead, int64_t(256));
    QCOMPARE(rig_->surface.shownLines().size(), 16);

    // The last page is reachable by offset: past 4 GiB nothing wraps.
    rig_->viewport.setReadOffset(length - 256);
    int count = 256;
    rig_->surface.ops.clear();
    rig_->renderer.ReadAndShow(count);
    QCOMPARE(count, 256);
    const auto rows = rig_->surface.textOps();
    QCOMPARE(rows.size(), size_t(16));
    QCOMPARE(rig_->viewport.top(), length - 256);
    // 10 GiB is 0x280000000, and the last of the 16 rows starts 16 bytes before it, at
    // 0x27FFFFFF0. The address has grown to nine digits here, against six in small files.
    QCOMPARE(rows.back().text.left(13), QByteArray(" 27FFFFFF0   "));
}

// The rows differ in how much the user is told: a path that is not fit to open gives one beep and
// no box, an empty file one beep and a box, and a refused open two beeps and a box. The %1 is
// filled in by the test, since the path is not known here.
void TestViewer::failedOpenKeepsThePreviousFile_data() {
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<int>("beeps");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("style");
    QTest::newRow("missing path") << Kind::Missing << 1 << QString() << 0;
    QTest::newRow("directory") << Kind::Directory << 1 << QString() << 0;
    QTest::newRow("fifo does not block") << Kind::Fifo << 1 << QString() << 0;
    QTest::newRow("character device /dev/null") << Kind::NullDevice << 1 << QString() << 0;
    QTest::newRow("character device /dev/zero") << Kind::ZeroDevice << 1 << QString() << 0;
    QTest::newRow("length zero") << Kind::Empty << 1 << QStringLiteral("File Length is zero") << 16;
    QTest::newRow("open fails") << Kind::Denied << 2
                                << QStringLiteral("Cannot open %1\r\n\r\n") +
                                       QString::fromLocal8Bit(strerror(EACCES))
                                << 48;
}

// Brings the viewer into a state worth keeping, with a file, a search hit and a view at 0x200,
// then lets a second open fail and checks that none of it has changed.
void TestViewer::failedOpenKeepsThePreviousFile() {
    QFETCH(Kind, kind);
    QFETCH(int, beeps);
    QFETCH(QString, message);
    QFETCH(int, style);

    const QByteArray previous = file(QStringLiteral("previous.bin"), 4096);
    openPath(previous);
    // Created after the open on purpose, so the constructor has to hand the current document to
    // engine and cursor.
    SearchOnRig search(*rig_);
    QVERIFY(search.findHit(QStringLiteral("\x10\x11")));
    // A top other than 0 is needed: had the failed open reset the view, a top of 0 could not show
    // it.
    rig_->viewport.setReadOffset(0x200);
    int count = 256;
    rig_->renderer.ReadAndShow(count);

    QByteArray path;
    if (kind == Kind::Missing) {
        path = QFile::encodeName(dir_.filePath(QStringLiteral("no-such-file")));
    } else if (kind == Kind::Directory) {
        path = QFile::encodeName(dir_.path());
    } else if (kind == Kind::Fifo) {
        path = QFile::encodeName(dir_.filePath(QStringLiteral("pipe")));
        ::unlink(path.constData());
        QVERIFY(::mkfifo(path.constData(), 0600) == 0);
    } else if (kind == Kind::NullDevice || kind == Kind::ZeroDevice) {
        path = kind == Kind::NullDevice ? "/dev/null" : "/dev/zero";
    } else if (kind == Kind::Empty) {
        path = file(QStringLiteral("empty.bin"), 0);
    } else {
        path = file(QStringLiteral("denied.bin"), 10);
        // The failure is injected rather than made with permissions, so the row works for root
        // too. It is set after the previous file was opened, so that open succeeds.
        rig_->files.failOpenWith = EACCES;
        message = message.arg(QString::fromUtf8(path));
    }
    rig_->surface.ops.clear();
    openPath(path);

    QCOMPARE(rig_->messages.beeps, beeps);
    if (message.isEmpty()) {
        QVERIFY(rig_->messages.boxes.empty());
    } else {
        QVERIFY_ONE_BOX(rig_->messages, message, style, QStringLiteral("Error!"));
    }
    QVERIFY(rig_->document());
    QCOMPARE(rig_->document()->path(), previous);
    QCOMPARE(rig_->ui.label4, QStringLiteral(" ") + QString::fromUtf8(previous));
    QCOMPARE(rig_->ui.label5, QStringLiteral("4,096 bytes"));
    QVERIFY(search.findNextEnabled());
    QCOMPARE(rig_->viewport.top(), qint64(0x200));
    // The previous file's page is still readable through its handle.
    rig_->renderer.forgetLastRender();
    // Clearing the ops makes sure that the row checked next was drawn after the failed open and is
    // not left from before it.
    rig_->surface.ops.clear();
    rig_->renderer.RedrawPage();
    QCOMPARE(rig_->surface.textOps().front().text.left(7), QByteArray(" 000200"));
}

void TestViewer::unreadableFileWithRealPermissions() {
    // Root passes permission checks, so with mode 0 the open would still succeed and the test
    // would fail for the wrong reason.
    if (::geteuid() == 0)
        QSKIP("root reads any file; the open failure is covered through the file seam");
    const QByteArray path = file(QStringLiteral("secret.bin"), 10);
    QVERIFY(::chmod(path.constData(), 0) == 0);
    openPath(path);
    QVERIFY_ONE_BOX(rig_->messages,
                    QStringLiteral("Cannot open ") + QString::fromUtf8(path) +
                        QStringLiteral("\r\n\r\n") + QString::fromLocal8Bit(strerror(EACCES)),
                    48, QStringLiteral("Error!"));
    // The rig is new and nothing was opened before, so here a failed open leaves no document at
    // all.
    QVERIFY(!rig_->document());
}

// Attaching a loop device depends on the rights and the system the test runs with, so failure to
// attach skips the test. A block device has no useful length in its stat data, which makes the
// length label and scroll range the points to check.
void TestViewer::blockDeviceOpensReadOnly() {
    LoopDevice disk;
    if (!disk.attach(writeFile(dir_, QStringLiteral("disk.img"), diskBytes())))
        QSKIP(qPrintable(disk.skipReason()));
    openPath(disk.path());
    QVERIFY(rig_->document());
    QCOMPARE(rig_->document()->path(), disk.path());
    QVERIFY(rig_->messages.boxes.empty());
    QCOMPARE(rig_->ui.label4, QStringLiteral(" ") + QString::fromUtf8(disk.path()));
    QCOMPARE(rig_->ui.label5, QStringLiteral("1,049,088 bytes"));
    // The device holds 1,049,088 bytes, which is 1 MiB + 512 and exactly 4098 pages of 256.
    QCOMPARE(rig_->ui.maximum, 4098);
    QCOMPARE(rig_->surface.shownLines().size(), 16);
    QCOMPARE(rig_->surface.shownLines().front().left(6), QByteArray("000000"));

    // Position 0x800 times 256 is offset 0x80000, so the second row starts at 0x80010. The row
    // must also contain that position as text from the disk image, which shows that the data came
    // from there and not just that the address was counted right.
    rig_->ui.setScrollValue(0x800);
    const QList<QByteArray> page = rig_->surface.shownLines();
    QCOMPARE(page.at(1).left(6), QByteArray("080010"));
    QVERIFY2(page.at(1).contains("at 0x80010"), page.at(1).constData());

    // Position 4098 times 256 would be the very end of the device, where nothing is left to show.
    // The view stops at the last page instead: 4097 * 256 = 0x100100.
    rig_->ui.setScrollValue(rig_->ui.maximum);
    QCOMPARE(rig_->surface.shownLines().front().left(6), QByteArray("100100"));
    QCOMPARE(rig_->viewport.top(), qint64(0x100100));
}

/// Root reads every device, so the open is tried by a child process that has
/// become user 65534 (nobody), which may not read the device node.
void TestViewer::deviceTheUserMayNotReadIsTold() {
    LoopDevice disk;
    if (!disk.attach(writeFile(dir_, QStringLiteral("locked.img"), diskBytes())))
        QSKIP(qPrintable(disk.skipReason()));
    const QByteArray previous = file(QStringLiteral("previous.bin"), 4096);
    // QTemporaryDir makes its directory accessible to the owner only. The child opens previous.bin
    // as another user, so it needs the right to pass through the directory and to read the file.
    QVERIFY(::chmod(QFile::encodeName(dir_.path()).constData(), 0755) == 0);
    QVERIFY(::chmod(previous.constData(), 0644) == 0);
    // The child has its own copy of the rig, so nothing it does there can be seen in this process.
    // Its findings come back as one exit status, with a value of its own for each way the attempt
    // can end.
    enum Outcome { Told, NotTold, NoUnprivilegedUser, DeviceReadable };
    const std::optional<int> status = exitStatusAsNobody(
        [&]() -> int {
            // Must come first: if the node's mode lets this user read the device, the open would
            // succeed and prove nothing about refusals.
            if (::access(disk.path().constData(), R_OK) == 0)
                return DeviceReadable;
            openPath(previous);
            openPath(disk.path());
            const QString expected = QStringLiteral("Cannot open ") +
                                     QString::fromUtf8(disk.path()) + QStringLiteral("\r\n\r\n") +
                                     ErrorText(EACCES);
            // The conditions are gathered into one value because QVERIFY and QCOMPARE would record
            // a failure only in the child. The two beeps are the ones a refused open gives, so
            // opening previous.bin must have been silent.
            const bool told = rig_->messages.boxes.size() == 1 &&
                              rig_->messages.boxes[0].text == expected &&
                              rig_->messages.boxes[0].style == 48 &&
                              rig_->messages.boxes[0].title == QStringLiteral("Error!") &&
                              rig_->messages.beeps == 2 && rig_->document() &&
                              rig_->document()->path() == previous;
            return told ? Told : NotTold;
        },
        NoUnprivilegedUser);
    // An empty optional has to be ruled out before the status is read below.
    QVERIFY2(status, "the child process did not run to its end");
    if (*status == DeviceReadable)
        QSKIP("user 65534 may read the loop device here (its node's mode lets everyone read)");
    QVERIFY2(*status != NoUnprivilegedUser, "cannot become user 65534");
    QCOMPARE(*status, int(Told));
}

// With no command-line file pending, OpenFileCommand() goes to the dialog. The three rounds are a
// chosen file, a cancelled dialog, which beeps, and an empty title, which counts as no choice and
// does not beep. In the last two the open file stays and its page is drawn again.
void TestViewer::openDialog() {
    const QByteArray first = file(QStringLiteral("first.bin"), 300);
    rig_->ui.dialogPath = first;
    rig_->ui.dialogTitle = QStringLiteral("first.bin");
    rig_->viewer.OpenFileCommand();
    QCOMPARE(rig_->ui.dialogShown, 1);
    QCOMPARE(rig_->document()->path(), first);
    QCOMPARE(rig_->messages.beeps, 0);

    // Once the dialog is gone, the page it covered is drawn again.
    rig_->ui.dialogCancelled = true;
    rig_->surface.ops.clear();
    rig_->viewer.OpenFileCommand();
    QCOMPARE(rig_->messages.beeps, 1);
    QCOMPARE(rig_->document()->path(), first);
    QCOMPARE(rig_->surface.textOps().size(), size_t(16));

    rig_->ui.dialogCancelled = false;
    rig_->ui.dialogTitle.clear();
    rig_->surface.ops.clear();
    rig_->viewer.OpenFileCommand();
    QCOMPARE(rig_->messages.beeps, 1); // no file chosen: no beep
    QCOMPARE(rig_->surface.textOps().size(), size_t(16));
    QCOMPARE(rig_->document()->path(), first);
}

// Trailing blanks go and leading ones stay, as does the case of the letters. Because of the
// leading blanks the name is a relative path, so the test counts on the working directory having
// no such entry.
void TestViewer::commandLineKeepsCaseAndLeadingBlanks() {
    rig_->viewer.setCommandLine("  /Tmp/MixedCase.bin   ");
    QVERIFY(rig_->viewer.openFromCommand());
    StandardErrorCapture errors;
    rig_->viewer.OpenFileCommand();
    QCOMPARE(errors.take(), QByteArray("nibbler: cannot open '  /Tmp/MixedCase.bin': No such file "
                                       "or directory\n"));
    QCOMPARE(rig_->ui.dialogShown, 0);

    // Blanks alone name no file, and say so.
    init();
    rig_->viewer.setCommandLine("   ");
    QVERIFY(rig_->viewer.openFromCommand());
    StandardErrorCapture blanks;
    rig_->viewer.OpenFileCommand();
    QCOMPARE(blanks.take(), QByteArray("nibbler: cannot open '': No such file or directory\n"));
    QCOMPARE(rig_->messages.beeps, 1);
}

void TestViewer::unusualFileNamesOpen_data() {
    // The name as the label, the caption and the messages show it: on one line.
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("shown");
    QTest::newRow("not valid UTF-8")
        << QByteArray("caf\xe9-\xff.bin") << QStringLiteral("caf\\xe9-\\xff.bin");
    QTest::newRow("no UTF-8 at all") << QByteArray("\xff\xfe") << QStringLiteral("\\xff\\xfe");
    QTest::newRow("dot-file") << QByteArray(".hidden") << QStringLiteral(".hidden");
    QTest::newRow("looks like markup")
        << QByteArray("<b>x<i>&amp;") << QStringLiteral("<b>x<i>&amp;");
    QTest::newRow("blanks inside") << QByteArray("a b  c.bin") << QStringLiteral("a b  c.bin");
    QTest::newRow("line feed") << QByteArray("two\nlines.bin") << QStringLiteral("two\\nlines.bin");
    QTest::newRow("carriage return, tab, escape")
        << QByteArray("a\rb\tc\x1b[31md") << QStringLiteral("a\\rb\\tc\\x1b[31md");
    QTest::newRow("delete") << QByteArray("del\x7f") << QStringLiteral("del\\x7f");
    QTest::newRow("next line (C1)")
        << QByteArray("nel\xc2\x85.bin") << QStringLiteral("nel\\u0085.bin");
    QTest::newRow("line separator")
        << QByteArray("ls\xe2\x80\xa8.bin") << QStringLiteral("ls\\u2028.bin");
    QTest::newRow("letters kept") << QByteArray("caf\xc3\xa9 \xe2\x9c\x93.bin")
                                  << QStringLiteral(u"caf\u00e9 \u2713.bin");
}

void TestViewer::unusualFileNamesOpen() {
    QFETCH(QByteArray, name);
    QFETCH(QString, shown);
    // Joined as bytes and created with fopen(), because passing the name through a QString would
    // not keep bytes such as 0xff.
    const QByteArray path = QFile::encodeName(dir_.path()) + '/' + name;
    FILE *f = ::fopen(path.constData(), "wb");
    QVERIFY(f);
    ::fputs("some bytes", f);
    ::fclose(f);
    openPath(path);
    QVERIFY(rig_->document());
    QCOMPARE(rig_->document()->path(), path);
    // The label shows the full path, while the caption checked below has the file name alone; both
    // use the escaped form.
    QCOMPARE(rig_->ui.label4, QStringLiteral(" ") + dir_.path() + QLatin1Char('/') + shown);
    QCOMPARE(rig_->messages.beeps, 0);
    rig_->viewer.windowMinimized();
    QCOMPARE(rig_->ui.caption, QStringLiteral("Nibbler - ") + shown);
    rig_->viewer.windowRestored();

    // Opens the same path again with a refusal, which shows the name in the box in the same
    // escaped form.
    rig_->files.failOpenWith = EACCES;
    openPath(path);
    QVERIFY_ONE_BOX(rig_->messages,
                    QStringLiteral("Cannot open ") + dir_.path() + QLatin1Char('/') + shown +
                        QStringLiteral("\r\n\r\n") + QString::fromLocal8Bit(strerror(EACCES)),
                    48, QStringLiteral("Error!"));
    rig_->viewer.CloseFileCommand();
    ::unlink(path.constData()); // QTemporaryDir cannot remove a name that is not UTF-8
}

void TestViewer::closeFile() {
    openPath(file(QStringLiteral("c.bin"), 500));
    // A caption the viewer did not write itself, so the later check proves that closing sets it.
    rig_->ui.caption = QStringLiteral("something else");
    rig_->surface.ops.clear();
    QSignalSpy closed(&rig_->viewer, &FileController::fileClosed);
    rig_->viewer.CloseFileCommand();
    QVERIFY(!rig_->document());
    QCOMPARE(closed.count(), 1);
    QCOMPARE(rig_->ui.caption, QStringLiteral("Nibbler"));
    QCOMPARE(rig_->ui.label4, QString());
    QCOMPARE(rig_->ui.label5, QString());
    QVERIFY(!rig_->viewer.closeAction()->isEnabled());
    QCOMPARE(rig_->surface.count(Op::Clear), 1);
    // The scroll bar keeps its range.
    QCOMPARE(rig_->ui.maximum, 1);

    rig_->viewer.CloseFileCommand(); // with no file open: only the display and labels
    QCOMPARE(rig_->surface.count(Op::Clear), 2);
}

// While minimized, a drop is just remembered: the caption names its last entry, and the document
// changes on restore. The third file has 77 bytes against 10 and 20 for the others, so the length
// label shows which one was opened.
void TestViewer::dropsWhileMinimized() {
    const QByteArray shown = file(QStringLiteral("shown.bin"), 600);
    openPath(shown);

    rig_->viewer.windowMinimized();
    QCOMPARE(rig_->ui.caption, QStringLiteral("Nibbler - shown.bin"));
    QVERIFY(!rig_->viewer.dropPending());

    // 204 characters, within the usual limit of 255 bytes for one name; the caption must show it
    // uncut.
    const QString longName = QString(200, QLatin1Char('n')) + QStringLiteral(".bin");
    const QByteArray last = file(longName, 77);
    drop({file(QStringLiteral("one.bin"), 10), file(QStringLiteral("two.bin"), 20), last});
    QVERIFY(rig_->viewer.dropPending());
    QCOMPARE(rig_->ui.caption, QStringLiteral("Nibbler - ") + longName);
    QCOMPARE(rig_->document()->path(), shown); // opened only on restore

    rig_->viewer.windowRestored();
    QCOMPARE(rig_->ui.caption, QStringLiteral("Nibbler"));
    QCOMPARE(rig_->document()->path(), last);
    QCOMPARE(rig_->ui.label5, QStringLiteral("77 bytes"));
    QVERIFY(!rig_->viewer.dropPending());

    // Restoring without a drop opens nothing.
    rig_->viewer.windowMinimized();
    rig_->viewer.windowRestored();
    QCOMPARE(rig_->document()->path(), last);
    QCOMPARE(rig_->messages.beeps, 0);
}

// The files column counts the entries before the last one, so "ten files" is 9 and one more.
void TestViewer::dropOnTheNormalWindow_data() {
    QTest::addColumn<int>("files"); // regular files at the head of the drop
    QTest::addColumn<Kind>("last"); // what the drop ends with
    QTest::addColumn<bool>("opens");
    QTest::addColumn<int>("beeps");
    QTest::newRow("one file") << 0 << Kind::File << true << 0;
    QTest::newRow("ten files") << 9 << Kind::File << true << 0;
    // Not an ordinary file: as for File > Open, a beep and the shown file stays.
    QTest::newRow("a directory") << 0 << Kind::Directory << false << 1;
    QTest::newRow("files, then a directory") << 2 << Kind::Directory << false << 1;
    QTest::newRow("a FIFO") << 0 << Kind::Fifo << false << 1;
    QTest::newRow("a file that vanished") << 0 << Kind::Vanished << false << 1;
    QTest::newRow("an empty file") << 0 << Kind::Empty << false << 1;
}

/// A drop on the normal window opens its last entry at once, by the rules of
/// File > Open; afterwards File > Open shows its dialog whatever happened.
void TestViewer::dropOnTheNormalWindow() {
    QFETCH(int, files);
    QFETCH(Kind, last);
    QFETCH(bool, opens);
    QFETCH(int, beeps);
    const QByteArray shown = file(QStringLiteral("shown.bin"), 600);
    openPath(shown);
    QList<QByteArray> paths;
    for (int i = 0; i < files; ++i)
        paths.push_back(file(QStringLiteral("head%1.bin").arg(i), 10 + i));
    const QString lastName = QStringLiteral("last-") + nameOf(last);
    QByteArray lastPath = QFile::encodeName(dir_.filePath(lastName));
    // The path is made real according to the kind. Entries left by an earlier row are accepted,
    // since dir_ is shared: mkpath() succeeds for a directory that exists, as it does for the
    // second directory row, and mkfifo() may report EEXIST.
    if (last == Kind::File)
        lastPath = file(lastName, 77);
    else if (last == Kind::Empty)
        lastPath = file(lastName, 0);
    else if (last == Kind::Directory)
        QVERIFY(QDir(dir_.path()).mkpath(lastName));
    else if (last == Kind::Fifo)
        QVERIFY(::mkfifo(lastPath.constData(), 0600) == 0 || errno == EEXIST);
    else
        QFile::remove(dir_.filePath(lastName)); // dragged, then gone before the drop
    paths.push_back(lastPath);

    // Calls the viewer directly instead of using drop(), so the state between the drop and its
    // posted event can be checked.
    rig_->viewer.filesDropped(paths);
    // Opened once the drop has ended.
    QCOMPARE(rig_->document()->path(), shown);
    QCOMPARE(rig_->messages.beeps, 0);
    QCoreApplication::sendPostedEvents();
    QCOMPARE(rig_->document()->path(), opens ? lastPath : shown);
    QCOMPARE(rig_->ui.label5, opens ? QStringLiteral("77 bytes") : QStringLiteral("600 bytes"));
    QCOMPARE(rig_->viewport.top(), qint64(0));
    QCOMPARE(rig_->messages.beeps, beeps);
    QCOMPARE(rig_->messages.boxes.size(), size_t(last == Kind::Empty ? 1 : 0));
    QCOMPARE(rig_->ui.caption, QString()); // the caption changes only while minimized
    QCOMPARE(rig_->ui.dialogShown, 0);

    // Cancelling keeps this last step free of another open. It shows that a failed drop does not
    // stay pending and take the dialog's place.
    rig_->ui.dialogCancelled = true;
    rig_->viewer.OpenFileCommand();
    QCOMPARE(rig_->ui.dialogShown, 1);
}

/// Bytes 4096 to 8191 of the file fail with EIO: the first page opens without
/// a word, the bad page is told once, the repaints after the box say nothing
/// more, and the program goes on.
void TestViewer::failingDiskIsToldOncePerAction() {
    // rig_ outlives this local mount, which is why the test closes the file itself before it
    // returns.
    EioMount disk;
    if (!disk.mount(16384, 4096, 8192))
        QSKIP(qPrintable(disk.skipReason()));
    openPath(disk.filePath());
    QVERIFY(rig_->document());
    QVERIFY(rig_->messages.boxes.empty());
    QCOMPARE(rig_->surface.shownLines().size(), 16);
    QCOMPARE(rig_->surface.shownLines().front().left(6), QByteArray("000000"));
    const QList<QByteArray> firstPage = rig_->surface.picture();

    // The box's own repaint while it is open, and the one when it closes.
    rig_->messages.onShow = [this] { rig_->renderer.repaintPage(); };
    // Position 16 times 256 is offset 4096, the first byte that fails. The picture afterwards must
    // equal the first page, as no row of the bad page could be read.
    rig_->ui.setScrollValue(16);
    rig_->renderer.repaintPage();
    QVERIFY_ONE_BOX(rig_->messages, QStringLiteral("File I/O Error\r\n") + ErrorText(EIO), 48,
                    QStringLiteral("Error!"));
    QCOMPARE(rig_->surface.picture(), firstPage);

    // 40 * 256 = 10240 = 0x2800, beyond the bad stretch, which ends at 8191.
    rig_->ui.setScrollValue(40); // past the bad stretch: read as ever
    QCOMPARE(rig_->messages.boxes.size(), size_t(1));
    QCOMPARE(rig_->surface.shownLines().front().left(6), QByteArray("002800"));
    rig_->viewer.CloseFileCommand();
    QVERIFY(!rig_->document());
}

// The name is tried as given first, and its trailing blanks are removed only when no such file
// exists. In the last row neither "both  " nor "both" exists, and the message then uses the
// shortened name.
void TestViewer::commandLineTrailingBlanks_data() {
    QTest::addColumn<QString>("existing"); // the file that exists in the folder
    QTest::addColumn<QString>("given");    // the command line's name
    QTest::addColumn<QString>("opened");   // the name opened, or that did not open
    QTest::newRow("a name with blanks that exists") << "both "
                                                    << "both "
                                                    << "both ";
    QTest::newRow("blanks as padding") << "both"
                                       << "both   "
                                       << "both";
    QTest::newRow("neither: padding removed") << "other"
                                              << "both  "
                                              << "both";
}

void TestViewer::commandLineTrailingBlanks() {
    QFETCH(QString, existing);
    QFETCH(QString, given);
    QFETCH(QString, opened);
    // A directory of its own for each row: in the shared one, the "both" of the second row would
    // still be there for the third, which needs it to be absent.
    QTemporaryDir dir;
    writeFile(dir, existing, "x");
    const QByteArray folder = QFile::encodeName(dir.path()) + '/';
    const QByteArray path = folder + opened.toUtf8();
    rig_->viewer.setCommandLine(folder + given.toUtf8());
    StandardErrorCapture errors;
    rig_->viewer.OpenFileCommand();
    const QByteArray told = errors.take();
    // Equal names mean that the file opened is there, so the open has to succeed and print
    // nothing. The row with "other" takes the second branch.
    if (existing == opened) {
        QVERIFY(rig_->document());
        QCOMPARE(rig_->document()->path(), path);
        QCOMPARE(rig_->ui.label4, QStringLiteral(" ") + QString::fromUtf8(path));
        QCOMPARE(told, QByteArray());
    } else {
        QVERIFY(!rig_->document());
        QCOMPARE(told, "nibbler: cannot open '" + path + "': No such file or directory\n");
    }
}

// Standard error gets a reason in each row, even where the window only beeps. Boxes come with the
// refused open and the empty file, as they do in failedOpenKeepsThePreviousFile.
void TestViewer::commandLineFailureIsTold_data() {
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QByteArray>("reason");
    QTest::addColumn<int>("beeps");
    QTest::addColumn<int>("boxes");
    QTest::newRow("missing") << Kind::Missing << QByteArray("No such file or directory") << 1 << 0;
    QTest::newRow("empty name") << Kind::NoName << QByteArray("No such file or directory") << 1
                                << 0;
    QTest::newRow("directory") << Kind::Directory << QByteArray("Is a directory") << 1 << 0;
    QTest::newRow("fifo") << Kind::Fifo << QByteArray("Not a regular file or block device") << 1
                          << 0;
    QTest::newRow("character device")
        << Kind::NullDevice << QByteArray("Not a regular file or block device") << 1 << 0;
    QTest::newRow("a file on the way")
        << Kind::ThroughAFile << QByteArray("Not a directory") << 1 << 0;
    QTest::newRow("path of 4 KiB") << Kind::Long << QByteArray("File name too long") << 1 << 0;
    // The box tells it as well, after its own beep.
    QTest::newRow("open refused") << Kind::Denied << QByteArray("Permission denied") << 2 << 1;
    QTest::newRow("empty file") << Kind::Empty << QByteArray("File Length is zero") << 1 << 1;
    // A file the kernel makes as it is read says it holds no byte.
    QTest::newRow("/proc/self/maps")
        << Kind::ProcFile << QByteArray("File Length is zero") << 1 << 1;
}

void TestViewer::commandLineFailureIsTold() {
    QFETCH(Kind, kind);
    QFETCH(QByteArray, reason);
    QFETCH(int, beeps);
    QFETCH(int, boxes);
    const QByteArray folder = QFile::encodeName(dir_.path()) + '/';
    QByteArray path;
    if (kind == Kind::Missing) {
        path = folder + "no-such-file";
    } else if (kind == Kind::NoName) {
        path = QByteArray("");
    } else if (kind == Kind::Empty) {
        path = file(QStringLiteral("empty.bin"), 0);
    } else if (kind == Kind::ProcFile) {
        path = "/proc/self/maps";
    } else if (kind == Kind::Directory) {
        path = QFile::encodeName(dir_.path());
    } else if (kind == Kind::Fifo) {
        path = folder + "pipe";
        ::unlink(path.constData());
        QVERIFY(::mkfifo(path.constData(), 0600) == 0);
    } else if (kind == Kind::ThroughAFile) {
        path = file(QStringLiteral("plain.bin"), 10) + "/inside";
    } else if (kind == Kind::Long) {
        // 4 KiB of folder names of 255 bytes: longer than any path may be.
        path = folder;
        // Each round adds 256 bytes, and no single name is longer than 255, so it is the whole
        // path that is too long. From a folder of 20 bytes, 16 rounds lead to 4116. None of these
        // folders has to exist, because the length is refused before the path is looked up.
        while (path.size() < 4096)
            path += QByteArray(255, 'd') + '/';
        path += "file.bin";
    } else if (kind == Kind::Denied) {
        path = file(QStringLiteral("denied.bin"), 10);
        rig_->files.failOpenWith = EACCES;
    } else {
        path = "/dev/null";
    }

    StandardErrorCapture errors;
    rig_->viewer.setCommandLine(path);
    rig_->viewer.OpenFileCommand();
    // The path can be compared as it is, without escapes, as long as the temporary directory's
    // name has nothing to escape; the escaping has its own test in quotedForTerminal.
    QCOMPARE(errors.take(), "nibbler: cannot open '" + path + "': " + reason + '\n');
    QCOMPARE(rig_->messages.beeps, beeps);
    QCOMPARE(int(rig_->messages.boxes.size()), boxes);
    QVERIFY(!rig_->document());
    QVERIFY(rig_->ui.label4.isEmpty());
}

// The same vanished file fails once through the dialog and once through a drop. Both beep, and
// neither may print to standard error, which is kept for the file named at the start.
void TestViewer::onlyTheCommandLineIsTold() {
    const QByteArray missing = QFile::encodeName(dir_.filePath(QStringLiteral("gone.bin")));
    StandardErrorCapture errors;
    // A file chosen in the dialog that vanished before the open.
    rig_->ui.dialogPath = missing;
    rig_->ui.dialogTitle = QStringLiteral("gone.bin");
    rig_->viewer.OpenFileCommand();
    // A file dropped on the minimized window that vanished before the restore.
    rig_->viewer.windowMinimized();
    rig_->viewer.filesDropped({missing});
    rig_->viewer.windowRestored();
    QCOMPARE(rig_->messages.beeps, 2);
    QCOMPARE(errors.take(), QByteArray());

    // Minimized at start, the command line's file is opened by a later File >
    // Open; a drop meanwhile takes its place, and what fails then is not the
    // command line's.
    StandardErrorCapture later;
    rig_->viewer.setCommandLine("/no/such/file");
    rig_->viewer.OpenFileCommand();
    // A failed open leaves the command line in place, so File > Open tries it again instead of
    // showing the dialog.
    rig_->viewer.OpenFileCommand(); // still pending: told again
    rig_->viewer.windowMinimized();
    rig_->viewer.filesDropped({missing});
    // Had the drop not replaced the pending command line, this restore would add a third message
    // to the two expected.
    rig_->viewer.windowRestored();
    QCOMPARE(later.take(), QByteArray("nibbler: cannot open '/no/such/file': No such file or "
                                      "directory\n"
                                      "nibbler: cannot open '/no/such/file': No such file or "
                                      "directory\n"));
}

// Unlike the label, this form puts quotes around the path, escapes quotes and backslashes, and
// writes a C1 control as its bytes, \xc2\x85. If the path is not valid UTF-8, its valid sequences
// are escaped too: in the last row, the good pair c3 a9 comes out as \xc3\xa9.
void TestViewer::quotedForTerminal_data() {
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("quoted");
    QTest::newRow("plain") << QByteArray("/tmp/a b.bin") << QByteArray("'/tmp/a b.bin'");
    QTest::newRow("line breaks and tab")
        << QByteArray("a\nb\rc\td") << QByteArray("'a\\nb\\rc\\td'");
    QTest::newRow("escape and delete")
        << QByteArray("\x1b[2J\x7f") << QByteArray("'\\x1b[2J\\x7f'");
    QTest::newRow("quote and backslash") << QByteArray("it's\\") << QByteArray("'it\\'s\\\\'");
    QTest::newRow("UTF-8 kept") << QByteArray("caf\xc3\xa9") << QByteArray("'caf\xc3\xa9'");
    QTest::newRow("C1 control in UTF-8")
        << QByteArray("nel\xc2\x85") << QByteArray("'nel\\xc2\\x85'");
    QTest::newRow("not UTF-8") << QByteArray("caf\xe9\xc3\xa9")
                               << QByteArray("'caf\\xe9\\xc3\\xa9'");
}

void TestViewer::quotedForTerminal() {
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, quoted);
    QCOMPARE(::quotedForTerminal(path), quoted);
}

// The length is not fixed at the open: the file is changed through its path while the viewer holds
// it, and the next draw has to pick up the new size. 5000 bytes give a maximum of 5000 / 256 = 19,
// and 600 bytes give 2.
void TestViewer::lengthLabelAndScrollRangeFollowTheFile() {
    const QByteArray path = file(QStringLiteral("growing.bin"), 1000);
    openPath(path);
    QCOMPARE(rig_->ui.label5, QStringLiteral("1,000 bytes"));
    QVERIFY(::truncate(path.constData(), 5000) == 0);
    rig_->renderer.RedrawPage();
    QCOMPARE(rig_->ui.label5, QStringLiteral("5,000 bytes"));
    QCOMPARE(rig_->ui.maximum, 19);
    QCOMPARE(rig_->ui.label4, QStringLiteral(" ") + QString::fromUtf8(path));

    // Puts the view at 19 * 256 = 4864, which lies beyond the end once the file is cut to 600
    // bytes. Moving on from there must work without an error box.
    rig_->ui.setScrollValue(19);
    QVERIFY(::truncate(path.constData(), 600) == 0);
    rig_->ui.setScrollValue(1);
    QCOMPARE(rig_->ui.label5, QStringLiteral("600 bytes"));
    QCOMPARE(rig_->ui.maximum, 2);
    QCOMPARE(rig_->messages.boxes.size(), size_t(0));
}

QTEST_MAIN(TestViewer)
#include "tst_viewer.moc"

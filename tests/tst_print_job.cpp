/*
 * Runs PrintJob without a printer or a dialog and compares the text, printer events, message boxes
 * and progress it produces. Rig puts a file on disk, opens it as the document of a display and
 * builds a job on it. Its print() fills the range and calls PrintRange(), which returns when the
 * job is over, so tests step in through callbacks: one on the recording sink at line ends, one on
 * the fake panel at the passes in which the job lets events through. Several tests also compare
 * the display before and after, since job and display share the document.
 */
#include "app/viewed_document.h"
#include "app/viewed_file.h"
#include "print/print_job.h"
#include "print/print_sink.h"
#include "support/display_rig.h"
#include "support/message_checks.h"
#include "support/print_recorders.h"
#include "support/print_sparse.h"
#include "support/recorders.h"
#include "view/line_format.h"
#include "view/renderer.h"
#include "view/viewport.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <unistd.h>
#include <utime.h>

namespace {
constexpr QLatin1StringView Indent("        ");

/// A job on a real file, printing to a recorder; the file is also the
/// document of a display that the job must leave alone.
struct Rig : DisplayRig {
    explicit Rig(const QByteArray &bytes) {
        path = writeFile(dir, QStringLiteral("dump.bin"), bytes);
        // The stamp is built from local time, so the information block reads 2:07 PM in whatever
        // time zone the test runs. It is set after the write, which would otherwise replace it.
        const auto stamp = QDateTime(QDate(2024, 3, 5), QTime(14, 7)).toSecsSinceEpoch();
        const utimbuf times{stamp, stamp};
        ::utime(path.constData(), &times);
        openViewedFile(path);
        makeJob();
    }
    /// The document is file now (opened from the same path), and the job prints it.
    void reopen(std::unique_ptr<ViewedFile> file) {
        // The job was built on the old document, so it goes first, and a new one is made once the
        // new document is open.
        job.reset();
        openDocument(std::move(file), path);
        makeJob();
    }
    // Fills the range the job was constructed with; PrintRange() picks the values up when it is
    // called, so they may change between jobs. Both offsets are 0-based and inclusive.
    void print(int64_t first0, int64_t last0) {
        range.FileLen = doc().length();
        // The padding widens short offsets and cuts nothing: 0x3FF becomes 0003FF, while an offset
        // of 16 digits stays as it is.
        range.StartHex = QString::number(first0, 16).toUpper().rightJustified(6, QLatin1Char('0'));
        range.EndHex = QString::number(last0, 16).toUpper().rightJustified(6, QLatin1Char('0'));
        range.StartPos = first0;
        range.EndPos = last0;
        job->PrintRange();
    }
    /// The display shows the page from top, as a user would see it before a print.
    void showPage(int64_t top) {
        renderer.measureDisplay();
        viewport.showTop(top);
        renderer.RedrawPage();
        // The state is noted after the page is drawn, so that displayChanges() sees just what
        // happens later.
        shownTop = top;
        shownOps = surface.ops.size();
        shownPicture = surface.picture();
        shownReadOffset = viewport.readOffset();
    }
    /// Empty when nothing was drawn since showPage and the viewport stands
    /// where it stood; else what changed.
    QString displayChanges() const {
        QString changes;
        // The number of drawing operations is compared as well as the picture, because drawing the
        // same page again would leave the picture equal.
        if (surface.ops.size() != shownOps || surface.picture() != shownPicture)
            changes += QStringLiteral("drawn on; ");
        if (viewport.top() != shownTop)
            changes += QStringLiteral("top %1; ").arg(viewport.top(), 0, 16);
        if (viewport.readOffset() != shownReadOffset)
            changes += QStringLiteral("read offset %1; ").arg(viewport.readOffset(), 0, 16);
        return changes;
    }
    /// Body lines without their indent; a line not indented by 8 is kept whole.
    QStringList body() const {
        QStringList lines;
        for (const QString &line : sink.bodyLines())
            lines << (line.startsWith(Indent) ? line.mid(8) : line);
        return lines;
    }
    /// The offset labels of the dump lines and the summaries in full.
    QStringList shape() const {
        QStringList result;
        for (const QString &line : body())
            result << (line.contains(QStringLiteral("-- Same thru")) ? line : line.left(6));
        return result;
    }

    QTemporaryDir dir;
    QByteArray path;
    FakePrintPanel panel;
    FixedPrintClock clock;
    PrintRangeState range;
    RecordingPrintSink sink;
    int sinksOpened = 0;
    // Declared after the panel, clock, range and sink it was given, so it is destroyed before
    // them.
    std::unique_ptr<PrintJob> job;
    size_t shownOps = 0;
    QList<QByteArray> shownPicture;
    int64_t shownTop = 0;
    int64_t shownReadOffset = 0;

private:
    void makeJob() {
        job =
            std::make_unique<PrintJob>(doc(), LineFormat{}, messages, panel, clock, range, [this] {
                ++sinksOpened;
                // The job owns the sink it opens, so it gets a forwarder; the recording outlives
                // the job, and a test can read or replace it.
                return std::make_unique<ForwardingPrintSink>(sink);
            });
        // A fixed locale keeps texts such as "1,024 bytes" and "Tuesday, March 5, 2024"
        // independent of the machine's settings.
        job->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    }
};

/// Lines of 16 bytes, one byte value per line.
QByteArray linesOf(std::initializer_list<int> values) {
    QByteArray bytes;
    for (int v : values)
        bytes += QByteArray(16, static_cast<char>(v));
    return bytes;
}

QByteArray distinctLines(int count) {
    QByteArray bytes;
    for (int i = 0; i < count; ++i)
        bytes += QByteArray(16, static_cast<char>(i));
    return bytes;
}
} // namespace

class TestPrintJob : public QObject {
    Q_OBJECT
private slots:
    void zeroKiB();
    void firstPage();
    void headerShowsANameThatIsNotUtf8();
    void folding_data();
    void folding();
    void pageBreaks();
    void runAcrossPageBreak();
    void firstLineOfEveryJobPrinted();
    void printingLeavesTheDisplay();
    void cancel_data();
    void cancel();
    void failures_data();
    void failures();
    void attributesUnreadable();
    void unreadableFileEndsTheJobWithOneBox_data();
    void unreadableFileEndsTheJobWithOneBox();
    void percentage_data();
    void percentage();
    void eventPasses_data();
    void eventPasses();
    void acrossHoles();
    void holesSkipped_data();
    void holesSkipped();
    void fileCutShortWhilePrinting();
    void rangesNear2To63_data();
    void rangesNear2To63();
};

void TestPrintJob::zeroKiB() {
    Rig rig(QByteArray(1024, '\0'));
    // 64 equal lines shrink to two: the first is printed in full, and the other 63 become one
    // summary that starts at 0x10 and ends at the last offset.
    rig.print(0, 0x3FF);
    QCOMPARE(rig.body(),
             QStringList({"000000   00000000 00000000 00000000 00000000    ................",
                          "000010   -- Same thru 0003FF --"}));
    QCOMPARE(rig.sink.events,
             QStringList({"font Courier", "bold off", "size 12", "bold on", "bold off", "end"}));
    QCOMPARE(rig.messages.boxes.size(), size_t(0));
    QCOMPARE(rig.panel.percentTexts.first(), QStringLiteral("0%"));
    QCOMPARE(rig.panel.percentTexts.last(), QStringLiteral("100%"));
    QCOMPARE(rig.panel.timerInterval, 333);
    QVERIFY(!rig.panel.timerOn);
    QCOMPARE(rig.panel.panelShown, 1);
}

void TestPrintJob::firstPage() {
    Rig rig(QByteArray(1024, 'A'));
    rig.print(0, 0x3FF);
    const QStringList page = rig.sink.pages().first();
    // The left part is filled with blanks to 56 columns, and the date and page number add 19,
    // which gives the 75 checked below. leftJustified cuts nothing, so the sum holds as long as
    // the 9 columns of "Nibbler: " and the path fit into 56.
    const QString header = (QStringLiteral("Nibbler: ") + QString::fromLocal8Bit(rig.path))
                               .leftJustified(56, QLatin1Char(' ')) +
                           QStringLiteral("03-05-2024   Page 1");
    QCOMPARE(
        page.mid(0, 12),
        QStringList({"", "", header, "", "        Print range......... 000000 thru 0003FF",
                     "        File length......... 1,024 bytes",
                     "        Modification date... Tuesday, March 5, 2024",
                     "        Modification time... 2:07 PM", "        Read only........... No",
                     "        Hidden.............. No", "        System.............. No", ""}));
    // The page text ends half an inch (five columns) before the right edge.
    QCOMPARE(header.size(), 75);
    QCOMPARE(rig.sink.boldTexts, QStringList({"Nibbler: "}));
}

/// The header names the file as the labels do: a byte that is not UTF-8 as an escape.
void TestPrintJob::headerShowsANameThatIsNotUtf8() {
    Rig rig(QByteArray(64, 'A'));
    // A lone byte 0xE9 is not valid UTF-8. The path stays a byte array down to ::rename, so the
    // byte reaches the disk unchanged.
    const QByteArray named = rig.path.left(rig.path.lastIndexOf('/') + 1) + "caf\xe9.bin";
    QVERIFY(::rename(rig.path.constData(), named.constData()) == 0);
    rig.path = named;
    rig.reopen(PosixFileSystem().openReadOnly(named));
    rig.print(0, 0x3F);
    QVERIFY(rig.sink.pages().first().at(2).startsWith(
        QStringLiteral("Nibbler: ") + QFile::decodeName(named.left(named.lastIndexOf('/') + 1)) +
        QStringLiteral("caf\\xe9.bin ")));
}

void TestPrintJob::folding_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("first");
    QTest::addColumn<qint64>("last");
    QTest::addColumn<QStringList>("shape");

    // Lines count from the first offset and are not aligned to 16: 0x05, 0x15, 0x25, 0x35. The
    // last one holds the 11 bytes up to 0x3F.
    QTest::newRow("unaligned start steps by 16 from the first offset")
        << countingBytes(64) << qint64(5) << qint64(0x3F)
        << QStringList({"000005", "000015", "000025", "000035"});
    QTest::newRow("last offset on the first byte of a line prints that line")
        << countingBytes(64) << qint64(0) << qint64(0x10) << QStringList({"000000", "000010"});
    QTest::newRow("one-byte range")
        << countingBytes(64) << qint64(0x20) << qint64(0x20) << QStringList({"000020"});
    // A summary carries the offset of the first line it replaces and the last offset it covers.
    // The repeats at 0x10 and 0x20 give 000010 thru 00002F; the line at 0x30 brings a new value
    // and is printed in full.
    QTest::newRow("run ended by a different line")
        << linesOf({0, 0, 0, 0x11, 0x11}) << qint64(0) << qint64(0x4F)
        << QStringList({"000000", "000010   -- Same thru 00002F --", "000030",
                        "000040   -- Same thru 00004F --"});
    // A single repeat is enough for a summary, here the line from 0x10 to 0x1F.
    QTest::newRow("two runs and a line between")
        << linesOf({7, 7, 8, 7, 7, 7}) << qint64(0) << qint64(0x5F)
        << QStringList({"000000", "000010   -- Same thru 00001F --", "000020", "000030",
                        "000040   -- Same thru 00005F --"});
    // 24 bytes are one full line and 8 bytes more. They are all zero, yet the second line is
    // printed, because lines of different length do not count as equal.
    QTest::newRow("short last line never matches a full one")
        << QByteArray(24, '\0') << qint64(0) << qint64(23) << QStringList({"000000", "000010"});
    QTest::newRow("run to the end of a mid-file range")
        << QByteArray(1024, '\0') << qint64(0x100) << qint64(0x1FF)
        << QStringList({"000100", "000110   -- Same thru 0001FF --"});
    // Unlike the short line above, the line at 0x20 folds, because here the range ends at 0x25 and
    // not the file. The summary names the end of the range, not the line's own end at 0x2F.
    QTest::newRow("run ends where the range ends inside a line")
        << QByteArray(1024, '\0') << qint64(0) << qint64(0x25)
        << QStringList({"000000", "000010   -- Same thru 000025 --"});
}

void TestPrintJob::folding() {
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, first);
    QFETCH(qint64, last);
    QFETCH(QStringList, shape);
    Rig rig(bytes);
    rig.print(first, last);
    QCOMPARE(rig.shape(), shape);
    QCOMPARE(rig.messages.boxes.size(), size_t(0));
}

void TestPrintJob::pageBreaks() {
    // A page has 60 lines. The first spends 12 on the header and the information block and holds
    // 48 of the dump; later ones spend 4 and hold 56. That leaves 3 dump lines for the third page.
    Rig rig(distinctLines(48 + 56 + 3));
    rig.print(0, (48 + 56 + 3) * 16 - 1);
    const auto pages = rig.sink.pages();
    QCOMPARE(pages.size(), 3);
    QCOMPARE(pages[0].size(), 12 + 48);
    QCOMPARE(pages[1].size(), 4 + 56);
    QCOMPARE(pages[2].size(), 4 + 3);
    // The 48th dump line starts at 47 * 16 = 0x2F0 and the next one at 0x300, so no line is lost
    // or repeated at the break.
    QCOMPARE(pages[0].last().mid(8, 6), QStringLiteral("0002F0"));
    QCOMPARE(pages[1][4].mid(8, 6), QStringLiteral("000300"));
    QVERIFY(pages[1][2].endsWith(QStringLiteral("03-05-2024   Page 2")));
    QVERIFY(pages[2][2].endsWith(QStringLiteral("03-05-2024   Page 3")));
    QCOMPARE(rig.sink.events.count(QStringLiteral("new page")), 2);
    // The long lines are cut nowhere: a full dump line is 8 + 64 characters.
    QCOMPARE(pages[1][4].size(), 72);
}

void TestPrintJob::runAcrossPageBreak() {
    // 47 different lines, then X, 20 repeats of X and Y: X fills page 1, the run's
    // summary opens page 2 and covers all 20 repeats.
    QByteArray bytes = distinctLines(47);
    // The first of these 21 lines lies at 0x2F0 and is printed. Its 20 repeats take 320 bytes,
    // from 0x300 to 0x43F, and the different line follows at 0x440.
    bytes += QByteArray(21 * 16, '\xAA');
    bytes += QByteArray(16, '\xBB');
    Rig rig(bytes);
    rig.print(0, bytes.size() - 1);
    const auto pages = rig.sink.pages();
    QCOMPARE(pages.size(), 2);
    QCOMPARE(pages[0].size(), 60);
    QCOMPARE(pages[0].last().mid(8, 6), QStringLiteral("0002F0"));
    QCOMPARE(pages[1].mid(4), QStringList({"        000300   -- Same thru 00043F --",
                                           "        000440   BBBBBBBB BBBBBBBB BBBBBBBB BBBBBBBB"
                                           "    ................"}));
}

void TestPrintJob::firstLineOfEveryJobPrinted() {
    Rig rig(QByteArray(64, '\0'));
    rig.print(0, 0x3F);
    rig.sink = RecordingPrintSink();
    // The line at 0x10 equals the last line of the first job and must be printed all the same: the
    // comparison starts anew with each job, or this one would open with a summary of a line its
    // reader never saw.
    rig.print(0x10, 0x3F);
    QCOMPARE(rig.shape(), QStringList({"000010", "000020   -- Same thru 00003F --"}));
}

void TestPrintJob::printingLeavesTheDisplay() {
    // The job reads the document the display shows, and prints lines far
    // from the page on view: the display keeps its picture and its place.
    Rig rig(countingBytes(4096));
    rig.showPage(0x100);
    rig.print(0, 0x3F);
    QCOMPARE(rig.messages.boxes.size(), size_t(0));
    QCOMPARE(rig.shape(), QStringList({"000000", "000010", "000020", "000030"}));
    QVERIFY2(rig.displayChanges().isEmpty(), qPrintable(rig.displayChanges()));
    const QList<QByteArray> shown = rig.surface.shownLines();
    QCOMPARE(shown.size(), 16);
    QCOMPARE(shown.first().left(6), QByteArray("000100"));
    QCOMPARE(shown.last().left(6), QByteArray("0001F0"));
}

void TestPrintJob::cancel_data() {
    QTest::addColumn<int>("atPass");
    QTest::addColumn<QStringList>("shape");
    // With the rig's default clock a pass comes before each line, so pass 1 comes before any of
    // the dump is printed.
    QTest::newRow("before the first line") << 1 << QStringList();
    // By pass 3 the line at 0 is printed and the one at 0x10 has been taken into a run. Cancelling
    // drops that run instead of writing a summary for it.
    QTest::newRow("inside a run: no summary") << 3 << QStringList({"000000"});
}

void TestPrintJob::cancel() {
    QFETCH(int, atPass);
    QFETCH(QStringList, shape);
    Rig rig(QByteArray(1024, '\0'));
    rig.showPage(0x100);
    rig.panel.onEvents = [&](int pass) {
        if (pass == atPass)
            rig.job->cancel();
    };
    rig.print(0, 0x3FF);
    QCOMPARE(rig.panel.eventPasses, atPass);
    QCOMPARE(rig.shape(), shape);
    QCOMPARE(rig.sink.events.mid(rig.sink.events.size() - 2), QStringList({"abort", "end"}));
    QVERIFY_ONE_BOX(rig.messages, QStringLiteral("Error while printing...\r\nCancelled by User"),
                    48, QStringLiteral("Error!"));
    QVERIFY2(rig.displayChanges().isEmpty(), qPrintable(rig.displayChanges()));
    QVERIFY(!rig.panel.timerOn);
    QVERIFY(!rig.job->running());
}

void TestPrintJob::failures_data() {
    QTest::addColumn<bool>("noPrinter");
    QTest::addColumn<int>("failAtLineEnd");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("events");
    QTest::newRow("no default printer")
        << true << 0 << QStringLiteral("Error while printing...\r\nNo default printer is installed")
        << QStringList();
    // The second line end still belongs to the two blank lines above the header, so bold has not
    // been switched on yet.
    QTest::newRow("printer fails in the header")
        << false << 2 << QStringLiteral("Error while printing...\r\nThe printer is out of paper")
        << QStringList({"font Courier", "bold off", "size 12", "end"});
    // 12 line ends come before the body, so the 14th is that of the second body line. After a
    // printer failure the sink is ended without an abort, unlike after a cancel.
    QTest::newRow("printer fails on a body line")
        << false << 14 << QStringLiteral("Error while printing...\r\nThe printer is out of paper")
        << QStringList({"font Courier", "bold off", "size 12", "bold on", "bold off", "end"});
}

void TestPrintJob::failures() {
    QFETCH(bool, noPrinter);
    QFETCH(int, failAtLineEnd);
    QFETCH(QString, message);
    QFETCH(QStringList, events);
    Rig rig(countingBytes(1024));
    rig.showPage(0x100);
    rig.sink.failAtLineEnd = failAtLineEnd;
    // A job of its own is needed because the factory must be able to throw; the rig's own job
    // stays idle. The range is assigned after construction, which works because PrintRange() reads
    // it when called.
    PrintJob job(rig.doc(), LineFormat{}, rig.messages, rig.panel, rig.clock, rig.range,
                 [&]() -> std::unique_ptr<PrintSink> {
                     if (noPrinter)
                         throw PrintError(QStringLiteral("No default printer is installed"));
                     return std::make_unique<ForwardingPrintSink>(rig.sink);
                 });
    rig.range = {1024, QStringLiteral("000000"), QStringLiteral("0003FF"), 0, 0x3FF};
    job.PrintRange();
    QVERIFY_ONE_BOX(rig.messages, message, 48, QStringLiteral("Error!"));
    QCOMPARE(rig.sink.events, events);
    QVERIFY2(rig.displayChanges().isEmpty(), qPrintable(rig.displayChanges()));
    QVERIFY(!rig.panel.timerOn);
}

void TestPrintJob::unreadableFileEndsTheJobWithOneBox_data() {
    QTest::addColumn<bool>("lengthFails"); // else the reads fail
    QTest::newRow("reads fail") << false;
    QTest::newRow("the length query fails") << true;
}

void TestPrintJob::unreadableFileEndsTheJobWithOneBox() {
    QFETCH(bool, lengthFails);
    Rig rig(countingBytes(4096));
    auto failing = std::make_unique<FailingFile>(PosixFileSystem().openReadOnly(rig.path));
    // Kept to switch the failure on later. reopen() passes ownership on, so the pointer is good as
    // long as that document stays open.
    FailingFile *file = failing.get();
    rig.reopen(std::move(failing));
    rig.showPage(0x100);
    rig.range = {4096, QStringLiteral("000000"), QStringLiteral("000FFF"), 0, 0xFFF};
    // The first line is read and printed; the next read fails.
    // Two blanks, the header, a blank, the information block and a blank take
    // 12 line ends; the first line is printed at the 13th.
    int lineEnds = 0;
    rig.sink.onLineEnd = [&] {
        // The failure starts after the first dump line, so opening the file, drawing the page and
        // printing the header have already worked.
        if (++lineEnds == 13)
            (lengthFails ? file->failLengthWith : file->failReadsWith) = EIO;
    };
    rig.job->PrintRange();
    QVERIFY_ONE_BOX(rig.messages, QStringLiteral("File I/O Error\r\n") + ErrorText(EIO), 48,
                    QStringLiteral("Error!"));
    if (!lengthFails) { // the length is asked once a millisecond: the job may end first
        // A job that fails on reading is aborted but not ended, whereas a cancelled one records
        // both events.
        QVERIFY(rig.sink.events.contains(QStringLiteral("abort")));
        QVERIFY(!rig.sink.events.contains(QStringLiteral("end")));
    }
    QVERIFY(!rig.job->running());
    // The failure is the job's alone: the display reads nothing again.
    QVERIFY2(rig.displayChanges().isEmpty(), qPrintable(rig.displayChanges()));
}

void TestPrintJob::attributesUnreadable() {
    Rig rig(countingBytes(64));
    // On POSIX systems an open file can still be read after its name is removed, so the bytes
    // remain available to the document. What fails is looking up the attributes by path for the
    // information block.
    QVERIFY(QFile::remove(QString::fromLocal8Bit(rig.path)));
    rig.print(0, 0x3F);
    QVERIFY_ONE_BOX(rig.messages,
                    QStringLiteral("Error while printing...\r\nNo such file or directory"), 48,
                    QStringLiteral("Error!"));
}

void TestPrintJob::percentage_data() {
    QTest::addColumn<int>("atPass");
    QTest::addColumn<QString>("percent");
    // 4096 bytes, the range 000800..000FFF: 128 lines.
    QTest::newRow("start of a mid-file range") << 1 << QStringLiteral("0%");
    // Pass 65 comes before the 65th line, with 64 of 128 done. Progress counts from the start of
    // the range; measured over the whole file, the offset 0xC00 would give 75%.
    QTest::newRow("half way") << 65 << QStringLiteral("50%");
    // 127 of 128 lines are 99.2%, which is cut to 99, so 100% is left for the end of the job.
    QTest::newRow("last line") << 128 << QStringLiteral("99%");
}

void TestPrintJob::percentage() {
    QFETCH(int, atPass);
    QFETCH(QString, percent);
    Rig rig(countingBytes(4096));
    rig.panel.onEvents = [&](int pass) {
        if (pass == atPass)
            rig.job->Timer1Tick();
    };
    rig.print(0x800, 0xFFF);
    // The first and last texts come from the job itself, the middle one from the tick made above.
    // An extra text would mean progress shown without a tick.
    QCOMPARE(rig.panel.percentTexts, QStringList({"0%", percent, "100%"}));
}

void TestPrintJob::eventPasses_data() {
    QTest::addColumn<int>("stepMs");     // the time a line takes
    QTest::addColumn<int>("cancelAtMs"); // when Cancel is clicked; -1: never
    QTest::addColumn<QList<int>>("passesMs");
    QTest::addColumn<int>("lines");
    QTest::addColumn<QString>("lastLabel");
    // 100 lines that differ.
    QTest::newRow("1 ms lines: a pass every 20 ms")
        << 1 << -1 << QList<int>({0, 20, 40, 60, 80}) << 100 << "000630";
    // The time is looked at between lines, so with 7 ms lines the 20 ms are reached after three of
    // them, at 21 ms.
    QTest::newRow("7 ms lines: the first pass 20 ms or more after the last")
        << 7 << -1 << QList<int>({0, 21, 42, 63}) << 100 << "000630";
    QTest::newRow("a line slower than the interval: a pass before every line")
        << 30 << -1 << QList<int>({0, 30, 60, 90}) << 100 << "000630";
    QTest::newRow("Cancel at 45 ms is seen at the pass at 60 ms, before line 60")
        << 1 << 45 << QList<int>({0, 20, 40, 60}) << 60 << "0003B0";
    QTest::newRow("Cancel in the first pass: no line") << 1 << 0 << QList<int>({0}) << 0 << "";
}

void TestPrintJob::eventPasses() {
    QFETCH(int, stepMs);
    QFETCH(int, cancelAtMs);
    QFETCH(QList<int>, passesMs);
    QFETCH(int, lines);
    QFETCH(QString, lastLabel);
    Rig rig(distinctLines(100));
    rig.clock.step = std::chrono::milliseconds(stepMs);
    QList<int> passes;
    rig.panel.onEvents = [&](int) {
        const auto at = std::chrono::duration_cast<std::chrono::milliseconds>(rig.clock.last);
        passes << static_cast<int>(at.count());
        // A click waits in the event queue until the job lets events through.
        if (cancelAtMs >= 0 && at.count() >= cancelAtMs)
            rig.job->cancel();
    };
    rig.print(0, 100 * 16 - 1);
    // The row gives the first passes and more may follow: 100 lines of 7 ms take 700 ms, far
    // beyond the 63 ms listed.
    QCOMPARE(passes.mid(0, passesMs.size()), passesMs);
    QCOMPARE(rig.body().size(), lines);
    // With no lines the index is -1; value() then returns an empty string, which matches the row's
    // empty label, where a plain index would be out of range.
    QCOMPARE(rig.body().value(lines - 1).left(6), lastLabel);
    QCOMPARE(rig.messages.boxes.size(), size_t(cancelAtMs >= 0 ? 1 : 0));
}

namespace {
struct SparseLayout {
    int64_t length;
    QList<SparseData> data;
    int64_t first, last;
    int64_t readsAtMost; ///< bytes the job may read where the holes are told; -1: any
};

/// Lines from 0 to count - 1, each its value in all 16 bytes.
QByteArray valueLines(int count) {
    QByteArray bytes;
    for (int i = 0; i < count; ++i)
        bytes += QByteArray(16, static_cast<char>(i / 3)); // runs of three
    return bytes;
}
} // namespace
// The macro specializes a Qt template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(SparseLayout)

void TestPrintJob::acrossHoles() {
    // A sparse file in memory, the holes exactly where no data is.
    Rig rig(QByteArray(16, 'x'));
    rig.reopen(std::make_unique<FakeSparseFile>(
        0x100000, QList<SparseData>{{0x10, QByteArray(16, 'A')}, {0x80000, QByteArray(16, 'B')}}));
    // The zeros all come from holes. A data line ends a run, and the zero line after it is printed
    // in full before folding resumes: 0x20 is printed, then 0x30 to 0x7FFFF becomes a summary.
    rig.print(0, 0xFFFFF);
    QCOMPARE(rig.shape(),
             QStringList({"000000", "000010", "000020", "000030   -- Same thru 07FFFF --", "080000",
                          "080010", "080020   -- Same thru 0FFFFF --"}));
    QCOMPARE(rig.body()[4],
             QStringLiteral("080000   42424242 42424242 42424242 42424242    BBBBBBBBBBBBBBBB"));
}

void TestPrintJob::holesSkipped_data() {
    QTest::addColumn<bool>("onDisk"); // else a sparse file in memory
    QTest::addColumn<SparseLayout>("layout");
    const QByteArray across("0123456789abcdef");
    // The first piece runs from 0xFF8 to 0x1007 and the second covers 0x3FFF and 0x4000, so both
    // cross a 4 KiB boundary; the third is one byte just below 0x8000. The last stores 40 zeros
    // before its z at 0xC028, zeros that are data and not a hole.
    const QList<SparseData> edges{{0xFF8, across},
                                  {0x3FFF, QByteArray("\x01\x02", 2)},
                                  {0x7FFF, QByteArray("\x7f")},
                                  {0xC000, QByteArray(40, '\0') + 'z'}};
    // The rows with a limit have files of 1 MiB or slightly more and may read 64 KiB or 16 KiB,
    // which cannot be kept unless holes are passed over unread. The -1 rows compare the output
    // alone.
    const QList<std::pair<const char *, SparseLayout>> layouts{
        {"data at both ends of a hole",
         {0x100000,
          {{0x10, QByteArray(16, 'A')}, {0x80000, QByteArray(16, 'B')}},
          0,
          0xFFFFF,
          64 * 1024}},
        {"data on and across the edges of holes", {0x10000, edges, 0, 0xFFFF, -1}},
        {"an unaligned start", {0x10000, edges, 5, 0xFFFF, -1}},
        {"an unaligned start in a hole", {0x10000, edges, 0x2345, 0xFFFF, -1}},
        {"a range that ends inside a hole", {0x10000, edges, 0, 0x9ABC, -1}},
        {"a range inside one hole", {0x10000, edges, 0x9001, 0x9FF0, -1}},
        {"no holes", {0x4000, {{0, valueLines(0x400)}}, 3, 0x3FFF, -1}},
        {"one hole, nothing else", {0x100000, {}, 0, 0xFFFFF, 16 * 1024}},
        {"a hole to the end and a short last line",
         {0x100008, {{0, QByteArray(16, 'A')}}, 0, 0x100007, 64 * 1024}},
        {"zeros in the data before a hole",
         {0xA000,
          {{0, QByteArray(16, 'A') + QByteArray(0x3000, '\0')}, {0x9000, "C"}},
          0,
          0x9FFF,
          -1}},
    };
    // Both kinds of file go through the same layouts. In memory the holes lie exactly where no
    // data is given; on disk the file system decides where they begin and end.
    for (const bool onDisk : {false, true})
        for (const auto &[name, layout] : layouts)
            QTest::addRow("%s, %s", onDisk ? "on disk" : "in memory", name) << onDisk << layout;
}

void TestPrintJob::holesSkipped() {
    // The job where the holes are told prints exactly what it prints where
    // they are not, reading every line.
    QFETCH(bool, onDisk);
    QFETCH(SparseLayout, layout);
    Rig rig(QByteArray(16, 'x'));
    // Reopens the document on a file that either tells its holes or hides them, and counts the
    // bytes read. The pointer returned belongs to the document and is good until the next reopen.
    const auto open = [&](bool reportHoles) {
        std::unique_ptr<ViewedFile> file;
        if (onDisk)
            file = PosixFileSystem().openReadOnly(rig.path);
        else
            file = std::make_unique<FakeSparseFile>(layout.length, layout.data);
        auto counting = std::make_unique<CountingFile>(std::move(file), reportHoles);
        CountingFile *seen = counting.get();
        rig.reopen(std::move(counting));
        return seen;
    };
    if (onDisk) {
        QVERIFY(writeSparseFile(rig.path, layout.length, layout.data));
        // A first hole at or past the length means that none is reported. The byte limit could not
        // be kept then, so the row is skipped; rows without a limit run regardless.
        if (layout.readsAtMost >= 0 &&
            PosixFileSystem().openReadOnly(rig.path)->nextHole(0) >= layout.length)
            QSKIP("the temporary folder's file system reports no holes");
    }

    // The run with the holes hidden comes first, and its pages are the reference for the second.
    open(false);
    rig.print(layout.first, layout.last);
    const QList<QStringList> everyLine = rig.sink.pages();
    QCOMPARE(rig.messages.boxes.size(), size_t(0));

    rig.sink = RecordingPrintSink();
    const CountingFile *told = open(true);
    rig.print(layout.first, layout.last);
    // Whole pages are compared, headers included, so skipping a hole may not shift a page break or
    // change a summary.
    QCOMPARE(rig.sink.pages(), everyLine);
    QCOMPARE(rig.messages.boxes.size(), size_t(0));
    if (layout.readsAtMost >= 0)
        QVERIFY2(told->bytesRead <= layout.readsAtMost,
                 qPrintable(QString::number(told->bytesRead)));
}

void TestPrintJob::fileCutShortWhilePrinting() {
    // After the first line the file is cut to 40 bytes: the run of equal
    // lines ends at the short last line, and nothing after it is printed.
    Rig rig(QByteArray(4096, 'z'));
    // The flag lets the truncation succeed once, and checking it after the job proves that the
    // file really was cut.
    bool cut = false;
    rig.sink.onLineEnd = [&] {
        if (!cut && rig.sink.bodyLines().size() == 1)
            cut = ::truncate(rig.path.constData(), 40) == 0;
    };
    rig.print(0, 0xFFF);
    QVERIFY(cut);
    // 40 bytes are two full lines and 8 bytes. The job follows the file's new end and stops there
    // without an error box, although the range goes on to 0xFFF.
    QCOMPARE(rig.body(),
             QStringList({"000000   7A7A7A7A 7A7A7A7A 7A7A7A7A 7A7A7A7A    zzzzzzzzzzzzzzzz",
                          "000010   -- Same thru 00001F --",
                          "000020   7A7A7A7A 7A7A7A7A                      zzzzzzzz"}));
    QCOMPARE(rig.messages.boxes.size(), size_t(0));
}

void TestPrintJob::rangesNear2To63_data() {
    QTest::addColumn<qint64>("length");
    QTest::addColumn<qint64>("first0");
    QTest::addColumn<QStringList>("body"); // the labels, and the summaries in full
    // The last offset is 0x7FFFFFFFFFFFFFFE, so the last line has 15 bytes. A step of 16 from its
    // start, 0x7FFFFFFFFFFFFFF0, would give 2^63, one more than int64_t can hold.
    QTest::newRow("2^63 - 1: the last lines")
        << qint64(INT64_MAX) << qint64(0x7FFFFFFFFFFFFFD0)
        << QStringList{"7FFFFFFFFFFFFFD0", "7FFFFFFFFFFFFFE0", "7FFFFFFFFFFFFFF0"};
    // The file has 2^59 lines, far too many to visit one by one, so this row also depends on the
    // hole being passed over as a whole.
    QTest::newRow("2^63 - 1: the whole file")
        << qint64(INT64_MAX) << qint64(0)
        << QStringList{"0000000000000000", "0000000000000010   -- Same thru 7FFFFFFFFFFFFFCF --",
                       "7FFFFFFFFFFFFFD0", "7FFFFFFFFFFFFFE0", "7FFFFFFFFFFFFFF0"};
    // Here the last line is full, and the step past it, to 0x7FFFFFFFFFFFFFF0, still fits.
    QTest::newRow("2^63 - 16: the last lines")
        << qint64(INT64_MAX - 15) << qint64(0x7FFFFFFFFFFFFFC0)
        << QStringList{"7FFFFFFFFFFFFFC0", "7FFFFFFFFFFFFFD0", "7FFFFFFFFFFFFFE0"};
    QTest::newRow("2^62: the whole file")
        << (qint64(1) << 62) << qint64(0)
        << QStringList{"0000000000000000", "0000000000000010   -- Same thru 3FFFFFFFFFFFFFCF --",
                       "3FFFFFFFFFFFFFD0", "3FFFFFFFFFFFFFE0", "3FFFFFFFFFFFFFF0"};
}

/// A range that ends at the last byte of a file just below 2^63: the job
/// steps past its last line and works out its progress without leaving
/// 64 bits (the sanitizer build checks the sums), and prints every line.
void TestPrintJob::rangesNear2To63() {
    QFETCH(qint64, length);
    QFETCH(qint64, first0);
    QFETCH(QStringList, body);
    Rig rig(QByteArray(16, 'x'));
    // Three distinct lines end the file, the last one short where it ends so.
    const int64_t lastLines = (length - 1) / 16 * 16 - 0x20;
    // The data starts two lines before the last one. For 2^63 - 1 that is 0x7FFFFFFFFFFFFFD0,
    // where 47 of the 48 bytes fit before the end; for the other lengths all 48 do.
    rig.reopen(std::make_unique<FakeSparseFile>(
        length, QList<SparseData>{{lastLines, linesOf({1, 2, 3}).left(length - lastLines)}}));
    // A tick at each pass makes the job work out its progress near the end of the file too, where
    // a plain product of the offset and 100 would no longer fit into 64 bits.
    rig.panel.onEvents = [&](int) { rig.job->Timer1Tick(); };
    rig.print(first0, length - 1);
    QCOMPARE(rig.messages.boxes.size(), size_t(0));
    QStringList got;
    // The labels have 16 digits here, so shape(), which keeps 6, would cut them.
    for (const QString &line : rig.body())
        got << (line.contains(QStringLiteral("-- Same thru")) ? line : line.left(16));
    QCOMPARE(got, body);
    QCOMPARE(rig.panel.percentTexts.last(), QStringLiteral("100%"));
}

// With a fake panel and a recording sink the job needs no widgets, so this main creates just a
// QCoreApplication.
QTEST_GUILESS_MAIN(TestPrintJob)
#include "tst_print_job.moc"

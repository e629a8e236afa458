#include "app/viewed_document.h"
#include "app/viewed_file.h"
#include "print/pdf_writer.h"
#include "print/print_job.h"
#include "print/print_queue.h"
#include "print/printer_sink.h"
#include "support/display_rig.h"
#include "support/message_checks.h"
#include "support/print_fixture.h"
#include "support/print_recorders.h"
#include "support/recorders.h"
#include "view/line_format.h"

#include <QPageLayout>
#include <QPrinter>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {
/// What a FakeQueue was given and did; the test keeps it while the sink owns
/// the queue. The queue runs on the sink's thread, so every field is read and
/// written under mutex.
struct QueueLog {
    std::mutex mutex;
    std::condition_variable released;
    QByteArray bytes;
    QStringList calls; ///< "start", "write", "finish", "cancel"
    QString failAt;    ///< the call that throws; empty: none
    QString failure = QStringLiteral("Destination \"Paper\" is not accepting jobs.");
    QString holdAt; ///< the call that answers only once the test lets it go
    bool holding = false;

    bool held() {
        std::lock_guard lock(mutex);
        return holding;
    }
    void letGo() {
        std::lock_guard lock(mutex);
        holdAt.clear();
        released.notify_all();
    }
    QStringList callsMade() {
        std::lock_guard lock(mutex);
        return calls;
    }
};

class FakeQueue final : public PrintQueue {
public:
    explicit FakeQueue(QueueLog &log)
        : log_(log) {}
    void start() override { call(QStringLiteral("start")); }
    void write(const char *data, size_t size) override {
        call(QStringLiteral("write"));
        std::lock_guard lock(log_.mutex);
        log_.bytes.append(data, static_cast<qsizetype>(size));
    }
    void finish() override { call(QStringLiteral("finish")); }
    void cancel() noexcept override {
        std::lock_guard lock(log_.mutex);
        log_.calls << QStringLiteral("cancel");
    }

private:
    void call(const QString &name) {
        std::unique_lock lock(log_.mutex);
        log_.calls << name;
        // Held at most a minute, so that a sink that never lets the test go
        // on fails instead of hanging.
        log_.holding = log_.holdAt == name;
        log_.released.wait_for(lock, std::chrono::minutes(1), [&] { return log_.holdAt != name; });
        log_.holding = false;
        if (log_.failAt == name)
            throw PrintError(log_.failure);
    }
    QueueLog &log_;
};

/// The fixture printed whole by the job onto a FakeQueue.
struct QueueJob {
    QueueJob() {
        const QByteArray path = writeFile(dir, QStringLiteral("fixture.bin"), printFixtureBytes());
        stampPrintFixture(path);
        rig.openViewedFile(path);
        job = std::make_unique<PrintJob>(
            rig.doc(), LineFormat{}, rig.messages, panel, clock, range, [this] {
                return PrinterSink::openQueue(std::make_unique<FakeQueue>(log),
                                              PrintJob::PrintedLinesPerPage);
            });
        job->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    QTemporaryDir dir;
    DisplayRig rig;
    QueueLog log;
    FakePrintPanel panel;
    FixedPrintClock clock;
    PrintRangeState range{2064, QStringLiteral("000000"), QStringLiteral("00080F"), 0, 0x80F};
    std::unique_ptr<PrintJob> job;
};

/// A file of length bytes (one page at the most) printed whole into a PDF file
/// in dir: its pages read back as text, and how many boxes the job showed.
QList<QStringList> printedPages(const QTemporaryDir &dir, const QByteArray &path, int64_t length,
                                size_t &boxes) {
    const QString pdf = dir.filePath(QStringLiteral("printed.pdf"));
    DisplayRig rig;
    rig.openViewedFile(path);
    FakePrintPanel panel;
    FixedPrintClock clock;
    const QString endHex = QString::number(length - 1, 16).toUpper().rightJustified(6, u'0');
    PrintRangeState range{length, QStringLiteral("000000"), endHex, 0, length - 1};
    PrintJob job(rig.doc(), LineFormat{}, rig.messages, panel, clock, range,
                 [&] { return PrinterSink::openPdfFile(pdf, PrintJob::PrintedLinesPerPage); });
    job.PrintRange();
    boxes = rig.messages.boxes.size();
    return pdfTextPages(pdf, 7.2); // 12-point Courier
}
} // namespace

/// The real sink in PDF mode, read back as text: the layout on paper.
class TestPrintPdf : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void font();
    void pages();
    void cancelledDocumentIsNotWritten();
    void fileHoldsTheWritersDocument();
    void dumpLinesAsTheirText_data();
    void dumpLinesAsTheirText();
    void fileThatCannotGrow();
    void cancelWhileTheFileIsWritten_data();
    void cancelWhileTheFileIsWritten();
    void cancelWhileWaitingForTheFile();
    void everyCharacterInItsColumn();
    void headerBeyondLatin1_data();
    void headerBeyondLatin1();
    void queueTakesTheDocument();
    void queueFailure_data();
    void queueFailure();
    void slowQueueLetsEventsThrough();
    void laggingQueueLetsEventsThrough();
    void cancelWithdrawsAJobHandedOver();
    void cancelledBeforeTheQueueSendsNothing();
};

void TestPrintPdf::initTestCase() {
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
}

void TestPrintPdf::font() {
    QTemporaryDir dir;
    auto sink = PrinterSink::openPdfFile(dir.filePath(QStringLiteral("f.pdf")), 60);
    sink->setFontName(QStringLiteral("Courier"));
    sink->setFontSize(12);
    // Courier: a cell of 0.6 em, 144 twips at 12 points, for every character.
    QCOMPARE(sink->textWidth(QStringLiteral("ff")), sink->textWidth(QStringLiteral("MW")));
    QCOMPARE(sink->textWidth(QStringLiteral("0")), 144);
    // 60 lines fit the printable height of the page a PDF file gets: at the job's 12 points
    // and at 24, whose own line spacing would take more than a page for them.
    QPrinter page(QPrinter::HighResolution);
    page.setOutputFormat(QPrinter::PdfFormat);
    const double printableHeight = page.pageLayout().paintRect(QPageLayout::Point).height();
    QVERIFY(printableHeight > 0);
    for (const double points : {12.0, 24.0}) {
        sink->setFontSize(points);
        const double pitch = sink->linePitchPoints();
        QVERIFY(pitch > 0);
        QVERIFY2(60 * pitch <= printableHeight + 1e-6,
                 qPrintable(QStringLiteral("%1 pt: 60 lines of %2 pt need more than %3 pt")
                                .arg(points)
                                .arg(pitch)
                                .arg(printableHeight)));
    }
}

void TestPrintPdf::pages() {
    QTemporaryDir dir;
    const QByteArray path = writeFile(dir, QStringLiteral("fixture.bin"), printFixtureBytes());
    QVERIFY(stampPrintFixture(path));
    const QString pdf = dir.filePath(QStringLiteral("out.pdf"));

    DisplayRig rig;
    rig.openViewedFile(path);
    RecordingMessages &messages = rig.messages;
    FakePrintPanel panel;
    FixedPrintClock clock;
    const int64_t len = rig.doc().length();
    PrintRangeState range{len, QStringLiteral("000000"), QStringLiteral("00080F"), 0, len - 1};
    int printable = 0;
    int charWidth = 0;
    PrintJob job(rig.doc(), LineFormat{}, messages, panel, clock, range,
                 [&]() -> std::unique_ptr<PrintSink> {
                     auto sink = PrinterSink::openPdfFile(pdf, PrintJob::PrintedLinesPerPage);
                     printable = sink->printableWidth();
                     return sink;
                 });
    job.setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    job.PrintRange();
    QCOMPARE(messages.boxes.size(), size_t(0));
    {
        auto probe = PrinterSink::openPdfFile(dir.filePath(QStringLiteral("probe.pdf")), 60);
        probe->setFontName(QStringLiteral("Courier"));
        probe->setFontSize(12);
        charWidth = probe->textWidth(QStringLiteral("0"));
    }
    const double pitch = charWidth / 20.0; // twips to points
    const int headerColumns = static_cast<int>(std::lround((printable - 720.0) / charWidth));

    const QList<QStringList> actual = pdfTextPages(pdf, pitch);
    const QList<QStringList> expected = expectedFixturePages(path, headerColumns);
    QCOMPARE(actual.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        QVERIFY2(headerFits(actual[i].value(0), path, int(i) + 1, headerColumns),
                 qPrintable(actual[i].value(0)));
        QCOMPARE(actual[i].mid(1), expected[i].mid(1));
    }
}

void TestPrintPdf::cancelledDocumentIsNotWritten() {
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("never.pdf"));
    auto sink = PrinterSink::openPdfFile(pdf, 60);
    sink->setFontName(QStringLiteral("Courier"));
    sink->print(QStringLiteral("000000   not to be printed"), LineEnd::Yes);
    sink->abortDoc();
    sink->endDoc();
    sink.reset();
    QVERIFY(!QFile::exists(pdf));
}

void TestPrintPdf::fileHoldsTheWritersDocument() {
    // The file's document is made and written on threads of their own: it is
    // what a PdfWriter given the same calls drains, byte for byte, over many
    // hand-overs and a backlog (about 20 MB of document).
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("threads.pdf"));
    const PrintPage page = PrinterSink::pdfFilePage();
    QByteArray expected;
    PdfWriter writer(page, 60, [&](std::string_view bytes) {
        expected.append(bytes.data(), static_cast<qsizetype>(bytes.size()));
    });
    auto sink = PrinterSink::openPdfFile(pdf, 60);
    const auto both = [&](auto call) {
        call(writer);
        call(*sink);
    };
    both([](auto &to) { to.setFontSize(12); });
    for (int line = 0; line < 300000; ++line) {
        if (line % 60 == 0) {
            both([](auto &to) { to.setFontBold(true); });
            both([](auto &to) { to.print(QStringLiteral("Nibbler: \u20ac (page)"), LineEnd::No); });
            both([](auto &to) { to.setFontBold(false); });
            both([](auto &to) { to.setCurrentX(4000); });
            both([&](auto &to) { to.print(QString::number(line / 60), LineEnd::Yes); });
        }
        const QByteArray text = QByteArray::number(line, 16).rightJustified(6, '0') +
                                "   41 28 5C 29 7F  A(\\)\x7f" + QByteArray(line % 17, 'x');
        both([](auto &to) { to.setCurrentX(1152); });
        both([&](auto &to) { to.printLatin1(text, LineEnd::Yes); });
        if (line % 60 == 59)
            both([](auto &to) { to.newPage(); });
    }
    writer.finish();
    sink->endDoc();
    sink.reset();
    QFile file(pdf);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    QVERIFY(expected.size() > 16 * 1024 * 1024);
    QCOMPARE(written.size(), expected.size());
    QVERIFY(written == expected);
}

void TestPrintPdf::dumpLinesAsTheirText_data() {
    QTest::addColumn<int>("low");
    QTest::addColumn<int>("high");
    QTest::addColumn<qint64>("first0");
    QTest::newRow("usual characters, the whole file") << 32 << 127 << qint64(0);
    QTest::newRow("every byte from 0x20 on shown, an unaligned start") << 32 << 255 << qint64(5);
    QTest::newRow("controls shown, from a line inside a run") << 0 << 126 << qint64(0x40030);
}

void TestPrintPdf::dumpLinesAsTheirText() {
    // The job hands the PDF file's writer a line as its bytes; the document
    // is the one the same job makes printing every line as its text, byte for
    // byte: over random lines, runs, zeros, the characters PDF escapes and a
    // short last line, across many blocks read ahead and pages.
    QFETCH(int, low);
    QFETCH(int, high);
    QFETCH(qint64, first0);
    QByteArray bytes;
    std::mt19937 random(20261225);
    while (bytes.size() < (3 << 20)) {
        const auto kind = random() % 8;
        const int lines = 1 + static_cast<int>(random() % 300);
        if (kind == 0) {
            bytes += QByteArray(16 * lines, '\0');
        } else if (kind == 1) {
            const QByteArray line = QByteArray::number(static_cast<qulonglong>(random()), 16);
            for (int i = 0; i < lines; ++i)
                bytes += line.leftJustified(16, '(');
        } else if (kind == 2) {
            for (int i = 0; i < 16 * lines; ++i)
                bytes += "()\\\x7f"[random() % 4];
        } else {
            for (int i = 0; i < 16 * lines; ++i)
                bytes += static_cast<char>(random());
        }
    }
    bytes += QByteArray("\x28\x5c\x29\x00\xff\x41\x7f", 7);
    QTemporaryDir dir;
    const QByteArray path = writeFile(dir, QStringLiteral("varied.bin"), bytes);
    stampPrintFixture(path);
    const auto print = [&](const QString &name, bool asText) {
        const QString pdf = dir.filePath(name);
        DisplayRig rig;
        rig.openViewedFile(path);
        const LineFormat paper{16, 4, 6, static_cast<char>(low), static_cast<char>(high)};
        FakePrintPanel panel;
        FixedPrintClock clock;
        const int64_t length = bytes.size();
        PrintRangeState range{length, QString::number(first0, 16).toUpper().rightJustified(6, u'0'),
                              QString::number(length - 1, 16).toUpper().rightJustified(6, u'0'),
                              first0, length - 1};
        std::unique_ptr<PrintSink> target;
        PrintJob job(rig.doc(), paper, rig.messages, panel, clock, range, [&] {
            auto sink = PrinterSink::openPdfFile(pdf, PrintJob::PrintedLinesPerPage);
            if (!asText)
                return std::unique_ptr<PrintSink>(std::move(sink));
            // The plain sink's way: every line formatted and printed as text.
            target = std::move(sink);
            return std::unique_ptr<PrintSink>(std::make_unique<ForwardingPrintSink>(*target));
        });
        job.setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
        job.PrintRange();
        target.reset();
        QFile file(pdf);
        return std::make_pair(file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray(),
                              rig.messages.boxes.size());
    };
    const auto [asBytes, boxesAsBytes] = print(QStringLiteral("bytes.pdf"), false);
    const auto [asText, boxesAsText] = print(QStringLiteral("text.pdf"), true);
    QCOMPARE(boxesAsBytes, size_t(0));
    QCOMPARE(boxesAsText, size_t(0));
    QVERIFY(asText.size() > 10 * 1024 * 1024);
    QVERIFY(asText.contains("-- Same thru"));
    QCOMPARE(asBytes.size(), asText.size());
    QVERIFY(asBytes == asText);
}

void TestPrintPdf::fileThatCannotGrow() {
    // A write that fails on the writing thread ends the job with the system's
    // reason, and no part of the document is left.
    QTemporaryDir dir;
    const QByteArray path = writeFile(dir, QStringLiteral("fixture.bin"), printFixtureBytes());
    QVERIFY(stampPrintFixture(path));
    const QString pdf = dir.filePath(QStringLiteral("short.pdf"));
    DisplayRig rig;
    rig.openViewedFile(path);
    FakePrintPanel panel;
    FixedPrintClock clock;
    PrintRangeState range{2064, QStringLiteral("000000"), QStringLiteral("00080F"), 0, 0x80F};
    PrintJob job(rig.doc(), LineFormat{}, rig.messages, panel, clock, range,
                 [&] { return PrinterSink::openPdfFile(pdf, PrintJob::PrintedLinesPerPage); });
    // Files of this process end at 4 KiB: a write past it fails (EFBIG).
    rlimit limit{};
    QVERIFY(getrlimit(RLIMIT_FSIZE, &limit) == 0);
    const rlimit was = limit;
    limit.rlim_cur = 4096;
    const auto signalWas = std::signal(SIGXFSZ, SIG_IGN);
    QVERIFY(setrlimit(RLIMIT_FSIZE, &limit) == 0);
    job.PrintRange();
    setrlimit(RLIMIT_FSIZE, &was);
    std::signal(SIGXFSZ, signalWas);
    QVERIFY_ONE_BOX(rig.messages,
                    QStringLiteral("Error while printing...\r\nThe printer cannot take the "
                                   "document: File too large"),
                    48, QStringLiteral("Error!"));
    QVERIFY(!QFile::exists(pdf));
    QVERIFY(!job.running());
}

void TestPrintPdf::cancelWhileTheFileIsWritten_data() {
    QTest::addColumn<int>("cancelAtPass");
    // The clock steps 20 ms a line: a pass before every line.
    QTest::newRow("after the first line") << 2;
    QTest::newRow("megabytes into the document") << 40000;
    QTest::newRow("at the last line") << 65536;
}

void TestPrintPdf::cancelWhileTheFileIsWritten() {
    // A cancel while the document's threads are at work leaves no file.
    QFETCH(int, cancelAtPass);
    QTemporaryDir dir;
    QByteArray bytes(1 << 20, Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 16) & 0xFF);
    const QByteArray path = writeFile(dir, QStringLiteral("lines.bin"), bytes);
    const QString pdf = dir.filePath(QStringLiteral("cancelled.pdf"));
    DisplayRig rig;
    rig.openViewedFile(path);
    FakePrintPanel panel;
    FixedPrintClock clock;
    PrintRangeState range{bytes.size(), QStringLiteral("000000"), QStringLiteral("0FFFFF"), 0,
                          bytes.size() - 1};
    PrintJob job(rig.doc(), LineFormat{}, rig.messages, panel, clock, range,
                 [&] { return PrinterSink::openPdfFile(pdf, PrintJob::PrintedLinesPerPage); });
    panel.onEvents = [&](int pass) {
        if (pass == cancelAtPass)
            job.cancel();
    };
    job.PrintRange();
    QVERIFY_ONE_BOX(rig.messages, QStringLiteral("Error while printing...\r\nCancelled by User"),
                    48, QStringLiteral("Error!"));
    QCOMPARE(panel.eventPasses, cancelAtPass);
    QVERIFY(!QFile::exists(pdf));
}

void TestPrintPdf::cancelWhileWaitingForTheFile() {
    // The "file" is a pipe that takes nothing till the job is cancelled: the
    // job waits for the document's threads, letting the events through, and
    // the cancel it sees there ends the wait at once.
    QTemporaryDir dir;
    QByteArray bytes(4 << 20, Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 16) & 0xFF);
    const QByteArray path = writeFile(dir, QStringLiteral("lines.bin"), bytes);
    const QString pdf = dir.filePath(QStringLiteral("pipe.pdf"));
    QVERIFY(::mkfifo(QFile::encodeName(pdf).constData(), 0600) == 0);
    std::mutex mutex;
    std::condition_variable cancelSeen;
    bool cancelled = false;
    std::thread reader([&] {
        const int fd = ::open(QFile::encodeName(pdf).constData(), O_RDONLY | O_CLOEXEC);
        // Nothing is read till the cancel (or a minute, so that a job that
        // never sees it fails instead of hanging), then all to the end.
        {
            std::unique_lock lock(mutex);
            cancelSeen.wait_for(lock, std::chrono::minutes(1), [&] { return cancelled; });
        }
        char buf[65536];
        while (fd >= 0 && ::read(fd, buf, sizeof buf) > 0) {
        }
        ::close(fd);
    });
    DisplayRig rig;
    rig.openViewedFile(path);
    FakePrintPanel panel;
    FixedPrintClock clock;
    clock.step = std::chrono::nanoseconds(0); // the line loop's pass is the first one only
    PrintRangeState range{bytes.size(), QStringLiteral("000000"), QStringLiteral("3FFFFF"), 0,
                          bytes.size() - 1};
    PrintJob job(rig.doc(), LineFormat{}, rig.messages, panel, clock, range,
                 [&] { return PrinterSink::openPdfFile(pdf, PrintJob::PrintedLinesPerPage); });
    // How far the job had come when it was cancelled, as the panel shows it.
    QString percentAtCancel;
    panel.onEvents = [&](int pass) {
        if (pass == 2) { // in a wait for the document
            job.Timer1Tick();
            percentAtCancel = panel.percentTexts.last();
            job.cancel();
            std::lock_guard lock(mutex);
            cancelled = true;
            cancelSeen.notify_all();
        }
    };
    job.PrintRange();
    reader.join();
    QVERIFY_ONE_BOX(rig.messages, QStringLiteral("Error while printing...\r\nCancelled by User"),
                    48, QStringLiteral("Error!"));
    // Neither before the first line nor after the last one.
    const int percent = percentAtCancel.endsWith(u'%') ? percentAtCancel.chopped(1).toInt() : -1;
    QVERIFY2(percent > 0 && percent < 100, qPrintable(percentAtCancel));
    QVERIFY(!QFile::exists(pdf));
}

void TestPrintPdf::everyCharacterInItsColumn() {
    // Byte 127 has no glyph in the printer's font: it prints as a blank in its
    // own cell. And the characters a PDF string escapes print as themselves.
    QTemporaryDir dir;
    const QByteArray path = writeFile(dir, QStringLiteral("del.bin"),
                                      QByteArray("A\x7f(B)\\\x7f\x7fZy\x7fx q\x7f"
                                                 "E"));
    QVERIFY(stampPrintFixture(path));
    size_t boxes = 0;
    const QList<QStringList> pages = printedPages(dir, path, 16, boxes);
    QCOMPARE(boxes, size_t(0));
    QCOMPARE(pages.size(), 1);
    QCOMPARE(pages[0].value(10),
             QStringLiteral("        000000   417F2842 295C7F7F 5A797F78 20717F45    "
                            "A (B)\\  Zy x q E"));
}

void TestPrintPdf::headerBeyondLatin1_data() {
    QTest::addColumn<QString>("name");    // the viewed file's name
    QTest::addColumn<QString>("printed"); // what the header shows of it on paper

    // Latin-1 and the Windows-1252 extras have glyphs in the printer's font;
    // any other character prints as one "?", a character beyond 16 bits too.
    QTest::newRow("Latin-1 letter")
        << QStringLiteral("M\u00FCller") << QStringLiteral("M\u00FCller");
    QTest::newRow("euro sign") << QStringLiteral("\u20AC") << QStringLiteral("\u20AC");
    QTest::newRow("Greek") << QStringLiteral("\u0394\u03AD\u03BB\u03C4\u03B1")
                           << QStringLiteral("?????");
    QTest::newRow("emoji") << QStringLiteral("a\U0001F600b") << QStringLiteral("a?b");
}

void TestPrintPdf::headerBeyondLatin1() {
    QFETCH(QString, name);
    QFETCH(QString, printed);

    QTemporaryDir dir;
    const QByteArray path = writeFile(dir, name, QByteArray("abc"));
    size_t boxes = 0;
    const QList<QStringList> pages = printedPages(dir, path, 3, boxes);
    QCOMPARE(boxes, size_t(0));
    QCOMPARE(pages.size(), 1);
    const QString header = pages[0].value(0);
    const QString expected = QStringLiteral("Nibbler: ") + dir.path() + QLatin1Char('/') + printed;
    QVERIFY2(header.startsWith(expected + QLatin1Char(' ')), qPrintable(header));
    QVERIFY2(header.endsWith(QStringLiteral("03-05-2024   Page 1")), qPrintable(header));
}

void TestPrintPdf::queueTakesTheDocument() {
    // The queue gets the very bytes the same job writes to a file.
    QueueJob job;
    job.job->PrintRange();
    QCOMPARE(job.rig.messages.boxes.size(), size_t(0));
    QCOMPARE(job.log.callsMade(), QStringList({QStringLiteral("start"), QStringLiteral("write"),
                                               QStringLiteral("finish")}));

    const QString pdf = job.dir.filePath(QStringLiteral("out.pdf"));
    PrintJob fileJob(job.rig.doc(), LineFormat{}, job.rig.messages, job.panel, job.clock, job.range,
                     [&] { return PrinterSink::openPdfFile(pdf, PrintJob::PrintedLinesPerPage); });
    fileJob.setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    fileJob.PrintRange();
    QFile file(pdf);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    QVERIFY(written.startsWith("%PDF-1.4\n"));
    QCOMPARE(job.log.bytes, written);
}

void TestPrintPdf::queueFailure_data() {
    QTest::addColumn<QString>("failAt");
    QTest::addColumn<QStringList>("calls");
    // A job the queue opened is withdrawn, whichever call failed.
    QTest::newRow("refused") << QStringLiteral("start")
                             << QStringList{QStringLiteral("start"), QStringLiteral("cancel")};
    QTest::newRow("gone while writing")
        << QStringLiteral("write")
        << QStringList{QStringLiteral("start"), QStringLiteral("write"), QStringLiteral("cancel")};
    QTest::newRow("refused at the end")
        << QStringLiteral("finish")
        << QStringList{QStringLiteral("start"), QStringLiteral("write"), QStringLiteral("finish"),
                       QStringLiteral("cancel")};
}

void TestPrintPdf::queueFailure() {
    QFETCH(QString, failAt);
    QFETCH(QStringList, calls);
    QueueJob job;
    job.log.failAt = failAt;
    job.job->PrintRange();
    QVERIFY_ONE_BOX(
        job.rig.messages,
        QStringLiteral("Error while printing...\r\nDestination \"Paper\" is not accepting jobs."),
        48, QStringLiteral("Error!"));
    QCOMPARE(job.log.callsMade(), calls);
    QVERIFY(!job.job->running());
}

void TestPrintPdf::slowQueueLetsEventsThrough() {
    // The queue holds its answer to the document's end for five passes
    // through the window's events: the job passes through them meanwhile.
    QueueJob job;
    job.log.holdAt = QStringLiteral("finish");
    int passesWhileHeld = 0;
    job.panel.onEvents = [&](int) {
        if (job.log.held() && ++passesWhileHeld == 5)
            job.log.letGo();
    };
    job.job->PrintRange();
    QCOMPARE(passesWhileHeld, 5);
    QCOMPARE(job.rig.messages.boxes.size(), size_t(0));
    QCOMPARE(job.log.callsMade(), QStringList({QStringLiteral("start"), QStringLiteral("write"),
                                               QStringLiteral("finish")}));
    QVERIFY(job.log.bytes.endsWith("%%EOF\n"));
}

void TestPrintPdf::laggingQueueLetsEventsThrough() {
    // A queue that takes nothing till it is let go: the sink goes on while
    // the queue lags less than its backlog behind, then waits for it, letting
    // the events through, before the document's end.
    QueueLog log;
    log.holdAt = QStringLiteral("write");
    auto sink = PrinterSink::openQueue(std::make_unique<FakeQueue>(log), 60);
    bool ending = false;
    int hookCalls = 0;
    bool calledBeforeTheEnd = false;
    sink->setWaitHook([&] {
        if (++hookCalls == 1)
            calledBeforeTheEnd = !ending;
        log.letGo();
        return false;
    });
    // Lines of 64 characters, 6 MiB of them and more in the document.
    const QByteArray line(64, 'x');
    for (int i = 0; i < 100000; ++i)
        sink->printLatin1(line, LineEnd::Yes);
    ending = true;
    sink->endDoc();
    QVERIFY(calledBeforeTheEnd);
    QVERIFY(log.bytes.size() > 6 * 1024 * 1024);
    QVERIFY(log.bytes.endsWith("%%EOF\n"));
    const QStringList calls = log.callsMade();
    QCOMPARE(calls.first(), QStringLiteral("start"));
    QCOMPARE(calls.last(), QStringLiteral("finish"));
    QVERIFY(!calls.contains(QStringLiteral("cancel")));
}

void TestPrintPdf::cancelWithdrawsAJobHandedOver() {
    // Cancel while the queue takes the document's end: the job is withdrawn.
    QueueJob job;
    job.log.holdAt = QStringLiteral("finish");
    job.panel.onEvents = [&](int) {
        if (!job.log.held())
            return;
        job.job->cancel();
        job.log.letGo();
    };
    job.job->PrintRange();
    QVERIFY_ONE_BOX(job.rig.messages,
                    QStringLiteral("Error while printing...\r\nCancelled by User"), 48,
                    QStringLiteral("Error!"));
    QCOMPARE(job.log.callsMade(),
             QStringList({QStringLiteral("start"), QStringLiteral("write"),
                          QStringLiteral("finish"), QStringLiteral("cancel")}));
}

void TestPrintPdf::cancelledBeforeTheQueueSendsNothing() {
    // A document under a megabyte goes to the queue at its end only: a job
    // cancelled before never reaches the queue.
    QueueJob job;
    job.panel.onEvents = [&](int pass) {
        if (pass == 30)
            job.job->cancel();
    };
    job.job->PrintRange();
    QVERIFY_ONE_BOX(job.rig.messages,
                    QStringLiteral("Error while printing...\r\nCancelled by User"), 48,
                    QStringLiteral("Error!"));
    QCOMPARE(job.log.callsMade(), QStringList());
    QCOMPARE(job.log.bytes, QByteArray());
}

QTEST_MAIN(TestPrintPdf)
#include "tst_print_pdf.moc"

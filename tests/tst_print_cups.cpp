// The print job on the system's real default printer. Run by
// tests/e2e/print_cups.sh, which starts a CUPS scheduler with a queue that
// writes a PDF file and passes that file's path in NIBBLER_PRINT_CUPS_PDF,
// the queue's name in NIBBLER_PRINT_CUPS_QUEUE and the scheduler's process in
// NIBBLER_PRINT_CUPS_PID. It is no CTest test of its own: run without the
// script, it fails.
#include "app/viewed_document.h"
#include "app/viewed_file.h"
#include "print/print_job.h"
#include "print/printer_sink.h"
#include "support/display_rig.h"
#include "support/message_checks.h"
#include "support/print_fixture.h"
#include "support/print_recorders.h"
#include "support/recorders.h"
#include "view/line_format.h"

#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

#include <cups/cups.h>

#include <cmath>
#include <csignal>
#include <functional>
#include <memory>
#include <sys/types.h>

namespace {
QString outputPdf() {
    return qEnvironmentVariable("NIBBLER_PRINT_CUPS_PDF");
}

/// Where the script keeps the fixture, so that the check knows its path.
QByteArray fixturePath() {
    return QFile::encodeName(QFileInfo(outputPdf()).absolutePath() + QStringLiteral("/f.bin"));
}

QByteArray queueName() {
    return qEnvironmentVariable("NIBBLER_PRINT_CUPS_QUEUE").toUtf8();
}

/// The queue's jobs that are not yet done.
int activeJobs() {
    cups_job_t *jobs = nullptr;
    const int count = cupsGetJobs(&jobs, queueName().constData(), 0, CUPS_WHICHJOBS_ACTIVE);
    cupsFreeJobs(count, jobs);
    return count;
}

/// The state of the queue's newest job that is done.
ipp_jstate_t lastJobState() {
    cups_job_t *jobs = nullptr;
    const int count = cupsGetJobs(&jobs, queueName().constData(), 0, CUPS_WHICHJOBS_COMPLETED);
    int newest = -1;
    for (int i = 0; i < count; ++i)
        if (newest < 0 || jobs[i].id > jobs[newest].id)
            newest = i;
    const ipp_jstate_t state = newest >= 0 ? jobs[newest].state : IPP_JSTATE_PENDING;
    cupsFreeJobs(count, jobs);
    return state;
}

/// Random bytes (no two lines alike, so none fold) of 40,000 lines: a
/// document of several megabytes, which reaches the queue while the job runs.
QByteArray bigFixtureBytes() {
    QByteArray bytes(16 * 40000, Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(bytes.data()),
                                          bytes.size() / 4);
    return bytes;
}

/// What the panel runs at every pass through the events: action, once, at
/// the first pass from the 1000th line on (at every 100th, as asking the
/// scheduler costs) that finds a job of ours in the queue; done tells it ran.
std::function<void(int)> onceTheQueueHasOurJob(bool &done, std::function<void()> action) {
    return [&done, action = std::move(action)](int pass) {
        if (done || pass < 1000 || pass % 100 != 0 || activeJobs() == 0)
            return;
        done = true;
        action();
    };
}

/// The whole of a file of bytes at fixturePath(), printed on the default printer.
struct Job : DisplayRig {
    explicit Job(const QByteArray &bytes = printFixtureBytes()) {
        const QByteArray path = fixturePath();
        QFile file(QFile::decodeName(path));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            QFAIL("the fixture cannot be written");
        file.write(bytes);
        file.close();
        stampPrintFixture(path);
        openViewedFile(path);
        const int64_t length = doc().length();
        const QString endHex =
            QStringLiteral("%1").arg(length - 1, 6, 16, QLatin1Char('0')).toUpper();
        range = {length, QStringLiteral("000000"), endHex, 0, length - 1};
        job = std::make_unique<PrintJob>(doc(), LineFormat{}, messages, panel, clock, range, [] {
            return PrinterSink::openDefaultPrinter(PrintJob::PrintedLinesPerPage);
        });
        job->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    /// PrintRange; nothing where the fixture could not be written (a failure told).
    void print() {
        if (job)
            job->PrintRange();
    }
    FakePrintPanel panel;
    FixedPrintClock clock;
    PrintRangeState range;
    std::unique_ptr<PrintJob> job;
};
} // namespace

class TestPrintCups : public QObject {
    Q_OBJECT
private slots:
    void init();
    void noPrinter();
    void print();
    void check();
    void cancel();
    void slowScheduler();
    void refused();
    void cancelHandedOver();
    void queueVanishes();
};

void TestPrintCups::init() {
    // The script runs one step at a time, by its name, with the queue set up
    // for it; any other run would test nothing.
    if (outputPdf().isEmpty())
        QFAIL("run by tests/e2e/print_cups.sh with a CUPS queue");
    if (qEnvironmentVariable("NIBBLER_PRINT_CUPS_STEP") !=
        QLatin1String(QTest::currentTestFunction()))
        QFAIL("NIBBLER_PRINT_CUPS_STEP names another step");
}

void TestPrintCups::noPrinter() {
    Job job;
    job.print();
    QVERIFY_ONE_BOX(job.messages,
                    QStringLiteral("Error while printing...\r\nNo default printer is installed"),
                    48, QStringLiteral("Error!"));
}

void TestPrintCups::print() {
    Job job;
    job.print();
    QCOMPARE(job.messages.boxes.size(), size_t(0));
}

void TestPrintCups::check() {
    auto probe = PrinterSink::openDefaultPrinter(PrintJob::PrintedLinesPerPage);
    probe->setFontName(QStringLiteral("Courier"));
    probe->setFontSize(12);
    const int charWidth = probe->textWidth(QStringLiteral("0"));
    const int headerColumns =
        static_cast<int>(std::lround((probe->printableWidth() - 720.0) / charWidth));
    const QList<QStringList> actual = pdfTextPages(outputPdf(), charWidth / 20.0);
    const QList<QStringList> expected = expectedFixturePages(fixturePath(), headerColumns);
    QCOMPARE(actual.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        QVERIFY2(headerFits(actual[i].value(0), fixturePath(), int(i) + 1, headerColumns),
                 qPrintable(actual[i].value(0)));
        QCOMPARE(actual[i].mid(1), expected[i].mid(1));
    }
    // Page 1 holds 48 body lines, page 2 56.
    QCOMPARE(actual[0].size() - 10, 48);
    QCOMPARE(actual[1].size() - 2, 56);
}

void TestPrintCups::cancel() {
    Job job;
    job.panel.onEvents = [&](int pass) {
        if (pass == 30)
            job.job->cancel();
    };
    job.print();
    QVERIFY_ONE_BOX(job.messages, QStringLiteral("Error while printing...\r\nCancelled by User"),
                    48, QStringLiteral("Error!"));
}

void TestPrintCups::slowScheduler() {
    const pid_t scheduler = qEnvironmentVariableIntValue("NIBBLER_PRINT_CUPS_PID");
    QVERIFY(scheduler > 0);
    Job job;
    // The scheduler stops answering twice: before the job asks for the
    // default printer, till the 20th pass through the events, and from the
    // 40th till the 300th, more than the job's 130 lines, so that the
    // document's end waits for it. The job passes through the events all the
    // while.
    job.panel.onEvents = [&](int pass) {
        if (pass == 20 || pass == 300)
            ::kill(scheduler, SIGCONT);
        if (pass == 40)
            ::kill(scheduler, SIGSTOP);
    };
    ::kill(scheduler, SIGSTOP);
    job.print();
    ::kill(scheduler, SIGCONT);
    QCOMPARE(job.messages.boxes.size(), size_t(0));
    QVERIFY2(job.panel.eventPasses >= 300, qPrintable(QString::number(job.panel.eventPasses)));
}

void TestPrintCups::refused() {
    Job job;
    job.print();
    QVERIFY_ONE_BOX(job.messages,
                    QStringLiteral("Error while printing...\r\nDestination \"") +
                        QString::fromUtf8(queueName()) +
                        QStringLiteral("\" is not accepting jobs."),
                    48, QStringLiteral("Error!"));
}

void TestPrintCups::cancelHandedOver() {
    Job job(bigFixtureBytes());
    bool sawJob = false;
    job.panel.onEvents = onceTheQueueHasOurJob(sawJob, [&] { job.job->cancel(); });
    job.print();
    QVERIFY(sawJob);
    QVERIFY_ONE_BOX(job.messages, QStringLiteral("Error while printing...\r\nCancelled by User"),
                    48, QStringLiteral("Error!"));
    QCOMPARE(activeJobs(), 0);
    QCOMPARE(lastJobState(), IPP_JSTATE_CANCELED);
}

void TestPrintCups::queueVanishes() {
    Job job(bigFixtureBytes());
    bool deleted = false;
    int lpadmin = -1;
    job.panel.onEvents = onceTheQueueHasOurJob(deleted, [&] {
        lpadmin = QProcess::execute(QStringLiteral("lpadmin"),
                                    {QStringLiteral("-x"), QString::fromUtf8(queueName())});
    });
    job.print();
    QVERIFY(deleted);
    QCOMPARE(lpadmin, 0);
    // The scheduler withdrew the job with its queue, and says so.
    QCOMPARE(job.messages.boxes.size(), size_t(1));
    const QString text = job.messages.boxes.front().text;
    QVERIFY2(QRegularExpression(QStringLiteral("^Error while printing\\.\\.\\.\r\n"
                                               "Job #[0-9]+ does not exist\\.$"))
                 .match(text)
                 .hasMatch(),
             qPrintable(text));
}

QTEST_MAIN(TestPrintCups)
#include "tst_print_cups.moc"

// The print job on the system's real default printer. Run by
// tests/e2e/print_cups.sh, which starts a CUPS scheduler with a queue that
// writes a PDF file and passes that file's path in NIBBLER_PRINT_CUPS_PDF;
// run on its own every case skips.
#include "app/view_state.h"
#include "app/viewed_file.h"
#include "print/print_job.h"
#include "print/printer_sink.h"
#include "support/display_rig.h"
#include "support/message_checks.h"
#include "support/print_fixture.h"
#include "support/print_recorders.h"
#include "support/recorders.h"
#include "view/renderer.h"

#include <QFileInfo>
#include <QTest>

#include <cmath>
#include <memory>

namespace {
QString outputPdf() {
    return qEnvironmentVariable("NIBBLER_PRINT_CUPS_PDF");
}

/// Where the script keeps the fixture, so that the check knows its path.
QByteArray fixturePath() {
    return QFile::encodeName(QFileInfo(outputPdf()).absolutePath() + QStringLiteral("/f.bin"));
}

struct Job : DisplayRig {
    Job() {
        const QByteArray path = fixturePath();
        QFile file(QFile::decodeName(path));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return;
        file.write(printFixtureBytes());
        file.close();
        stampPrintFixture(path);
        openViewedFile(path);
        st.PageTopOffset = 1;
        range = {st.fileLength(), QStringLiteral("000000"), QStringLiteral("00080F"), 1,
                 st.fileLength()};
        job.setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    FakePrintPanel panel;
    FixedPrintClock clock;
    PrintRangeState range;
    PrintJob job{st, renderer, messages, panel, clock, range, [] {
                     return PrinterSink::openDefaultPrinter(PrintJob::PrintedLinesPerPage);
                 }};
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
};

void TestPrintCups::init() {
    if (outputPdf().isEmpty())
        QSKIP("run by tests/e2e/print_cups.sh with a CUPS queue");
}

void TestPrintCups::noPrinter() {
    if (qEnvironmentVariable("NIBBLER_PRINT_CUPS_STEP") != QLatin1String("noPrinter"))
        QSKIP("only while no printer is installed");
    Job job;
    job.job.PrintRange();
    QVERIFY_ONE_BOX(job.messages,
                    QStringLiteral("Error while printing...\r\nNo default printer is installed"),
                    48, QStringLiteral("Error!"));
    QCOMPARE(job.st.ReadOffset, int64_t(1));
}

void TestPrintCups::print() {
    if (qEnvironmentVariable("NIBBLER_PRINT_CUPS_STEP") != QLatin1String("print"))
        QSKIP("another step");
    Job job;
    job.job.PrintRange();
    QCOMPARE(job.messages.boxes.size(), size_t(0));
}

void TestPrintCups::check() {
    if (qEnvironmentVariable("NIBBLER_PRINT_CUPS_STEP") != QLatin1String("check"))
        QSKIP("another step");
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
    if (qEnvironmentVariable("NIBBLER_PRINT_CUPS_STEP") != QLatin1String("cancel"))
        QSKIP("another step");
    Job job;
    job.panel.onEvents = [&](int pass) {
        if (pass == 30)
            job.job.cancel();
    };
    job.job.PrintRange();
    QVERIFY_ONE_BOX(job.messages, QStringLiteral("Error while printing...\r\nCancelled by User"),
                    48, QStringLiteral("Error!"));
}

QTEST_MAIN(TestPrintCups)
#include "tst_print_cups.moc"

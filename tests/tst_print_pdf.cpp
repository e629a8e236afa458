#include "app/view_state.h"
#include "app/viewed_file.h"
#include "print/print_job.h"
#include "print/printer_sink.h"
#include "support/display_rig.h"
#include "support/print_fixture.h"
#include "support/print_recorders.h"
#include "support/recorders.h"
#include "view/renderer.h"

#include <QPageLayout>
#include <QPrinter>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <memory>

/// The real sink in PDF mode, read back as text: the layout on paper.
class TestPrintPdf : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void font();
    void pages();
    void cancelledDocumentIsNotWritten();
    void everyCharacterInItsColumn();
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
    ViewState &st = rig.st;
    st.PageTopOffset = 1;
    RecordingMessages &messages = rig.messages;
    Renderer &renderer = rig.renderer;
    FakePrintPanel panel;
    FixedPrintClock clock;
    const int64_t len = st.fileLength();
    PrintRangeState range{len, QStringLiteral("000000"), QStringLiteral("00080F"), 1, len};
    int printable = 0;
    int charWidth = 0;
    PrintJob job(st, renderer, messages, panel, clock, range, [&]() -> std::unique_ptr<PrintSink> {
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

void TestPrintPdf::everyCharacterInItsColumn() {
    // Byte 127 has no glyph in the printer's font: it prints as a blank in its
    // own cell. And the characters a PDF string escapes print as themselves.
    QTemporaryDir dir;
    const QByteArray path = writeFile(dir, QStringLiteral("del.bin"),
                                      QByteArray("A\x7f(B)\\\x7f\x7fZy\x7fx q\x7f"
                                                 "E"));
    QVERIFY(stampPrintFixture(path));
    const QString pdf = dir.filePath(QStringLiteral("del.pdf"));
    DisplayRig rig;
    rig.openViewedFile(path);
    rig.st.PageTopOffset = 1;
    FakePrintPanel panel;
    FixedPrintClock clock;
    PrintRangeState range{16, QStringLiteral("000000"), QStringLiteral("00000F"), 1, 16};
    PrintJob job(rig.st, rig.renderer, rig.messages, panel, clock, range,
                 [&] { return PrinterSink::openPdfFile(pdf, PrintJob::PrintedLinesPerPage); });
    job.PrintRange();
    QCOMPARE(rig.messages.boxes.size(), size_t(0));
    const QList<QStringList> pages = pdfTextPages(pdf, 7.2); // 12-point Courier
    QCOMPARE(pages.size(), 1);
    QCOMPARE(pages[0].value(10),
             QStringLiteral("        000000   417F2842 295C7F7F 5A797F78 20717F45    "
                            "A (B)\\  Zy x q E"));
}

QTEST_MAIN(TestPrintPdf)
#include "tst_print_pdf.moc"

// The PDF writer alone: no printer, no file but the one qpdf reads.
#include "print/pdf_writer.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <map>

namespace {
/// A Letter page with half-inch margins.
PrintPage letter() {
    return {612, 792, 36, 36, 540, 720};
}

/// The document of two pages: a header in bold and plain, a line with the
/// characters a PDF string escapes, a dump line, and a line past Latin-1.
QByteArray twoPages(int *drains = nullptr) {
    QByteArray doc;
    int calls = 0;
    PdfWriter writer(letter(), 60, [&](std::string_view bytes) {
        doc.append(bytes.data(), static_cast<qsizetype>(bytes.size()));
        ++calls;
    });
    writer.setFontSize(12);
    writer.setFontBold(true);
    writer.print(QStringLiteral("Nibbler: "), LineEnd::No);
    writer.setFontBold(false);
    writer.print(QStringLiteral("/tmp/a (b) \\c"), LineEnd::Yes);
    writer.setCurrentX(writer.textWidth(QStringLiteral("        ")));
    writer.printLatin1("000000  41 42 43 28 29 5C  ABC()\\", LineEnd::Yes);
    writer.newPage();
    writer.print(QStringLiteral("M\u00FCller \u20AC \u03A9 \U0001F600"), LineEnd::Yes);
    writer.finish();
    if (drains)
        *drains = calls;
    return doc;
}

/// The number at pos in doc, and where it ends.
qint64 numberAt(const QByteArray &doc, qsizetype pos) {
    qsizetype end = pos;
    while (end < doc.size() && doc[end] >= '0' && doc[end] <= '9')
        ++end;
    bool ok = false;
    const qint64 value = doc.mid(pos, end - pos).toLongLong(&ok);
    return ok ? value : -1;
}
} // namespace

class TestPdfWriter : public QObject {
    Q_OBJECT
private slots:
    void nothingBeforeTheFirstText();
    void structure();
    void textAsItPrints();
    void qpdfFindsNoFault();
};

void TestPdfWriter::nothingBeforeTheFirstText() {
    int calls = 0;
    PdfWriter writer(letter(), 60, [&](std::string_view) { ++calls; });
    writer.setFontSize(12);
    writer.finish();
    QVERIFY(!writer.begun());
    QCOMPARE(calls, 0);
}

void TestPdfWriter::structure() {
    int drains = 0;
    const QByteArray doc = twoPages(&drains);
    QCOMPARE(drains, 1); // all of a small document at its end
    QVERIFY(doc.startsWith("%PDF-1.4\n"));
    QVERIFY(doc.endsWith("\n%%EOF\n"));

    // startxref names the offset of the cross-reference table.
    const qsizetype startxref = doc.lastIndexOf("startxref\n");
    QVERIFY(startxref > 0);
    const qint64 xref = numberAt(doc, startxref + 10);
    QCOMPARE(doc.mid(xref, 5), QByteArray("xref\n"));

    // The table: objects 0..10 (catalog, pages, two fonts, info, and per page
    // the content stream, its length and the page), each entry 20 bytes.
    QCOMPARE(doc.mid(xref + 5, 5), QByteArray("0 12\n"));
    const qsizetype entries = xref + 10;
    QCOMPARE(doc.mid(entries, 20), QByteArray("0000000000 65535 f \n"));
    std::map<int, qint64> objects;
    for (int id = 1; id < 12; ++id) {
        const QByteArray entry = doc.mid(entries + 20 * id, 20);
        QVERIFY2(entry.endsWith(" 00000 n \n"), entry.constData());
        const qint64 offset = entry.left(10).toLongLong();
        const QByteArray head = QByteArray::number(id) + " 0 obj\n";
        QVERIFY2(doc.mid(offset, head.size()) == head, head.constData());
        objects[id] = offset + head.size();
    }
    QVERIFY(doc.mid(entries + 20 * 12).startsWith("trailer\n<< /Size 12 /Root 1 0 R /Info 5 0 R"));

    // Every stream's /Length, an object of its own, is its bytes' count.
    const QRegularExpression streamHead(QStringLiteral("/Length (\\d+) 0 R >>\nstream\n"));
    int streams = 0;
    for (auto it = streamHead.globalMatch(QString::fromLatin1(doc)); it.hasNext(); ++streams) {
        const QRegularExpressionMatch m = it.next();
        const qsizetype start = m.capturedEnd();
        const qsizetype end = doc.indexOf("endstream\n", start);
        QVERIFY(end > start);
        const int lengthObject = m.captured(1).toInt();
        QVERIFY(objects.count(lengthObject) == 1);
        QCOMPARE(numberAt(doc, objects[lengthObject]), qint64(end - start));
    }
    QCOMPARE(streams, 2);
    QVERIFY(doc.contains("<< /Type /Pages /Kids [8 0 R 11 0 R ] /Count 2 >>"));
}

void TestPdfWriter::textAsItPrints() {
    const QByteArray doc = twoPages();
    // Bold and plain fonts, 12 points a line (60 lines in 720 points); each
    // line placed, the header at the ascent below the top margin.
    QVERIFY(doc.contains("BT\n12 TL\n/F2 12 Tf\n1 0 0 1 36 746.34 Tm\n(Nibbler: )Tj\n"
                         "/F1 12 Tf\n(/tmp/a \\(b\\) \\\\c)Tj\n"));
    QVERIFY(doc.contains("1 0 0 1 93.6 734.34 Tm\n(000000  41 42 43 28 29 5C  ABC\\(\\)\\\\)Tj\n"));
    // Beyond Latin-1: the euro in WinAnsi, Greek and the emoji as "?", one cell each.
    QVERIFY(doc.contains(QByteArray("(M\xFCller \x80 ? ?)Tj\n")));
}

void TestPdfWriter::qpdfFindsNoFault() {
    const QString qpdf = QStandardPaths::findExecutable(QStringLiteral("qpdf"));
    if (qpdf.isEmpty())
        QSKIP("qpdf is not installed");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("two.pdf"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(twoPages());
    file.close();
    QProcess check;
    check.start(qpdf, {QStringLiteral("--check"), path});
    QVERIFY(check.waitForFinished(30000));
    const QByteArray said = check.readAllStandardOutput() + check.readAllStandardError();
    QVERIFY2(check.exitStatus() == QProcess::NormalExit && check.exitCode() == 0, said.constData());
    QVERIFY2(said.contains("No syntax or stream encoding errors found"), said.constData());
}

QTEST_GUILESS_MAIN(TestPdfWriter)
#include "tst_pdf_writer.moc"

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

/// A document of pages pages of 60 dump lines each, which the writer hands
/// on in pieces.
QByteArray manyPages(int pages, int *drains) {
    QByteArray doc;
    *drains = 0;
    PdfWriter writer(letter(), 60, [&](std::string_view bytes) {
        doc.append(bytes.data(), static_cast<qsizetype>(bytes.size()));
        ++*drains;
    });
    writer.setFontSize(12);
    const QByteArray line = "0000F0  01ACB76D 086C5AB8 FFA1B03B 93F6F115  ...m.1Z....;(...)\\";
    for (int i = 0; i < pages * 60; ++i)
        writer.printLatin1(line, LineEnd::Yes);
    writer.finish();
    return doc;
}

/// The number at pos in doc.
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
    void structure_data();
    void structure();
    void pageTree();
    void textAsItPrints();
    void qpdfFindsNoFault_data();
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

void TestPdfWriter::structure_data() {
    QTest::addColumn<QByteArray>("doc");
    QTest::addColumn<int>("drains");
    QTest::addColumn<int>("drainsWanted");
    QTest::addColumn<int>("pages");
    int drains = 0;
    QByteArray doc = twoPages(&drains);
    // A small document goes to its drain whole, at its end.
    QTest::newRow("two pages") << doc << drains << 1 << 2;
    doc = manyPages(300, &drains);
    // About a megabyte at a time, at the end of a page.
    QTest::newRow("300 pages, in pieces") << doc << drains << 2 << 300;
}

void TestPdfWriter::structure() {
    QFETCH(QByteArray, doc);
    QFETCH(int, drains);
    QFETCH(int, drainsWanted);
    QFETCH(int, pages);
    QCOMPARE(drains, drainsWanted);
    QVERIFY(doc.startsWith("%PDF-1.4\n"));
    QVERIFY(doc.endsWith("\n%%EOF\n"));

    // startxref names the offset of the cross-reference table.
    const qsizetype startxref = doc.lastIndexOf("startxref\n");
    QVERIFY(startxref > 0);
    const qint64 xref = numberAt(doc, startxref + 10);
    QCOMPARE(doc.mid(xref, 5), QByteArray("xref\n"));

    // The table: object 0, the catalog, the pages, two fonts, the info, and
    // per page the content stream, its length and the page; 20 bytes an entry.
    const int size = 6 + 3 * pages;
    const QByteArray count = "0 " + QByteArray::number(size) + "\n";
    QCOMPARE(doc.mid(xref + 5, count.size()), count);
    const qsizetype entries = xref + 5 + count.size();
    QCOMPARE(doc.mid(entries, 20), QByteArray("0000000000 65535 f \n"));
    std::map<int, qint64> objects;
    for (int id = 1; id < size; ++id) {
        const QByteArray entry = doc.mid(entries + 20 * id, 20);
        QVERIFY2(entry.endsWith(" 00000 n \n"), entry.constData());
        const qint64 offset = entry.left(10).toLongLong();
        const QByteArray head = QByteArray::number(id) + " 0 obj\n";
        QVERIFY2(doc.mid(offset, head.size()) == head, head.constData());
        objects[id] = offset + head.size();
    }
    QVERIFY(doc.mid(entries + 20 * size)
                .startsWith("trailer\n<< /Size " + QByteArray::number(size) +
                            " /Root 1 0 R /Info 5 0 R >>\nstartxref\n"));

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
    QCOMPARE(streams, pages);
    QVERIFY(doc.contains("/Count " + QByteArray::number(pages) + " >>"));
}

void TestPdfWriter::pageTree() {
    const QByteArray doc = twoPages();
    QVERIFY(doc.contains("2 0 obj\n<< /Type /Pages /Kids [8 0 R 11 0 R ] /Count 2 >>\nendobj\n"));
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

void TestPdfWriter::qpdfFindsNoFault_data() {
    QTest::addColumn<QByteArray>("doc");
    int drains = 0;
    QTest::newRow("two pages") << twoPages();
    QTest::newRow("300 pages, in pieces") << manyPages(300, &drains);
}

void TestPdfWriter::qpdfFindsNoFault() {
    QFETCH(QByteArray, doc);
    const QString qpdf = QStandardPaths::findExecutable(QStringLiteral("qpdf"));
    if (qpdf.isEmpty())
        QSKIP("qpdf is not installed");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("doc.pdf"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(doc), doc.size());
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

#include "support/print_fixture.h"

#include "view/display_line.h"

#include <QDateTime>
#include <QProcess>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utime.h>

namespace {
constexpr int FirstLines = 48;
constexpr int RunLines = 21;
constexpr int LastLines = 60;

QString dumpLine(const QByteArray &bytes, int line) {
    return QStringLiteral("        ") +
           QString::fromLatin1(formatDisplayLine(line * 16, bytes.constData() + line * 16,
                                                 std::min<int>(16, bytes.size() - line * 16)));
}

QString header(const QByteArray &path, int columns, int page) {
    const QString pageText = QStringLiteral("03-05-2024   Page ") + QString::number(page);
    return (QStringLiteral("Nibbler: ") + QString::fromLocal8Bit(path))
               .leftJustified(columns - pageText.size(), QLatin1Char(' ')) +
           pageText;
}
} // namespace

QByteArray printFixtureBytes() {
    QByteArray bytes;
    for (int i = 0; i < FirstLines; ++i) {
        QByteArray line(16, static_cast<char>('A' + i % 26));
        line[0] = static_cast<char>(i);
        bytes += line;
    }
    bytes += QByteArray(RunLines * 16, 'f');
    for (int i = 0; i < LastLines; ++i)
        bytes += QByteArray(16, static_cast<char>(0x80 + i));
    return bytes;
}

bool stampPrintFixture(const QByteArray &path) {
    const auto stamp = QDateTime(QDate(2024, 3, 5), QTime(14, 7)).toSecsSinceEpoch();
    const utimbuf times{stamp, stamp};
    return ::utime(path.constData(), &times) == 0;
}

QList<QStringList> expectedFixturePages(const QByteArray &path, int headerColumns) {
    const QByteArray bytes = printFixtureBytes();
    QStringList page1{header(path, headerColumns, 1),
                      QString(),
                      "        Print range......... 000000 thru 00080F",
                      "        File length......... 2,064 bytes",
                      "        Modification date... Tuesday, March 5, 2024",
                      "        Modification time... 2:07 PM",
                      "        Read only........... No",
                      "        Hidden.............. No",
                      "        System.............. No",
                      QString(),
                      QString()};
    page1.removeLast(); // one blank line before the body
    for (int i = 0; i < FirstLines; ++i)
        page1 << dumpLine(bytes, i);

    QStringList page2{header(path, headerColumns, 2), QString()};
    page2 << dumpLine(bytes, FirstLines);
    page2 << QStringLiteral("        000310   -- Same thru 00044F --");
    int line = FirstLines + RunLines;
    while (page2.size() < 2 + 56)
        page2 << dumpLine(bytes, line++);

    QStringList page3{header(path, headerColumns, 3), QString()};
    while (line < FirstLines + RunLines + LastLines)
        page3 << dumpLine(bytes, line++);
    return {page1, page2, page3};
}

bool headerFits(const QString &line, const QByteArray &path, int page, int headerColumns) {
    return line.startsWith(QStringLiteral("Nibbler: ") + QString::fromLocal8Bit(path) +
                           QLatin1Char(' ')) &&
           line.endsWith(QStringLiteral(" 03-05-2024   Page ") + QString::number(page)) &&
           std::abs(line.size() - headerColumns) <= 1;
}

QList<QStringList> pdfTextPages(const QString &pdf, double pitch) {
    // The words with their boxes, laid out again here: pdftotext's own fixed
    // layout counts columns from the page's edge, so a margin of half a cell
    // rounds some lines one column off.
    QProcess tool;
    tool.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    if (!tool.waitForFinished(60000) || tool.exitStatus() != QProcess::NormalExit ||
        tool.exitCode() != 0)
        return {};
    struct Word {
        double x, y;
        QString text;
    };
    QList<QList<Word>> pageWords;
    QXmlStreamReader xml(tool.readAllStandardOutput());
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("page")) {
            pageWords.append(QList<Word>());
        } else if (xml.name() == QLatin1String("word") && !pageWords.isEmpty()) {
            const double x = xml.attributes().value(QLatin1String("xMin")).toDouble();
            const double y = xml.attributes().value(QLatin1String("yMin")).toDouble();
            pageWords.last().append({x, y, xml.readElementText()});
        }
    }
    if (xml.hasError())
        return {};
    QList<QStringList> pages;
    for (QList<Word> &words : pageWords) {
        if (words.isEmpty())
            continue;
        std::sort(words.begin(), words.end(), [](const Word &a, const Word &b) {
            return std::abs(a.y - b.y) > 0.5 ? a.y < b.y : a.x < b.x;
        });
        double left = words.first().x;
        double linePitch = 0;
        for (qsizetype i = 0; i < words.size(); ++i) {
            left = std::min(left, words[i].x);
            const double gap = i > 0 ? words[i].y - words[i - 1].y : 0;
            if (gap > 0.5 && (linePitch == 0 || gap < linePitch))
                linePitch = gap;
        }
        QStringList lines;
        const double top = words.first().y;
        for (const Word &w : words) {
            const qsizetype row = linePitch > 0 ? std::lround((w.y - top) / linePitch) : 0;
            while (lines.size() <= row)
                lines.append(QString());
            QString &line = lines[row];
            const qsizetype column = std::lround((w.x - left) / pitch);
            if (line.size() < column)
                line += QString(column - line.size(), QLatin1Char(' '));
            line += w.text;
        }
        pages << lines;
    }
    return pages;
}

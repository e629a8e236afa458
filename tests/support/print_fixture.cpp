#include "support/print_fixture.h"

#include "view/display_line.h"

#include <QDateTime>
#include <QProcess>

#include <algorithm>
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
    QProcess tool;
    tool.start(QStringLiteral("pdftotext"),
               {QStringLiteral("-fixed"), QString::number(pitch), pdf, QStringLiteral("-")});
    if (!tool.waitForFinished(60000) || tool.exitStatus() != QProcess::NormalExit ||
        tool.exitCode() != 0)
        return {};
    const QString text = QString::fromUtf8(tool.readAllStandardOutput());
    QList<QStringList> pages;
    for (const QString &page : text.split(QLatin1Char('\f'))) {
        QStringList lines = page.split(QLatin1Char('\n'));
        qsizetype indent = -1;
        for (QString &l : lines) {
            while (l.endsWith(QLatin1Char(' ')))
                l.chop(1);
            if (l.isEmpty())
                continue;
            qsizetype lead = 0;
            while (lead < l.size() && l[lead] == QLatin1Char(' '))
                ++lead;
            indent = indent < 0 ? lead : std::min(indent, lead);
        }
        for (QString &l : lines)
            l = l.mid(std::max<qsizetype>(indent, 0));
        while (!lines.isEmpty() && lines.first().isEmpty())
            lines.removeFirst();
        while (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        if (!lines.isEmpty())
            pages << lines;
    }
    return pages;
}

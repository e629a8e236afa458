/*
 * Produces a test file's bytes, the pages they must give on paper, and a reader that turns a PDF
 * back into pages of text lines for comparison. The bytes and the page tables describe the same
 * three parts, so they must change together. The file's time has to be stamped before printing,
 * because the expected pages hold that date and time. Expected pages begin at the header, and the
 * PDF reader likewise counts rows from the topmost word, which lets the two lists line up.
 */
#include "support/print_fixture.h"

#include <QDateTime>
#include <QProcess>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <utime.h>

namespace {
// Counts of 16-byte lines: 48 * 16 = 768 bytes (000000 to 0002FF), 21 * 16 = 336 (000300 to
// 00044F) and 60 * 16 = 960 (000450 to 00080F), 2064 together. The page tables, the print range
// and the file length further down are literals that follow from these counts, so a change here
// must be carried over to them.
constexpr int FirstLines = 48;
constexpr int RunLines = 21;
constexpr int LastLines = 60;

// The body lines as they must appear on paper, indent included: line i of the
// first part shows byte i and 15 letters, the run of "f" is one line and its
// summary, and the last part's lines (bytes 80 to BB) show dots.
const char *const Page1Body[] = {
    "        000000   00414141 41414141 41414141 41414141    .AAAAAAAAAAAAAAA",
    "        000010   01424242 42424242 42424242 42424242    .BBBBBBBBBBBBBBB",
    "        000020   02434343 43434343 43434343 43434343    .CCCCCCCCCCCCCCC",
    "        000030   03444444 44444444 44444444 44444444    .DDDDDDDDDDDDDDD",
    "        000040   04454545 45454545 45454545 45454545    .EEEEEEEEEEEEEEE",
    "        000050   05464646 46464646 46464646 46464646    .FFFFFFFFFFFFFFF",
    "        000060   06474747 47474747 47474747 47474747    .GGGGGGGGGGGGGGG",
    "        000070   07484848 48484848 48484848 48484848    .HHHHHHHHHHHHHHH",
    "        000080   08494949 49494949 49494949 49494949    .IIIIIIIIIIIIIII",
    "        000090   094A4A4A 4A4A4A4A 4A4A4A4A 4A4A4A4A    .JJJJJJJJJJJJJJJ",
    "        0000A0   0A4B4B4B 4B4B4B4B 4B4B4B4B 4B4B4B4B    .KKKKKKKKKKKKKKK",
    "        0000B0   0B4C4C4C 4C4C4C4C 4C4C4C4C 4C4C4C4C    .LLLLLLLLLLLLLLL",
    "        0000C0   0C4D4D4D 4D4D4D4D 4D4D4D4D 4D4D4D4D    .MMMMMMMMMMMMMMM",
    "        0000D0   0D4E4E4E 4E4E4E4E 4E4E4E4E 4E4E4E4E    .NNNNNNNNNNNNNNN",
    "        0000E0   0E4F4F4F 4F4F4F4F 4F4F4F4F 4F4F4F4F    .OOOOOOOOOOOOOOO",
    "        0000F0   0F505050 50505050 50505050 50505050    .PPPPPPPPPPPPPPP",
    "        000100   10515151 51515151 51515151 51515151    .QQQQQQQQQQQQQQQ",
    "        000110   11525252 52525252 52525252 52525252    .RRRRRRRRRRRRRRR",
    "        000120   12535353 53535353 53535353 53535353    .SSSSSSSSSSSSSSS",
    "        000130   13545454 54545454 54545454 54545454    .TTTTTTTTTTTTTTT",
    "        000140   14555555 55555555 55555555 55555555    .UUUUUUUUUUUUUUU",
    "        000150   15565656 56565656 56565656 56565656    .VVVVVVVVVVVVVVV",
    "        000160   16575757 57575757 57575757 57575757    .WWWWWWWWWWWWWWW",
    "        000170   17585858 58585858 58585858 58585858    .XXXXXXXXXXXXXXX",
    "        000180   18595959 59595959 59595959 59595959    .YYYYYYYYYYYYYYY",
    "        000190   195A5A5A 5A5A5A5A 5A5A5A5A 5A5A5A5A    .ZZZZZZZZZZZZZZZ",
    "        0001A0   1A414141 41414141 41414141 41414141    .AAAAAAAAAAAAAAA",
    "        0001B0   1B424242 42424242 42424242 42424242    .BBBBBBBBBBBBBBB",
    "        0001C0   1C434343 43434343 43434343 43434343    .CCCCCCCCCCCCCCC",
    "        0001D0   1D444444 44444444 44444444 44444444    .DDDDDDDDDDDDDDD",
    "        0001E0   1E454545 45454545 45454545 45454545    .EEEEEEEEEEEEEEE",
    "        0001F0   1F464646 46464646 46464646 46464646    .FFFFFFFFFFFFFFF",
    "        000200   20474747 47474747 47474747 47474747     GGGGGGGGGGGGGGG",
    "        000210   21484848 48484848 48484848 48484848    !HHHHHHHHHHHHHHH",
    "        000220   22494949 49494949 49494949 49494949    \"IIIIIIIIIIIIIII",
    "        000230   234A4A4A 4A4A4A4A 4A4A4A4A 4A4A4A4A    #JJJJJJJJJJJJJJJ",
    "        000240   244B4B4B 4B4B4B4B 4B4B4B4B 4B4B4B4B    $KKKKKKKKKKKKKKK",
    "        000250   254C4C4C 4C4C4C4C 4C4C4C4C 4C4C4C4C    %LLLLLLLLLLLLLLL",
    "        000260   264D4D4D 4D4D4D4D 4D4D4D4D 4D4D4D4D    &MMMMMMMMMMMMMMM",
    "        000270   274E4E4E 4E4E4E4E 4E4E4E4E 4E4E4E4E    'NNNNNNNNNNNNNNN",
    "        000280   284F4F4F 4F4F4F4F 4F4F4F4F 4F4F4F4F    (OOOOOOOOOOOOOOO",
    "        000290   29505050 50505050 50505050 50505050    )PPPPPPPPPPPPPPP",
    "        0002A0   2A515151 51515151 51515151 51515151    *QQQQQQQQQQQQQQQ",
    "        0002B0   2B525252 52525252 52525252 52525252    +RRRRRRRRRRRRRRR",
    "        0002C0   2C535353 53535353 53535353 53535353    ,SSSSSSSSSSSSSSS",
    "        0002D0   2D545454 54545454 54545454 54545454    -TTTTTTTTTTTTTTT",
    "        0002E0   2E555555 55555555 55555555 55555555    .UUUUUUUUUUUUUUU",
    "        0002F0   2F565656 56565656 56565656 56565656    /VVVVVVVVVVVVVVV",
};
// The run starts the page: its first line is printed and the other 20, 000310 to 00044F, fold into
// the summary. With the 54 lines from byte 80 to byte B5 that makes 56 body lines, and together
// with the header and the blank line under it the page has 58 lines, as many as page 1.
const char *const Page2Body[] = {
    "        000300   66666666 66666666 66666666 66666666    ffffffffffffffff",
    "        000310   -- Same thru 00044F --",
    "        000450   80808080 80808080 80808080 80808080    ................",
    "        000460   81818181 81818181 81818181 81818181    ................",
    "        000470   82828282 82828282 82828282 82828282    ................",
    "        000480   83838383 83838383 83838383 83838383    ................",
    "        000490   84848484 84848484 84848484 84848484    ................",
    "        0004A0   85858585 85858585 85858585 85858585    ................",
    "        0004B0   86868686 86868686 86868686 86868686    ................",
    "        0004C0   87878787 87878787 87878787 87878787    ................",
    "        0004D0   88888888 88888888 88888888 88888888    ................",
    "        0004E0   89898989 89898989 89898989 89898989    ................",
    "        0004F0   8A8A8A8A 8A8A8A8A 8A8A8A8A 8A8A8A8A    ................",
    "        000500   8B8B8B8B 8B8B8B8B 8B8B8B8B 8B8B8B8B    ................",
    "        000510   8C8C8C8C 8C8C8C8C 8C8C8C8C 8C8C8C8C    ................",
    "        000520   8D8D8D8D 8D8D8D8D 8D8D8D8D 8D8D8D8D    ................",
    "        000530   8E8E8E8E 8E8E8E8E 8E8E8E8E 8E8E8E8E    ................",
    "        000540   8F8F8F8F 8F8F8F8F 8F8F8F8F 8F8F8F8F    ................",
    "        000550   90909090 90909090 90909090 90909090    ................",
    "        000560   91919191 91919191 91919191 91919191    ................",
    "        000570   92929292 92929292 92929292 92929292    ................",
    "        000580   93939393 93939393 93939393 93939393    ................",
    "        000590   94949494 94949494 94949494 94949494    ................",
    "        0005A0   95959595 95959595 95959595 95959595    ................",
    "        0005B0   96969696 96969696 96969696 96969696    ................",
    "        0005C0   97979797 97979797 97979797 97979797    ................",
    "        0005D0   98989898 98989898 98989898 98989898    ................",
    "        0005E0   99999999 99999999 99999999 99999999    ................",
    "        0005F0   9A9A9A9A 9A9A9A9A 9A9A9A9A 9A9A9A9A    ................",
    "        000600   9B9B9B9B 9B9B9B9B 9B9B9B9B 9B9B9B9B    ................",
    "        000610   9C9C9C9C 9C9C9C9C 9C9C9C9C 9C9C9C9C    ................",
    "        000620   9D9D9D9D 9D9D9D9D 9D9D9D9D 9D9D9D9D    ................",
    "        000630   9E9E9E9E 9E9E9E9E 9E9E9E9E 9E9E9E9E    ................",
    "        000640   9F9F9F9F 9F9F9F9F 9F9F9F9F 9F9F9F9F    ................",
    "        000650   A0A0A0A0 A0A0A0A0 A0A0A0A0 A0A0A0A0    ................",
    "        000660   A1A1A1A1 A1A1A1A1 A1A1A1A1 A1A1A1A1    ................",
    "        000670   A2A2A2A2 A2A2A2A2 A2A2A2A2 A2A2A2A2    ................",
    "        000680   A3A3A3A3 A3A3A3A3 A3A3A3A3 A3A3A3A3    ................",
    "        000690   A4A4A4A4 A4A4A4A4 A4A4A4A4 A4A4A4A4    ................",
    "        0006A0   A5A5A5A5 A5A5A5A5 A5A5A5A5 A5A5A5A5    ................",
    "        0006B0   A6A6A6A6 A6A6A6A6 A6A6A6A6 A6A6A6A6    ................",
    "        0006C0   A7A7A7A7 A7A7A7A7 A7A7A7A7 A7A7A7A7    ................",
    "        0006D0   A8A8A8A8 A8A8A8A8 A8A8A8A8 A8A8A8A8    ................",
    "        0006E0   A9A9A9A9 A9A9A9A9 A9A9A9A9 A9A9A9A9    ................",
    "        0006F0   AAAAAAAA AAAAAAAA AAAAAAAA AAAAAAAA    ................",
    "        000700   ABABABAB ABABABAB ABABABAB ABABABAB    ................",
    "        000710   ACACACAC ACACACAC ACACACAC ACACACAC    ................",
    "        000720   ADADADAD ADADADAD ADADADAD ADADADAD    ................",
    "        000730   AEAEAEAE AEAEAEAE AEAEAEAE AEAEAEAE    ................",
    "        000740   AFAFAFAF AFAFAFAF AFAFAFAF AFAFAFAF    ................",
    "        000750   B0B0B0B0 B0B0B0B0 B0B0B0B0 B0B0B0B0    ................",
    "        000760   B1B1B1B1 B1B1B1B1 B1B1B1B1 B1B1B1B1    ................",
    "        000770   B2B2B2B2 B2B2B2B2 B2B2B2B2 B2B2B2B2    ................",
    "        000780   B3B3B3B3 B3B3B3B3 B3B3B3B3 B3B3B3B3    ................",
    "        000790   B4B4B4B4 B4B4B4B4 B4B4B4B4 B4B4B4B4    ................",
    "        0007A0   B5B5B5B5 B5B5B5B5 B5B5B5B5 B5B5B5B5    ................",
};
// The six lines left over, bytes B6 to BB. The last one starts at 000800 and ends at 00080F, the
// end of the print range.
const char *const Page3Body[] = {
    "        0007B0   B6B6B6B6 B6B6B6B6 B6B6B6B6 B6B6B6B6    ................",
    "        0007C0   B7B7B7B7 B7B7B7B7 B7B7B7B7 B7B7B7B7    ................",
    "        0007D0   B8B8B8B8 B8B8B8B8 B8B8B8B8 B8B8B8B8    ................",
    "        0007E0   B9B9B9B9 B9B9B9B9 B9B9B9B9 B9B9B9B9    ................",
    "        0007F0   BABABABA BABABABA BABABABA BABABABA    ................",
    "        000800   BBBBBBBB BBBBBBBB BBBBBBBB BBBBBBBB    ................",
};

// N is deduced from the array, so a table can grow or shrink without a separate count to keep in
// step.
template <std::size_t N> void appendLines(QStringList &page, const char *const (&lines)[N]) {
    for (const char *line : lines)
        page << QString::fromLatin1(line);
}

// Puts the path at the left and the date and page number flush right. For a one-digit page the
// right part is 19 characters, so with 75 columns the left part is padded to 56. leftJustified
// does not cut: a path too long for its part makes the header wider than columns.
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
    // The run is bounded by a "V" line before it and a line of byte 80 after it, so the fold
    // covers exactly these 21 lines.
    bytes += QByteArray(RunLines * 16, 'f');
    // The last value is 80 + 3B = BB (hex). The cast may give a negative char, but the stored bit
    // pattern is the same.
    for (int i = 0; i < LastLines; ++i)
        bytes += QByteArray(16, static_cast<char>(0x80 + i));
    return bytes;
}

bool stampPrintFixture(const QByteArray &path) {
    // QDateTime takes the date and time as local time here, and utime() wants seconds since the
    // epoch. The instant thus depends on the machine's time zone, while the printed local time
    // stays 2:07 PM.
    const auto stamp = QDateTime(QDate(2024, 3, 5), QTime(14, 7)).toSecsSinceEpoch();
    // The access time comes first, then the modification time; both get the same stamp.
    const utimbuf times{stamp, stamp};
    return ::utime(path.constData(), &times) == 0;
}

// Builds each page as header, blank line and body, with the information block between them on page
// 1 alone. The path appears only in the headers; the rest is fixed by the fixture's bytes and its
// stamp, so the values in the block hold only for a file that went through printFixtureBytes() and
// stampPrintFixture().
QList<QStringList> expectedFixturePages(const QByteArray &path, int headerColumns) {
    QStringList page1{header(path, headerColumns, 1),
                      QString(),
                      QStringLiteral("        Print range......... 000000 thru 00080F"),
                      QStringLiteral("        File length......... 2,064 bytes"),
                      QStringLiteral("        Modification date... Tuesday, March 5, 2024"),
                      QStringLiteral("        Modification time... 2:07 PM"),
                      QStringLiteral("        Read only........... No"),
                      QStringLiteral("        Hidden.............. No"),
                      QStringLiteral("        System.............. No"),
                      QString(),
                      QString()};
    page1.removeLast(); // one blank line before the body
    // Ten lines stand before the body by now: the header, a blank, seven lines of information and
    // a blank. The 48 body lines bring the page to 58.
    appendLines(page1, Page1Body);
    QStringList page2{header(path, headerColumns, 2), QString()};
    appendLines(page2, Page2Body);
    QStringList page3{header(path, headerColumns, 3), QString()};
    appendLines(page3, Page3Body);
    return {page1, page2, page3};
}

// Tests the two ends of the line and its length, but not the exact number of blanks between them,
// since that is where a rounded position shows. The blank required after the path rejects a longer
// name that merely begins with it. With headerColumns 75, lengths 74 to 76 pass.
bool headerFits(const QString &line, const QByteArray &path, int page, int headerColumns) {
    return line.startsWith(QStringLiteral("Nibbler: ") + QString::fromLocal8Bit(path) +
                           QLatin1Char(' ')) &&
           line.endsWith(QStringLiteral(" 03-05-2024   Page ") + QString::number(page)) &&
           std::abs(line.size() - headerColumns) <= 1;
}

// Works in two passes: the tool's output is first collected as words per page, then each page's
// words are sorted and placed on a grid of rows and columns. The row height is measured from the
// words themselves; the column width is the caller's pitch, which must be the character width of
// the printed font in points and not zero.
QList<QStringList> pdfTextPages(const QString &pdf, double pitch) {
    // The words with their boxes, laid out again here: pdftotext's own fixed
    // layout counts columns from the page's edge, so a margin of half a cell
    // rounds some lines one column off.
    QProcess tool;
    // The final "-" sends the result to standard output, where it is read below without a
    // temporary file. It is XML with a page element for each page and a word element, with its
    // box, for each word.
    tool.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    // waitForFinished() also returns false when the tool could not be started, so a missing
    // pdftotext ends here as well.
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
        // A page element opens a new list, and the words that follow go into the last one. The
        // isEmpty() test below keeps last() from being called before a page has begun.
        if (xml.name() == QLatin1String("page")) {
            pageWords.append(QList<Word>());
        } else if (xml.name() == QLatin1String("word") && !pageWords.isEmpty()) {
            // The position must be taken before readElementText(), which moves the reader on to
            // the closing tag, where the attributes are gone.
            const double x = xml.attributes().value(QLatin1String("xMin")).toDouble();
            const double y = xml.attributes().value(QLatin1String("yMin")).toDouble();
            pageWords.last().append({x, y, xml.readElementText()});
        }
    }
    // atEnd() is also true after a parse error, so the loop can stop halfway through the document;
    // without this test a truncated list would pass for the whole PDF.
    if (xml.hasError())
        return {};
    QList<QStringList> pages;
    for (QList<Word> &words : pageWords) {
        // A page without words adds nothing to the result, so the pages after it move up by one
        // index. From here on words.first() exists.
        if (words.isEmpty())
            continue;
        // Tops that lie within half a point count as the same line and are ordered by x; otherwise
        // the smaller y, higher on the page, comes first. Words at y 100.0 and 100.3 are thus read
        // left to right, while one at 112.0 follows them.
        std::sort(words.begin(), words.end(), [](const Word &a, const Word &b) {
            return std::abs(a.y - b.y) > 0.5 ? a.y < b.y : a.x < b.x;
        });
        double left = words.first().x;
        double linePitch = 0;
        // Finds the leftmost word and the smallest step between two lines. Blank lines only make a
        // step larger: steps of 12, 24 and 12 points give a pitch of 12, provided that two lines
        // somewhere on the page follow each other directly. Steps up to 0.5 are jitter within a
        // line.
        for (qsizetype i = 0; i < words.size(); ++i) {
            left = std::min(left, words[i].x);
            const double gap = i > 0 ? words[i].y - words[i - 1].y : 0;
            if (gap > 0.5 && (linePitch == 0 || gap < linePitch))
                linePitch = gap;
        }
        QStringList lines;
        const double top = words.first().y;
        for (const Word &w : words) {
            // A word 24 points below the top at a pitch of 12 lands in row 2, and the loop below
            // creates row 1 as an empty string, so blank lines survive. When the page has a single
            // line, linePitch is still 0 and the division is avoided.
            const qsizetype row = linePitch > 0 ? std::lround((w.y - top) / linePitch) : 0;
            while (lines.size() <= row)
                lines.append(QString());
            QString &line = lines[row];
            // Measured from the leftmost word, which removes the page margin but keeps the body's
            // indent, because the header starts further left. At a pitch of 7.2 a word 57.6 points
            // from there starts in column 8.
            const qsizetype column = std::lround((w.x - left) / pitch);
            // Blanks are added only up to the word's column. If rounding puts the column inside
            // text already there, the word is appended directly and nothing is overwritten.
            if (line.size() < column)
                line += QString(column - line.size(), QLatin1Char(' '));
            line += w.text;
        }
        pages << lines;
    }
    return pages;
}

// libFuzzer target: the character column's cells of random bytes in every
// encoding. The input: an encoding byte (modulo 8), a line length byte (1 to
// 32), then the file's bytes. Checked:
//  - every byte gets one cell, and each cell's code goes with its kind;
//  - a drawn character is followed by exactly its later bytes' marks, and its
//    encoding is the file's bytes there (UTF-16: at an even offset);
//  - a mark follows a drawn character or another mark, never a "." cell;
//  - the lines, each decoded with the context the display gives it, show the
//    cells of the whole file decoded at once;
//  - charactersAsUtf8 of each line is the text of those cells.
#include "view/char_codec.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

namespace {
using Kind = CharCell::Kind;

void check(bool condition) {
    if (!condition)
        std::abort();
}

QByteArray cellsAsText(const CharCell *cells, qsizetype count) {
    QString text;
    for (qsizetype i = 0; i < count; ++i) {
        if (cells[i].kind == Kind::Character)
            text += QString::fromUcs4(&cells[i].code, 1);
        else if (cells[i].kind == Kind::NoCharacter)
            text += QLatin1Char('.');
    }
    return text.toUtf8();
}

void checkCells(CharEncoding encoding, const QByteArray &file, const std::vector<CharCell> &cells) {
    for (qsizetype i = 0; i < file.size();) {
        const CharCell &cell = cells[static_cast<size_t>(i)];
        check(cell.kind != Kind::Continuation); // a mark only after a drawn character
        if (cell.kind == Kind::NoCharacter) {
            check(cell.code == U'.');
            ++i;
            continue;
        }
        check(cell.code <= 0x10FFFF && (cell.code < 0xD800 || cell.code > 0xDFFF));
        const std::optional<QByteArray> bytes = encode(encoding, QString::fromUcs4(&cell.code, 1));
        check(bytes.has_value() && !bytes->isEmpty());
        const bool utf16 = encoding == CharEncoding::Utf16Le || encoding == CharEncoding::Utf16Be;
        check(!utf16 || i % 2 == 0);
        // The whole file was decoded, so a drawn character ends inside it.
        check(file.mid(i, bytes->size()) == *bytes);
        for (qsizetype k = 1; k < bytes->size(); ++k) {
            const CharCell &mark = cells[static_cast<size_t>(i + k)];
            check(mark.kind == Kind::Continuation && mark.code == ContinuationMark);
        }
        i += bytes->size();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 2)
        return 0;
    const CharEncoding encoding = AllCharEncodings[data[0] % AllCharEncodings.size()];
    const int lineBytes = 1 + data[1] % 32;
    const QByteArray file(reinterpret_cast<const char *>(data + 2),
                          static_cast<qsizetype>(size - 2));

    const CharCell unwritten{0x110000, Kind::Character};
    std::vector<CharCell> whole(static_cast<size_t>(file.size()), unwritten);
    decodeCells(encoding, 0, file, {}, {}, whole);
    checkCells(encoding, file, whole);
    check(charactersAsUtf8(encoding, 0, file, {}, {}) == cellsAsText(whole.data(), file.size()));

    std::vector<CharCell> lines;
    for (qsizetype start = 0; start < file.size(); start += lineBytes) {
        const QByteArray line = file.mid(start, lineBytes);
        const qsizetype from = start > CharContextBytes ? start - CharContextBytes : 0;
        const QByteArray before = file.mid(from, start - from);
        const QByteArray after = file.mid(start + line.size(), CharContextBytes);
        std::vector<CharCell> cells(static_cast<size_t>(line.size()), unwritten);
        decodeCells(encoding, start, line, before, after, cells);
        lines.insert(lines.end(), cells.begin(), cells.end());
        check(charactersAsUtf8(encoding, start, line, before, after) ==
              cellsAsText(cells.data(), line.size()));
    }
    check(lines == whole);
    return 0;
}

// The character column's cost: decoding one 16-byte line into cells, with the
// context the display gives it, in each encoding (time per iteration = per
// line). Two kinds of data: text in that encoding (a mix of languages, so
// that UTF-8 and UTF-16 meet multi-byte characters, pairs and lines cut in a
// character) and random bytes (mostly invalid sequences). The lines step
// through 64 KiB so that no line is decoded twice in a row.
#include "view/char_codec.h"

#include <QByteArray>
#include <QRandomGenerator>
#include <QString>

#include <benchmark/benchmark.h>

#include <array>

namespace {
constexpr qsizetype LineBytes = 16;
constexpr qsizetype BufferBytes = qsizetype{64} * 1024;

/// Text that every encoding can encode but for the letters its code page
/// lacks, which are left out: Latin with accents, Greek, Cyrillic, CJK, a
/// character beyond the BMP and an emoji.
QByteArray textIn(CharEncoding encoding) {
    const QString sample =
        QStringLiteral("The quick brown fox, façade, Grüße, déjà vu; Σίσυφος; Привет; "
                       "日本語のテキスト 𐍈 😀 0123456789 ");
    QByteArray bytes;
    for (qsizetype i = 0; i < sample.size();) {
        const qsizetype units = sample[i].isHighSurrogate() ? 2 : 1;
        if (const std::optional<QByteArray> encoded = encode(encoding, sample.mid(i, units)))
            bytes += *encoded;
        i += units;
    }
    QByteArray buffer;
    while (buffer.size() < BufferBytes)
        buffer += bytes;
    buffer.truncate(BufferBytes);
    return buffer;
}

QByteArray randomBytes() {
    QByteArray buffer(BufferBytes, Qt::Uninitialized);
    QRandomGenerator generator(20261101);
    for (char &c : buffer)
        c = static_cast<char>(generator.bounded(256));
    return buffer;
}

void decodeLines(benchmark::State &bench, CharEncoding encoding, const QByteArray &buffer) {
    std::array<CharCell, LineBytes> cells{};
    // Lines at multiples of 16, as on the display; the first and the last
    // keep their context inside the buffer.
    qsizetype start = LineBytes;
    for (auto _ : bench) {
        const QByteArrayView view(buffer);
        decodeCells(encoding, start, view.sliced(start, LineBytes),
                    view.sliced(start - CharContextBytes, CharContextBytes),
                    view.sliced(start + LineBytes, CharContextBytes), cells);
        benchmark::DoNotOptimize(cells.data());
        start += LineBytes;
        if (start + LineBytes + CharContextBytes > buffer.size())
            start = LineBytes;
    }
    bench.SetLabel(encodingName(encoding).toStdString());
    bench.SetBytesProcessed(bench.iterations() * LineBytes);
}
} // namespace

static void BM_DecodeTextLine(benchmark::State &bench) {
    const auto encoding = static_cast<CharEncoding>(bench.range(0));
    decodeLines(bench, encoding, textIn(encoding));
}
BENCHMARK(BM_DecodeTextLine)->DenseRange(0, AllCharEncodings.size() - 1);

static void BM_DecodeRandomLine(benchmark::State &bench) {
    decodeLines(bench, static_cast<CharEncoding>(bench.range(0)), randomBytes());
}
BENCHMARK(BM_DecodeRandomLine)->DenseRange(0, AllCharEncodings.size() - 1);

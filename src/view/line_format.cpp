#include "view/line_format.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace {
constexpr char HexDigits[] = "0123456789ABCDEF";

/// The two hex digits of every byte value.
constexpr std::array<std::array<char, 2>, 256> HexPairs = [] {
    std::array<std::array<char, 2>, 256> pairs{};
    for (int b = 0; b < 256; ++b)
        pairs[b] = {HexDigits[b >> 4], HexDigits[b & 0xF]};
    return pairs;
}();

/// The design's line: 16 bytes in groups of four, which the word routines below
/// assemble eight bytes at a time.
constexpr LineFormat Designed;

/// Where the two digits of byte i of a designed line go after a six-digit
/// label: columns 9, 18, 27, 36 start the groups.
constexpr std::array<int, 16> HexColumn = [] {
    std::array<int, 16> at{};
    for (int i = 0; i < 16; ++i)
        at[i] = Designed.hexColumn(i);
    return at;
}();

/// The character shown for every byte value: itself from low to high, else ".".
std::array<char, 256> characterTable(unsigned char low, unsigned char high) {
    std::array<char, 256> shown{};
    for (int b = 0; b < 256; ++b)
        shown[b] = (b < low || b > high) ? '.' : static_cast<char>(b);
    return shown;
}

/// The most characters a designed line has: with a 16-digit label.
constexpr int DesignedLineChars = Designed.withLabelDigits(16).maxLineChars();

/// A full designed line with every digit and character cell blank: the frame
/// to fill in.
constexpr char BlankLine[DesignedLineChars + 1] =
    "                                                                          ";
static_assert(sizeof(BlankLine) == DesignedLineChars + 1);

// Full lines are assembled in 64-bit words in memory order, where the byte at
// the lowest address is the word's lowest: on little-endian machines.
constexpr bool WordLines = std::endian::native == std::endian::little;

constexpr uint64_t eachByte(uint8_t b) {
    return 0x0101010101010101ULL * b;
}

/// The eight hex digits of four bytes (in memory order) as the bytes of a word.
constexpr uint64_t hexDigitsOf(uint32_t four) {
    // One byte to each 16-bit lane, then its high nibble to the lane's low
    // byte and its low nibble to the high byte: one nibble a byte.
    const uint64_t w = uint64_t(four & 0xFF) | (uint64_t(four & 0xFF00) << 8) |
                       (uint64_t(four & 0xFF0000) << 16) | (uint64_t(four & 0xFF000000) << 24);
    const uint64_t nibbles =
        ((w >> 4) & 0x000F000F000F000FULL) | ((w & 0x000F000F000F000FULL) << 8);
    // '0' + n, and 7 more for A to F (n + 6 carries into bit 4 exactly when n > 9).
    const uint64_t letters = ((nibbles + eachByte(6)) >> 4) & eachByte(1);
    return nibbles + eachByte('0') + letters * 7;
}
// The bytes 01 3C 9A 0F give the text "013C9A0F".
static_assert(hexDigitsOf(0x0F9A3C01) == 0x4630413943333130ULL);

/// The usual characters of eight bytes: each byte from 32 to 127 itself, every
/// other byte ".".
constexpr uint64_t usualCharacters(uint64_t bytes) {
    // Bit 7 of a byte is set in shown when the byte is below 128 and has bit 5
    // or 6 set, that is lies from 32 to 127.
    const uint64_t upper = bytes & eachByte(0x60);
    const uint64_t shown = ((upper + eachByte(0x60)) & ~bytes) & eachByte(0x80);
    const uint64_t keep = (shown >> 7) * 0xFF;
    return (bytes & keep) | (eachByte('.') & ~keep);
}
static_assert(usualCharacters(0x80FF7F201F00417EULL) == 0x2E2E7F202E2E417EULL);

int clampDigits(int digits) {
    return digits < 6 ? 6 : digits > 16 ? 16 : digits;
}

void putLabel(char *out, int64_t offset0, int digits) {
    auto v = static_cast<uint64_t>(offset0);
    if (WordLines) {
        // The digits from the offset's bytes, four at a time, most significant
        // first; the label is the low ones of all 16, and the blanks after it
        // are written again with them.
        const uint64_t bigEndian = __builtin_bswap64(v);
        const uint64_t high = hexDigitsOf(static_cast<uint32_t>(bigEndian));
        const uint64_t low = hexDigitsOf(static_cast<uint32_t>(bigEndian >> 32));
        if (digits <= 8) {
            const int drop = 8 * (8 - digits); // bits of the digits left off
            const uint64_t word = (low >> drop) | (drop == 0 ? 0 : eachByte(' ') << (64 - drop));
            std::memcpy(out, &word, 8);
        } else {
            const int drop = 8 * (16 - digits);
            const uint64_t first = (high >> drop) | (drop == 0 ? 0 : low << (64 - drop));
            const uint64_t second = (low >> drop) | (drop == 0 ? 0 : eachByte(' ') << (64 - drop));
            std::memcpy(out, &first, 8);
            std::memcpy(out + 8, &second, 8);
        }
        return;
    }
    for (int i = digits - 1; i >= 0; --i) {
        out[i] = HexDigits[v & 0xF];
        v >>= 4;
    }
}
} // namespace

char *putOffsetLabel(char *out, int64_t offset0, int labelDigits) {
    const int digits = clampDigits(labelDigits);
    putLabel(out, offset0, digits);
    return out + digits;
}

int offsetDigits(int64_t fileLength) {
    int digits = 1;
    for (auto last = static_cast<uint64_t>(fileLength > 0 ? fileLength - 1 : 0); last >= 16;
         last >>= 4)
        ++digits;
    return clampDigits(digits);
}

namespace {
/// The character table of a format: the usual one made once, another one
/// into other.
const std::array<char, 256> &shownCharacters(const LineFormat &format,
                                             std::array<char, 256> &other) {
    static const std::array<char, 256> usual = characterTable(32, 127);
    const auto lo = static_cast<unsigned char>(format.PrintableLow);
    const auto hi = static_cast<unsigned char>(format.PrintableHigh);
    if (lo == 32 && hi == 127)
        return usual;
    other = characterTable(lo, hi);
    return other;
}

/// A line of the designed layout, full lines assembled in words.
int formatDesignedLine(const LineFormat &format, int64_t offset0, const char *bytes, int count,
                       char *out) {
    std::array<char, 256> other;
    const std::array<char, 256> *shown = &shownCharacters(format, other);
    const bool usualTable = format.PrintableLow == 32 && format.PrintableHigh == 127;
    const int wider = clampDigits(format.labelDigits) - 6; // label digits beyond the usual six
    const int chars = 48 + wider;
    // The whole frame, a fixed size: cheaper to copy than the part in use.
    std::memcpy(out, BlankLine, DesignedLineChars);
    putLabel(out, offset0, 6 + wider);
    char *hex = out + wider;
    char *text = out + chars;
    if (WordLines && count == 16) {
        // A full line, eight bytes at a time in a 64-bit word.
        for (ptrdiff_t half = 0; half < 2; ++half) {
            uint64_t word;
            std::memcpy(&word, bytes + 8 * half, 8);
            for (ptrdiff_t group = 0; group < 2; ++group) {
                const uint64_t digits = hexDigitsOf(static_cast<uint32_t>(word >> (32 * group)));
                std::memcpy(hex + HexColumn[8 * half + 4 * group], &digits, 8);
            }
            if (usualTable) {
                const uint64_t shownWord = usualCharacters(word);
                std::memcpy(text + 8 * half, &shownWord, 8);
            } else {
                for (int i = 0; i < 8; ++i)
                    text[8 * half + i] = (*shown)[static_cast<unsigned char>(bytes[8 * half + i])];
            }
        }
        return chars + count;
    }
    for (int i = 0; i < count; ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        std::memcpy(hex + HexColumn[i], HexPairs[b].data(), 2);
        text[i] = (*shown)[b];
    }
    return chars + count;
}

/// Writes the UTF-8 bytes of c at out and returns their end.
char *putUtf8(char *out, char32_t c) {
    if (c < 0x80) {
        *out++ = static_cast<char>(c);
    } else if (c < 0x800) {
        *out++ = static_cast<char>(0xC0 | c >> 6);
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *out++ = static_cast<char>(0xE0 | c >> 12);
        *out++ = static_cast<char>(0x80 | (c >> 6 & 0x3F));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | c >> 18);
        *out++ = static_cast<char>(0x80 | (c >> 12 & 0x3F));
        *out++ = static_cast<char>(0x80 | (c >> 6 & 0x3F));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

/// A line of any other layout or encoding, a byte at a time.
int formatAnyLine(const LineFormat &format, int64_t offset0, const char *bytes, int count,
                  char *out, QByteArrayView before, QByteArrayView after,
                  std::span<CharCell> cellsOut) {
    const LineFormat f = format.withLabelDigits(clampDigits(format.labelDigits));
    const int textStart = f.charColumn(0);
    std::fill_n(out, textStart, ' ');
    putLabel(out, offset0, f.labelDigits);
    for (int i = 0; i < count; ++i)
        std::memcpy(out + f.hexColumn(i), HexPairs[static_cast<unsigned char>(bytes[i])].data(), 2);
    char *text = out + textStart;
    if (format.characters == CharEncoding::Standard) {
        std::array<char, 256> other;
        const std::array<char, 256> &shown = shownCharacters(format, other);
        const auto lo = static_cast<unsigned char>(format.PrintableLow);
        const auto hi = static_cast<unsigned char>(format.PrintableHigh);
        for (int i = 0; i < count; ++i) {
            const auto b = static_cast<unsigned char>(bytes[i]);
            text[i] = shown[b];
            if (static_cast<size_t>(i) < cellsOut.size())
                cellsOut[static_cast<size_t>(i)] =
                    b < lo || b > hi ? CharCell{} : CharCell{b, CharCell::Kind::Character};
        }
        return textStart + count;
    }
    std::array<CharCell, MaxBytesPerLine> cells;
    decodeCells(format.characters, offset0, QByteArrayView(bytes, count), before, after,
                std::span(cells).first(static_cast<size_t>(count)));
    for (int i = 0; i < count; ++i)
        text = putUtf8(text, cells[static_cast<size_t>(i)].code);
    std::copy_n(cells.begin(), std::min<size_t>(static_cast<size_t>(count), cellsOut.size()),
                cellsOut.begin());
    return static_cast<int>(text - out);
}
} // namespace

int formatLine(const LineFormat &format, int64_t offset0, const char *bytes, int count, char *out,
               QByteArrayView before, QByteArrayView after, std::span<CharCell> cells) {
    count = std::clamp(count, 0, std::min(format.bytesPerLine, MaxBytesPerLine));
    if (format.bytesPerLine == Designed.bytesPerLine &&
        format.bytesPerGroup == Designed.bytesPerGroup &&
        format.characters == CharEncoding::Standard && cells.empty())
        return formatDesignedLine(format, offset0, bytes, count, out);
    return formatAnyLine(format, offset0, bytes, count, out, before, after, cells);
}

QByteArray formatLine(const LineFormat &format, int64_t offset0, QByteArrayView bytes,
                      QByteArrayView before, QByteArrayView after) {
    char buf[MaxLineChars];
    const int n =
        formatLine(format, offset0, bytes.data(),
                   static_cast<int>(std::min<qsizetype>(bytes.size(), format.bytesPerLine)), buf,
                   before, after);
    return QByteArray(buf, n);
}

QByteArrayView ContextBytes::before(qsizetype start) const {
    const qsizetype from = lead + start;
    const qsizetype n = std::min<qsizetype>(CharContextBytes, from);
    return data.sliced(from - n, n);
}

QByteArrayView ContextBytes::after(qsizetype start, qsizetype count) const {
    const qsizetype from = lead + start + count;
    return data.sliced(from, std::clamp<qsizetype>(data.size() - from, 0, CharContextBytes));
}

int formatLine(const LineFormat &format, const ContextBytes &run, qsizetype start, int count,
               char *out, std::span<CharCell> cells) {
    return formatLine(format, run.offset0 + start, run.at(start), count, out, run.before(start),
                      run.after(start, count), cells);
}

void appendHexByte(QByteArray &out, unsigned char b) {
    out.append(HexPairs[b].data(), 2);
}

QByteArray offsetLabel(int64_t offset0, int labelDigits) {
    char buf[16];
    return QByteArray(buf, putOffsetLabel(buf, offset0, labelDigits) - buf);
}

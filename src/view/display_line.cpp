#include "view/display_line.h"

#include <array>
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

/// Where the two digits of byte i of a line go after a six-digit label:
/// columns 10, 19, 28, 37 start the groups.
constexpr std::array<int, 16> HexColumn = [] {
    std::array<int, 16> at{};
    for (int i = 0; i < 16; ++i)
        at[i] = 9 + i * 2 + i / 4;
    return at;
}();

/// The character shown for every byte value: itself from low to high, else ".".
std::array<char, 256> characterTable(unsigned char low, unsigned char high) {
    std::array<char, 256> shown{};
    for (int b = 0; b < 256; ++b)
        shown[b] = (b < low || b > high) ? '.' : static_cast<char>(b);
    return shown;
}

/// A full line with every digit and character cell blank: the frame to fill in.
constexpr char BlankLine[MaxDisplayLineChars + 1] =
    "                                                                          ";
static_assert(sizeof(BlankLine) == MaxDisplayLineChars + 1);

int clampDigits(int digits) {
    return digits < 6 ? 6 : digits > 16 ? 16 : digits;
}

void putLabel(char *out, int64_t offset0, int digits) {
    auto v = static_cast<uint64_t>(offset0);
    for (int i = digits - 1; i >= 0; --i) {
        out[i] = HexDigits[v & 0xF];
        v >>= 4;
    }
}
} // namespace

int offsetDigits(int64_t fileLength) {
    int digits = 1;
    for (auto last = static_cast<uint64_t>(fileLength > 0 ? fileLength - 1 : 0); last >= 16;
         last >>= 4)
        ++digits;
    return clampDigits(digits);
}

int formatDisplayLineInto(char *out, int64_t offset0, const char *bytes, int count, char low,
                          char high, int labelDigits) {
    if (count > 16)
        count = 16;
    if (count < 0)
        count = 0;
    static const std::array<char, 256> usual = characterTable(32, 127);
    const auto lo = static_cast<unsigned char>(low);
    const auto hi = static_cast<unsigned char>(high);
    std::array<char, 256> other;
    const std::array<char, 256> *shown = &usual;
    if (lo != 32 || hi != 127) {
        other = characterTable(lo, hi);
        shown = &other;
    }
    const int wider = clampDigits(labelDigits) - 6; // label digits beyond the usual six
    const int chars = 48 + wider;
    std::memcpy(out, BlankLine, static_cast<size_t>(chars));
    putLabel(out, offset0, 6 + wider);
    char *hex = out + wider;
    for (int i = 0; i < count; ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        std::memcpy(hex + HexColumn[i], HexPairs[b].data(), 2);
        out[chars + i] = (*shown)[b];
    }
    return chars + count;
}

QByteArray formatDisplayLine(int64_t offset0, const char *bytes, int count, char low, char high,
                             int labelDigits) {
    char buf[MaxDisplayLineChars];
    const int n = formatDisplayLineInto(buf, offset0, bytes, count, low, high, labelDigits);
    return QByteArray(buf, n);
}

QByteArray offsetLabel(int64_t offset0, int labelDigits) {
    char buf[16];
    const int digits = clampDigits(labelDigits);
    putLabel(buf, offset0, digits);
    return QByteArray(buf, digits);
}

#include "view/display_line.h"

namespace {
constexpr char HexDigits[] = "0123456789ABCDEF";

void putLabel(char *out, int64_t offset0) {
    auto v = static_cast<uint64_t>(offset0);
    for (int i = 5; i >= 0; --i) {
        out[i] = HexDigits[v & 0xF];
        v >>= 4;
    }
}
} // namespace

int formatDisplayLineInto(char *out, int64_t offset0, const char *bytes, int count, char low,
                          char high) {
    if (count > 16)
        count = 16;
    if (count < 0)
        count = 0;
    putLabel(out, offset0);
    out[6] = out[7] = out[8] = ' ';
    // Hex field: 32 digits cut into four groups of 8 at columns 10, 19, 28, 37.
    for (int i = 0; i < 16; ++i) {
        char *p = out + 9 + i * 2 + i / 4;
        if (i < count) {
            const auto b = static_cast<unsigned char>(bytes[i]);
            p[0] = HexDigits[b >> 4];
            p[1] = HexDigits[b & 0xF];
        } else {
            p[0] = p[1] = ' ';
        }
    }
    out[17] = out[26] = out[35] = ' ';
    out[44] = out[45] = out[46] = out[47] = ' ';
    const auto lo = static_cast<unsigned char>(low);
    const auto hi = static_cast<unsigned char>(high);
    for (int i = 0; i < count; ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        out[48 + i] = (b < lo || b > hi) ? '.' : static_cast<char>(b);
    }
    return 48 + count;
}

QByteArray formatDisplayLine(int64_t offset0, const char *bytes, int count, char low, char high) {
    char buf[64];
    const int n = formatDisplayLineInto(buf, offset0, bytes, count, low, high);
    return QByteArray(buf, n);
}

QByteArray offsetLabel(int64_t offset0) {
    char buf[6];
    putLabel(buf, offset0);
    return QByteArray(buf, 6);
}

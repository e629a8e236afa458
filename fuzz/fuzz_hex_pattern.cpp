// libFuzzer target: parseHexPattern on any text. A valid text gives as many
// masks as bytes, each FF, F0, 0F or 00, one of them at least not 00, and no
// byte with a bit its mask frees; written back as pairs apart (`4E ?? 6?`) it
// reads as the same pattern. A text with a character that is no hex digit, ?,
// x, X or blank is invalid.
#include "app/hex_digit.h"
#include "search/hex_pattern.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {
/// The pattern as pairs separated by single blanks.
QString pairsOf(const BytePattern &pattern) {
    static constexpr char digits[] = "0123456789ABCDEF";
    QString text;
    for (qsizetype i = 0; i < pattern.bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(pattern.bytes[i]);
        const auto mask = static_cast<unsigned char>(pattern.masks[i]);
        if (i > 0)
            text += QLatin1Char(' ');
        text += QLatin1Char(mask & 0xF0 ? digits[byte >> 4] : '?');
        text += QLatin1Char(mask & 0x0F ? digits[byte & 0x0F] : '?');
    }
    return text;
}

bool allowedCharacter(QChar c) {
    return hexDigitValue(c.unicode()) >= 0 || c == u'?' || c == u'x' || c == u'X' || c == u' ' ||
           c == u'\t' || c == u'\r' || c == u'\n';
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const std::optional<BytePattern> pattern = parseHexPattern(text);
    if (!std::all_of(text.cbegin(), text.cend(), allowedCharacter)) {
        if (pattern)
            std::abort();
        return 0;
    }
    if (!pattern)
        return 0;
    if (pattern->bytes.isEmpty() || pattern->bytes.size() != pattern->masks.size())
        std::abort();
    bool anyKnown = false;
    for (qsizetype i = 0; i < pattern->bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(pattern->bytes[i]);
        const auto mask = static_cast<unsigned char>(pattern->masks[i]);
        if ((mask != 0xFF && mask != 0xF0 && mask != 0x0F && mask != 0x00) || (byte & ~mask) != 0)
            std::abort();
        anyKnown = anyKnown || mask != 0;
    }
    if (!anyKnown || parseHexPattern(pairsOf(*pattern)) != pattern)
        std::abort();
    return 0;
}

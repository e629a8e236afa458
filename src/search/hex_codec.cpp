/*
 * Turns hexadecimal text into bytes or into one 64-bit number; the byte reading refuses any other
 * character, while the number reading counts it as 0.
 */
#include "search/hex_codec.h"

#include "app/hex_digit.h"

std::optional<QByteArray> parseHexBytes(const QByteArray &text) {
    if (text.isEmpty())
        return std::nullopt;
    // An odd count: the missing digit is a leading zero of the first byte.
    const qsizetype odd = text.size() % 2;
    QByteArray bytes((text.size() + odd) / 2, Qt::Uninitialized);
    int high = 0;
    // For F45 odd is 1, so the digits take places 1, 2 and 3: F completes byte 0 with high still
    // 0, giving 0F, and 4 and 5 give 45.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int value = hexDigitValue(text[i]);
        if (value < 0)
            return std::nullopt;
        const qsizetype digit = i + odd; // position in the padded text
        if (digit % 2 == 0)
            high = value;
        else
            bytes[digit / 2] = static_cast<char>(high * 16 + value);
    }
    return bytes;
}

bool HexTextToBytes(QByteArray &text) {
    std::optional<QByteArray> bytes = parseHexBytes(text);
    if (!bytes)
        return false;
    text = std::move(*bytes);
    return true;
}

int64_t parseHexOffset(const QByteArray &text) {
    uint64_t value = 0;
    for (const char c : text) {
        const int digit = hexDigitValue(c);
        // Unsigned, because a seventeenth digit must wrap, and signed overflow would be undefined.
        value = value * 16 + static_cast<uint64_t>(digit < 0 ? 0 : digit);
    }
    return static_cast<int64_t>(value);
}

int64_t HexToLong(const QByteArray &text) {
    return parseHexOffset(text);
}

/*
 * Decodes up to eight bytes into the inspector's named text values. Each row function reads the
 * same span from its start, independently of the others, so a span too short for one type costs
 * only that row its value. The integer, float and time rows all go through unsignedAt, the one
 * place where the byte order is applied, and derive their reading from its unsigned result. The
 * blank rows are built from the same table, which keeps names and order alike with and without a
 * file.
 */
#include "view/inspector_rows.h"

#include <QDateTime>

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>

namespace {

QString noValue() {
    return QStringLiteral("\u2014");
}

/// The first size bytes as an unsigned number in the byte order; none when
/// there are fewer.
std::optional<uint64_t> unsignedAt(QByteArrayView bytes, int size, ByteOrder order) {
    if (bytes.size() < size)
        return std::nullopt;
    uint64_t value = 0;
    for (int i = 0; i < size; ++i) {
        const int at = order == ByteOrder::BigEndian ? i : size - 1 - i;
        // The most significant byte goes in first: 34 12 in little-endian order takes index 1,
        // then 0, and gives 0x1234. The cast keeps a byte of 0x80 or more from being sign-extended
        // over the bits gathered so far.
        value = (value << 8) | static_cast<uint8_t>(bytes[at]);
    }
    return value;
}

/// The two's complement reading of the low size bytes of value.
int64_t signedOf(uint64_t value, int size) {
    // At eight bytes the subtraction below could overflow: 2^63 would become 0 minus the lowest
    // int64_t.
    if (size == 8)
        return static_cast<int64_t>(value);
    const uint64_t sign = uint64_t{1} << (8 * size - 1);
    // Flipping the sign bit and subtracting its weight extends the sign: for one byte, 0xFF gives
    // 0x7F - 0x80 = -1 and 0x05 gives 0x85 - 0x80 = 5. The value must have no bits set above its
    // size, which unsignedAt ensures.
    return static_cast<int64_t>(value ^ sign) - static_cast<int64_t>(sign);
}

enum class Sign { Signed, Unsigned };

QString integerRow(QByteArrayView bytes, int size, ByteOrder order, Sign sign) {
    const std::optional<uint64_t> value = unsignedAt(bytes, size, order);
    if (!value)
        return noValue();
    return sign == Sign::Signed ? QString::number(signedOf(*value, size)) : QString::number(*value);
}

template <typename Float> QString floatText(Float value) {
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-Infinity") : QStringLiteral("Infinity");
    // Enough for the longest shortest form of a double, "-2.2250738585072014e-308".
    std::array<char, 32> text{};
    // Without a precision to_chars writes the shortest text that reads back in the argument's own
    // type, so a float must not be widened first: 0.1f would then show as 0.10000000149011612. No
    // terminator is written; end.ptr gives the length.
    const std::to_chars_result end = std::to_chars(text.data(), text.data() + text.size(), value);
    return QString::fromLatin1(text.data(), end.ptr - text.data());
}

QString floatRow(QByteArrayView bytes, int size, ByteOrder order) {
    const std::optional<uint64_t> value = unsignedAt(bytes, size, order);
    if (!value)
        return noValue();
    if (size == 4)
        return floatText(std::bit_cast<float>(static_cast<uint32_t>(*value)));
    return floatText(std::bit_cast<double>(*value));
}

QString binaryRow(QByteArrayView bytes) {
    if (bytes.isEmpty())
        return noValue();
    const auto byte = static_cast<uint8_t>(bytes[0]);
    QString bits;
    for (int bit = 7; bit >= 0; --bit)
        bits += (byte >> bit) & 1 ? QLatin1Char('1') : QLatin1Char('0');
    return bits;
}

/// The code point of the well-formed UTF-8 sequence at the start of bytes.
std::optional<char32_t> utf8CodePoint(QByteArrayView bytes) {
    if (bytes.isEmpty())
        return std::nullopt;
    const auto lead = static_cast<uint8_t>(bytes[0]);
    if (lead < 0x80)
        return lead;
    // The length of the sequence and the range its second byte must lie in:
    // the narrower ranges keep out overlong forms, surrogates and code points
    // past U+10FFFF.
    int length = 0;
    uint8_t low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return std::nullopt; // a continuation byte, C0, C1 or F5 to FF
    }
    if (bytes.size() < length)
        return std::nullopt;
    // The shift leaves the lead byte's payload bits: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4. E2
    // 82 AC starts as 0x2, grows to 0x82 and ends as 0x20AC.
    char32_t code = lead & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        const auto next = static_cast<uint8_t>(bytes[i]);
        // Only the second byte has the narrowed range; E0 80 fails here because 0x80 is below
        // 0xA0.
        if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF))
            return std::nullopt;
        code = (code << 6) | (next & 0x3F);
    }
    return code;
}

QString utf8Row(QByteArrayView bytes) {
    if (bytes.isEmpty())
        return noValue();
    const std::optional<char32_t> code = utf8CodePoint(bytes);
    if (!code)
        return QStringLiteral("invalid");
    // Upper-casing comes before the character is appended, so that é is not turned into É. Four is
    // the least number of digits; U+1F600 takes five.
    QString text =
        QStringLiteral("U+%1").arg(static_cast<uint32_t>(*code), 4, 16, QLatin1Char('0')).toUpper();
    if (QChar::isPrint(*code))
        text += QLatin1Char(' ') + QString::fromUcs4(&*code, 1);
    return text;
}

QString unixTimeRow(QByteArrayView bytes, ByteOrder order) {
    const std::optional<uint64_t> value = unsignedAt(bytes, 4, order);
    if (!value)
        return noValue();
    const int64_t seconds = signedOf(*value, 4);
    if (seconds < 0)
        return QStringLiteral("out of range");
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC)
               .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
           QStringLiteral(" UTC");
}

} // namespace

std::vector<InspectorRow> inspectorRows(QByteArrayView bytes, ByteOrder order) {
    const auto row = [](const char *name, QString value) {
        return InspectorRow{QString::fromLatin1(name), std::move(value)};
    };
    return {
        row("binary", binaryRow(bytes)),
        row("int8", integerRow(bytes, 1, order, Sign::Signed)),
        row("uint8", integerRow(bytes, 1, order, Sign::Unsigned)),
        row("int16", integerRow(bytes, 2, order, Sign::Signed)),
        row("uint16", integerRow(bytes, 2, order, Sign::Unsigned)),
        row("int32", integerRow(bytes, 4, order, Sign::Signed)),
        row("uint32", integerRow(bytes, 4, order, Sign::Unsigned)),
        row("int64", integerRow(bytes, 8, order, Sign::Signed)),
        row("uint64", integerRow(bytes, 8, order, Sign::Unsigned)),
        row("float32", floatRow(bytes, 4, order)),
        row("float64", floatRow(bytes, 8, order)),
        row("UTF-8", utf8Row(bytes)),
        row("Unix time 32-bit", unixTimeRow(bytes, order)),
    };
}

std::vector<InspectorRow> blankInspectorRows() {
    // An empty span has no bytes to order, so either byte order would do.
    std::vector<InspectorRow> rows = inspectorRows({}, ByteOrder::LittleEndian);
    for (InspectorRow &row : rows)
        row.value.clear();
    return rows;
}

QString inspectorText(const std::vector<InspectorRow> &rows) {
    QString text;
    for (const InspectorRow &row : rows)
        text += row.name + QStringLiteral(": ") + row.value + QLatin1Char('\n');
    return text;
}

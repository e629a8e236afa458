/*
 * Turns go-to text into a 0-based byte offset in two stages. The text is first parsed into a kind
 * and a non-negative value without knowing the file; that value is then resolved against the file
 * length and the page's first byte, and refused if it lands outside the file. The command-line
 * request takes the same path, after its text has been consumed.
 */
#include "app/goto_offset.h"

#include "app/hex_digit.h"
#include "app/viewed_document.h"

#include <limits>
#include <system_error>

namespace {

constexpr int64_t MaxValue = std::numeric_limits<int64_t>::max();

// A digit too large for the base counts as no digit: 'A' is 10, so base 10 gives -1.
int digitValue(QChar c, int base) {
    const int v = hexDigitValue(c.unicode());
    return v < base ? v : -1;
}

/// The value of a non-empty run of digits in base, or nothing on another
/// character or a value past MaxValue.
std::optional<int64_t> readNumber(QStringView digits, int base) {
    if (digits.isEmpty())
        return std::nullopt;
    int64_t value = 0;
    for (const QChar c : digits) {
        const int d = digitValue(c, base);
        // Tests before multiplying, so value * base + d cannot overflow. In base 10 with d = 8 the
        // limit is 922337203685477579, so 922337203685477580 is refused.
        if (d < 0 || value > (MaxValue - d) / base)
            return std::nullopt;
        value = value * base + d;
    }
    return value;
}

bool isDecimalDigits(QStringView text) {
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

/// One number in any of the absolute forms: 0x-hex, #decimal, hex.
std::optional<int64_t> readOffsetNumber(QStringView text) {
    if (text.startsWith(u"0x", Qt::CaseInsensitive))
        return readNumber(text.mid(2), 16);
    if (text.startsWith(u'#'))
        return readNumber(text.mid(1), 10);
    return readNumber(text, 16);
}

} // namespace

std::optional<GoToTarget> parseGoToTarget(const QString &text) {
    const QStringView body = QStringView(text).trimmed();
    if (body.isEmpty() || body.size() > GoToOffsetMaxChars)
        return std::nullopt;

    // Shares are settled before signs and prefixes, so "+50%" and "0x10%" fail the plain-digit
    // test.
    if (body.endsWith(u'%')) {
        const QStringView digits = body.chopped(1);
        if (!isDecimalDigits(digits))
            return std::nullopt;
        const std::optional<int64_t> share = readNumber(digits, 10);
        if (!share || *share > 100)
            return std::nullopt;
        return GoToTarget{GoToTarget::Kind::Percent, *share};
    }

    GoToTarget::Kind kind = GoToTarget::Kind::Absolute;
    QStringView number = body;
    if (body.front() == u'+' || body.front() == u'-') {
        kind = body.front() == u'+' ? GoToTarget::Kind::Forward : GoToTarget::Kind::Backward;
        // Only one sign is taken off; in "+-5" the '-' then fails as a digit.
        number = body.mid(1);
    }
    const std::optional<int64_t> value = readOffsetNumber(number);
    if (!value)
        return std::nullopt;
    return GoToTarget{kind, *value};
}

std::optional<int64_t> parseGoToOffset(const QString &text, int64_t fileLength,
                                       int64_t pageTopOffset0) {
    const std::optional<GoToTarget> target = parseGoToTarget(text);
    if (!target || fileLength <= 0)
        return std::nullopt;

    const int64_t last = fileLength - 1;
    int64_t offset = 0;
    switch (target->kind) {
    case GoToTarget::Kind::Absolute:
        offset = target->value;
        break;
    case GoToTarget::Kind::Forward:
        // Comparing with the remaining distance avoids an overflowing sum; a page top past the end
        // makes that distance negative, which refuses every value.
        if (pageTopOffset0 < 0 || target->value > last - pageTopOffset0)
            return std::nullopt;
        offset = pageTopOffset0 + target->value;
        break;
    case GoToTarget::Kind::Backward:
        if (target->value > pageTopOffset0)
            return std::nullopt;
        offset = pageTopOffset0 - target->value;
        break;
    case GoToTarget::Kind::Percent:
        // share * fileLength / 100, rounded down, without overflowing.
        offset = fileLength / 100 * target->value + fileLength % 100 * target->value / 100;
        // 100% of 250 bytes gives 200 + 50 = 250, one past the end, so it becomes 249.
        if (offset > last)
            offset = last;
        break;
    }
    if (offset < 0 || offset > last)
        return std::nullopt;
    return offset;
}

PendingGoTo takePendingGoToOffset(QString &pendingText, ViewedDocument *document,
                                  int64_t pageTopOffset0) {
    const QString text = pendingText;
    // Cleared before the early return, so the request is used up even when no document opened.
    pendingText.clear();
    if (text.isEmpty() || !document)
        return {};
    int64_t length = 0;
    try {
        length = document->length();
    } catch (const std::system_error &) {
        // An unreadable length is reported like an invalid offset: pending, but with no offset.
        return {true, std::nullopt};
    }
    return {true, parseGoToOffset(text, length, pageTopOffset0)};
}

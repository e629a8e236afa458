/*
 * Turns the two texts of a range into the first and last byte offsets, both inclusive, or into
 * nothing as soon as one check fails.
 */
#include "view/select_range.h"

#include "app/goto_offset.h"

std::optional<ByteRange> parseSelectRange(const QString &from, const QString &to,
                                          int64_t fileLength, int64_t pageTopOffset0) {
    const std::optional<int64_t> first = parseGoToOffset(from, fileLength, pageTopOffset0);
    if (!first)
        return std::nullopt;
    if (to.trimmed().startsWith(QLatin1Char('+'))) {
        // A length: parseGoToTarget reads it as a distance, which is all it is here.
        const std::optional<GoToTarget> target = parseGoToTarget(to);
        // Comparing with the bytes left after first, rather than adding first and value, keeps a
        // huge typed length from overflowing.
        if (!target || target->kind != GoToTarget::Kind::Forward || target->value < 1 ||
            target->value > fileLength - *first)
            return std::nullopt;
        // In a file of 100 bytes, from 10 with +5 gives bytes 10 to 14.
        return ByteRange{*first, *first + target->value - 1};
    }
    const std::optional<int64_t> last = parseGoToOffset(to, fileLength, pageTopOffset0);
    if (!last || *last < *first)
        return std::nullopt;
    return ByteRange{*first, *last};
}

#include "search/hex_pattern.h"

#include "app/hex_digit.h"

#include <algorithm>
#include <vector>

namespace {
bool isBlank(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

/// The words of text between its blanks.
std::vector<QStringView> wordsOf(QStringView text) {
    std::vector<QStringView> words;
    qsizetype i = 0;
    while (i < text.size()) {
        if (isBlank(text[i])) {
            ++i;
            continue;
        }
        const qsizetype start = i;
        while (i < text.size() && !isBlank(text[i]))
            ++i;
        words.push_back(text.mid(start, i - start));
    }
    return words;
}

/// The value of a hex digit, Free for a ?, or -1 for any other character.
constexpr int Free = 16;
int digitOrFree(QChar c) {
    return c == u'?' ? Free : hexDigitValue(c.unicode());
}

/// Adds the byte spelled by the digits high and low (each a value or Free).
void addByte(BytePattern &pattern, int high, int low) {
    const int mask = (high == Free ? 0x00 : 0xF0) | (low == Free ? 0x00 : 0x0F);
    const int value = ((high == Free ? 0 : high) << 4 | (low == Free ? 0 : low)) & mask;
    pattern.bytes.append(static_cast<char>(value));
    pattern.masks.append(static_cast<char>(mask));
}

/// Adds the bytes of one word (without its 0x); false when it is not valid.
/// padOdd: an odd word of digits alone gets a leading 0.
bool addWord(BytePattern &pattern, QStringView digits, bool padOdd) {
    if (digits.isEmpty())
        return false;
    std::vector<int> values;
    values.reserve(static_cast<size_t>(digits.size()) + 1);
    for (const QChar c : digits) {
        const int v = digitOrFree(c);
        if (v < 0)
            return false;
        values.push_back(v);
    }
    if (values.size() % 2 != 0) {
        const bool anyFree = std::find(values.begin(), values.end(), Free) != values.end();
        if (!padOdd || anyFree)
            return false;
        values.insert(values.begin(), 0);
    }
    for (size_t i = 0; i < values.size(); i += 2)
        addByte(pattern, values[i], values[i + 1]);
    return true;
}
} // namespace

bool BytePattern::exact() const {
    return std::all_of(masks.cbegin(), masks.cend(), [](char m) { return m == '\xFF'; });
}

std::optional<BytePattern> parseHexPattern(QStringView text) {
    const std::vector<QStringView> words = wordsOf(text);
    BytePattern pattern;
    for (const QStringView word : words) {
        const bool prefixed = word.startsWith(u"0x", Qt::CaseInsensitive);
        if (!addWord(pattern, prefixed ? word.mid(2) : word, words.size() == 1))
            return std::nullopt;
    }
    const bool anyKnown =
        std::any_of(pattern.masks.cbegin(), pattern.masks.cend(), [](char m) { return m != 0; });
    if (!anyKnown)
        return std::nullopt;
    return pattern;
}

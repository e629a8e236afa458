#include "view/char_codec.h"

#include <QChar>

#include <algorithm>
#include <bitset>
#include <cassert>
#include <utility>
#include <vector>

namespace {

struct EncodingNames {
    CharEncoding encoding;
    QStringView caption;
    QStringView key;
};

constexpr std::array<EncodingNames, 8> Names{{
    {CharEncoding::Standard, u"Standard", u"standard"},
    {CharEncoding::Latin1, u"Latin-1", u"latin1"},
    {CharEncoding::Windows1252, u"Windows-1252", u"cp1252"},
    {CharEncoding::Cp437, u"Code page 437", u"cp437"},
    {CharEncoding::Ebcdic037, u"EBCDIC (037)", u"ebcdic037"},
    {CharEncoding::Utf8, u"UTF-8", u"utf8"},
    {CharEncoding::Utf16Le, u"UTF-16 LE", u"utf16le"},
    {CharEncoding::Utf16Be, u"UTF-16 BE", u"utf16be"},
}};

const EncodingNames &namesOf(CharEncoding encoding) {
    const EncodingNames &names = Names[static_cast<size_t>(encoding)];
    assert(names.encoding == encoding && "the names in the enumeration's order");
    return names;
}

// The code pages' characters, as Unicode's mapping tables give them. U+FFFF,
// a noncharacter, marks a byte the code page leaves undefined. Bytes 00-7F of Windows-1252 and
// CP437 are ASCII, and A0-FF of Windows-1252 are Latin-1's.
constexpr char32_t Undefined = 0xFFFF;

constexpr std::array<char16_t, 32> Windows1252High{
    0x20AC, 0xFFFF, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFF, 0x017D, 0xFFFF, // 88
    0xFFFF, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFF, 0x017E, 0x0178, // 98
};
constexpr std::array<char16_t, 128> Cp437High{
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0, // F8
};
constexpr std::array<char16_t, 256> Ebcdic037Table{
    0x0000, 0x0001, 0x0002, 0x0003, 0x009C, 0x0009, 0x0086, 0x007F, // 00
    0x0097, 0x008D, 0x008E, 0x000B, 0x000C, 0x000D, 0x000E, 0x000F, // 08
    0x0010, 0x0011, 0x0012, 0x0013, 0x009D, 0x0085, 0x0008, 0x0087, // 10
    0x0018, 0x0019, 0x0092, 0x008F, 0x001C, 0x001D, 0x001E, 0x001F, // 18
    0x0080, 0x0081, 0x0082, 0x0083, 0x0084, 0x000A, 0x0017, 0x001B, // 20
    0x0088, 0x0089, 0x008A, 0x008B, 0x008C, 0x0005, 0x0006, 0x0007, // 28
    0x0090, 0x0091, 0x0016, 0x0093, 0x0094, 0x0095, 0x0096, 0x0004, // 30
    0x0098, 0x0099, 0x009A, 0x009B, 0x0014, 0x0015, 0x009E, 0x001A, // 38
    0x0020, 0x00A0, 0x00E2, 0x00E4, 0x00E0, 0x00E1, 0x00E3, 0x00E5, // 40
    0x00E7, 0x00F1, 0x00A2, 0x002E, 0x003C, 0x0028, 0x002B, 0x007C, // 48
    0x0026, 0x00E9, 0x00EA, 0x00EB, 0x00E8, 0x00ED, 0x00EE, 0x00EF, // 50
    0x00EC, 0x00DF, 0x0021, 0x0024, 0x002A, 0x0029, 0x003B, 0x00AC, // 58
    0x002D, 0x002F, 0x00C2, 0x00C4, 0x00C0, 0x00C1, 0x00C3, 0x00C5, // 60
    0x00C7, 0x00D1, 0x00A6, 0x002C, 0x0025, 0x005F, 0x003E, 0x003F, // 68
    0x00F8, 0x00C9, 0x00CA, 0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, // 70
    0x00CC, 0x0060, 0x003A, 0x0023, 0x0040, 0x0027, 0x003D, 0x0022, // 78
    0x00D8, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067, // 80
    0x0068, 0x0069, 0x00AB, 0x00BB, 0x00F0, 0x00FD, 0x00FE, 0x00B1, // 88
    0x00B0, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F, 0x0070, // 90
    0x0071, 0x0072, 0x00AA, 0x00BA, 0x00E6, 0x00B8, 0x00C6, 0x00A4, // 98
    0x00B5, 0x007E, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077, 0x0078, // A0
    0x0079, 0x007A, 0x00A1, 0x00BF, 0x00D0, 0x00DD, 0x00DE, 0x00AE, // A8
    0x005E, 0x00A3, 0x00A5, 0x00B7, 0x00A9, 0x00A7, 0x00B6, 0x00BC, // B0
    0x00BD, 0x00BE, 0x005B, 0x005D, 0x00AF, 0x00A8, 0x00B4, 0x00D7, // B8
    0x007B, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047, // C0
    0x0048, 0x0049, 0x00AD, 0x00F4, 0x00F6, 0x00F2, 0x00F3, 0x00F5, // C8
    0x007D, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F, 0x0050, // D0
    0x0051, 0x0052, 0x00B9, 0x00FB, 0x00FC, 0x00F9, 0x00FA, 0x00FF, // D8
    0x005C, 0x00F7, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057, 0x0058, // E0
    0x0059, 0x005A, 0x00B2, 0x00D4, 0x00D6, 0x00D2, 0x00D3, 0x00D5, // E8
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, // F0
    0x0038, 0x0039, 0x00B3, 0x00DB, 0x00DC, 0x00D9, 0x00DA, 0x009F, // F8
};

/// The character byte b stands for in a code page (Latin-1 and Standard read
/// as Latin-1), or Undefined.
char32_t codePageCharacter(CharEncoding encoding, unsigned char b) {
    switch (encoding) {
    case CharEncoding::Windows1252:
        return b >= 0x80 && b < 0xA0 ? Windows1252High[b - 0x80] : b;
    case CharEncoding::Cp437:
        return b >= 0x80 ? Cp437High[b - 0x80] : b;
    case CharEncoding::Ebcdic037:
        return Ebcdic037Table[b];
    default:
        return b;
    }
}

/// The byte that stands for c in a code page, or -1.
int codePageByte(CharEncoding encoding, char32_t c) {
    if (c == Undefined)
        return -1;
    for (int b = 0; b < 256; ++b) {
        if (codePageCharacter(encoding, static_cast<unsigned char>(b)) == c)
            return b;
    }
    return -1;
}

struct CodeRange {
    char32_t first, last;
};

// The East Asian wide and full-width characters (EastAsianWidth.txt, W and F)
// of Unicode 14.0, the version of Debian 12's Qt; a range runs on over
// unassigned code points, which are not drawn anyway.
constexpr CodeRange WideCharacters[] = {
    {0x1100, 0x115F},   {0x231A, 0x231B},   {0x2329, 0x232A},   {0x23E9, 0x23EC},
    {0x23F0, 0x23F0},   {0x23F3, 0x23F3},   {0x25FD, 0x25FE},   {0x2614, 0x2615},
    {0x2648, 0x2653},   {0x267F, 0x267F},   {0x2693, 0x2693},   {0x26A1, 0x26A1},
    {0x26AA, 0x26AB},   {0x26BD, 0x26BE},   {0x26C4, 0x26C5},   {0x26CE, 0x26CE},
    {0x26D4, 0x26D4},   {0x26EA, 0x26EA},   {0x26F2, 0x26F3},   {0x26F5, 0x26F5},
    {0x26FA, 0x26FA},   {0x26FD, 0x26FD},   {0x2705, 0x2705},   {0x270A, 0x270B},
    {0x2728, 0x2728},   {0x274C, 0x274C},   {0x274E, 0x274E},   {0x2753, 0x2755},
    {0x2757, 0x2757},   {0x2795, 0x2797},   {0x27B0, 0x27B0},   {0x27BF, 0x27BF},
    {0x2B1B, 0x2B1C},   {0x2B50, 0x2B50},   {0x2B55, 0x2B55},   {0x2E80, 0x303E},
    {0x3041, 0x3247},   {0x3250, 0x4DBF},   {0x4E00, 0xA4C6},   {0xA960, 0xA97C},
    {0xAC00, 0xD7A3},   {0xF900, 0xFAD9},   {0xFE10, 0xFE19},   {0xFE30, 0xFE6B},
    {0xFF01, 0xFF60},   {0xFFE0, 0xFFE6},   {0x16FE0, 0x1B2FB}, {0x1F004, 0x1F004},
    {0x1F0CF, 0x1F0CF}, {0x1F18E, 0x1F18E}, {0x1F191, 0x1F19A}, {0x1F200, 0x1F320},
    {0x1F32D, 0x1F335}, {0x1F337, 0x1F37C}, {0x1F37E, 0x1F393}, {0x1F3A0, 0x1F3CA},
    {0x1F3CF, 0x1F3D3}, {0x1F3E0, 0x1F3F0}, {0x1F3F4, 0x1F3F4}, {0x1F3F8, 0x1F43E},
    {0x1F440, 0x1F440}, {0x1F442, 0x1F4FC}, {0x1F4FF, 0x1F53D}, {0x1F54B, 0x1F54E},
    {0x1F550, 0x1F567}, {0x1F57A, 0x1F57A}, {0x1F595, 0x1F596}, {0x1F5A4, 0x1F5A4},
    {0x1F5FB, 0x1F64F}, {0x1F680, 0x1F6C5}, {0x1F6CC, 0x1F6CC}, {0x1F6D0, 0x1F6D2},
    {0x1F6D5, 0x1F6DF}, {0x1F6EB, 0x1F6EC}, {0x1F6F4, 0x1F6FC}, {0x1F7E0, 0x1F7F0},
    {0x1F90C, 0x1F93A}, {0x1F93C, 0x1F945}, {0x1F947, 0x1F9FF}, {0x1FA70, 0x1FAF6},
    {0x20000, 0x3134A},
};

bool inRanges(std::span<const CodeRange> ranges, char32_t c) {
    const auto after = std::upper_bound(ranges.begin(), ranges.end(), c,
                                        [](char32_t v, const CodeRange &r) { return v < r.first; });
    return after != ranges.begin() && c <= std::prev(after)->last;
}

/// Whether c is drawn: a character one fixed-pitch cell wide, of its own.
bool fitsOneCellUncached(char32_t c) {
    if (c < 0x80)
        return c >= 0x20 && c < 0x7F;
    if (c < 0xA0)
        return false;
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_PrivateUse:
    case QChar::Other_NotAssigned:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return false;
    default:
        break;
    }
    if (c < WideCharacters[0].first)
        return true;
    // The Hangul vowels and finals that join the syllable before them.
    const bool conjoining = (c >= 0x1160 && c <= 0x11FF) || (c >= 0xD7B0 && c <= 0xD7FF);
    return !conjoining && !inRanges(WideCharacters, c);
}

/// fitsOneCellUncached, from a bit table for the Basic Multilingual Plane
/// (8 KiB, made once), where nearly every character a line holds lies.
bool fitsOneCell(char32_t c) {
    static const std::bitset<0x10000> plane0 = [] {
        std::bitset<0x10000> bits;
        for (char32_t u = 0; u < 0x10000; ++u)
            bits[u] = fitsOneCellUncached(u);
        return bits;
    }();
    return c < 0x10000 ? plane0[c] : fitsOneCellUncached(c);
}

constexpr CharCell Dot{U'.', CharCell::Kind::NoCharacter};
constexpr CharCell Mark{ContinuationMark, CharCell::Kind::Continuation};

constexpr CharCell drawn(char32_t c) {
    return {c, CharCell::Kind::Character};
}

using CellTable = std::array<CharCell, 256>;

/// The cells of the single-byte encodings, by byte: Standard, Latin-1,
/// Windows-1252, CP437 and EBCDIC 037 in the enumeration's order.
const CellTable &cellTable(CharEncoding encoding) {
    static const std::array<CellTable, 5> tables = [] {
        std::array<CellTable, 5> all{};
        for (size_t e = 0; e < all.size(); ++e) {
            const auto table = static_cast<CharEncoding>(e);
            for (int b = 0; b < 256; ++b) {
                const auto byte = static_cast<unsigned char>(b);
                const char32_t c = codePageCharacter(table, byte);
                const bool shown = table == CharEncoding::Standard
                                       ? b >= 32 && b <= 127
                                       : c != Undefined && fitsOneCell(c);
                all[e][byte] = shown ? drawn(c) : Dot;
            }
        }
        return all;
    }();
    assert(isSingleByte(encoding) && "a cell table for a single-byte encoding");
    return tables[static_cast<size_t>(encoding)];
}

/// A run's bytes with the context before and after it, read by index: 0 is
/// the run's first byte, -1 the byte before it. A byte outside the file (or
/// beyond the context) reads as -1.
class Window {
public:
    Window(QByteArrayView before, QByteArrayView run, QByteArrayView after)
        : before_(before.last(std::min<qsizetype>(before.size(), CharContextBytes)))
        , run_(run)
        , after_(after.first(std::min<qsizetype>(after.size(), CharContextBytes))) {}

    qsizetype size() const { return run_.size(); }

    int at(qsizetype i) const {
        if (i >= 0 && i < run_.size())
            return static_cast<unsigned char>(run_[i]);
        if (i < 0)
            return -i <= before_.size() ? static_cast<unsigned char>(before_[before_.size() + i])
                                        : -1;
        i -= run_.size();
        return i < after_.size() ? static_cast<unsigned char>(after_[i]) : -1;
    }

private:
    QByteArrayView before_, run_, after_;
};

/// Writes "." in the cells of length bytes from p that lie inside the run.
void putNothing(std::span<CharCell> cells, qsizetype runSize, qsizetype p, int length) {
    for (qsizetype q = std::max<qsizetype>(p, 0); q < std::min(p + length, runSize); ++q)
        cells[q] = Dot;
}

/// Writes the cells of the character c whose length bytes start at p (which
/// may lie before the run), those inside the run only: the character and the
/// marks where it is drawn, else "." in each.
void putCharacter(std::span<CharCell> cells, qsizetype runSize, qsizetype p, int length,
                  char32_t c) {
    const bool shown = fitsOneCell(c);
    for (int k = 0; k < length; ++k) {
        const qsizetype q = p + k;
        if (q >= 0 && q < runSize)
            cells[q] = !shown ? Dot : k == 0 ? drawn(c) : Mark;
    }
}

struct Decoded {
    char32_t code = 0;
    int length = 0; ///< 0: no valid character
};

/// A UTF-8 lead byte: the length of its sequence and the range of the byte
/// after it, which rules out overlong forms, surrogates and code points above
/// U+10FFFF. Length 0: the byte leads nothing (ASCII, continuation, C0, C1, F5-FF).
struct Utf8Lead {
    uint8_t length = 0, low = 0, high = 0;
};

constexpr std::array<Utf8Lead, 256> Utf8Leads = [] {
    std::array<Utf8Lead, 256> leads{};
    for (int b = 0xC2; b <= 0xDF; ++b)
        leads[b] = {2, 0x80, 0xBF};
    for (int b = 0xE0; b <= 0xEF; ++b)
        leads[b] = {3, 0x80, 0xBF};
    leads[0xE0].low = 0xA0;
    leads[0xED].high = 0x9F;
    for (int b = 0xF0; b <= 0xF4; ++b)
        leads[b] = {4, 0x80, 0xBF};
    leads[0xF0].low = 0x90;
    leads[0xF4].high = 0x8F;
    return leads;
}();

bool isUtf8Continuation(int b) {
    return b >= 0 && (b & 0xC0) == 0x80;
}

/// The character of the valid multi-byte UTF-8 sequence that starts at p.
Decoded utf8At(const Window &w, qsizetype p) {
    const int b0 = w.at(p);
    if (b0 < 0)
        return {};
    const Utf8Lead lead = Utf8Leads[b0];
    const int b1 = w.at(p + 1);
    if (lead.length == 0 || b1 < lead.low || b1 > lead.high)
        return {};
    auto c = static_cast<char32_t>(b0 & (0x7F >> lead.length));
    c = c << 6 | static_cast<char32_t>(b1 & 0x3F);
    for (int k = 2; k < lead.length; ++k) {
        const int b = w.at(p + k);
        if (!isUtf8Continuation(b))
            return {};
        c = c << 6 | static_cast<char32_t>(b & 0x3F);
    }
    return {c, lead.length};
}

void decodeUtf8(const Window &w, std::span<CharCell> cells) {
    const qsizetype n = w.size();
    qsizetype i = 0;
    // A character begun before the run: its lead is the first byte before the
    // run that is no continuation byte.
    for (int k = 1; k < 4; ++k) {
        const int b = w.at(-k);
        if (isUtf8Continuation(b))
            continue;
        const Decoded d = b < 0 ? Decoded{} : utf8At(w, -k);
        if (d.length > k) {
            putCharacter(cells, n, -k, d.length, d.code);
            i = std::min<qsizetype>(d.length - k, n);
        }
        break;
    }
    const CellTable &ascii = cellTable(CharEncoding::Latin1);
    while (i < n) {
        const int b = w.at(i);
        if (b < 0x80) {
            cells[i++] = ascii[b];
            continue;
        }
        const Decoded d = utf8At(w, i);
        if (d.length == 0) {
            cells[i++] = Dot;
            continue;
        }
        putCharacter(cells, n, i, d.length, d.code);
        i += d.length;
    }
}

bool isHighSurrogate(int unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isLowSurrogate(int unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

char32_t surrogatePair(int high, int low) {
    return static_cast<char32_t>(0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00));
}

/// The UTF-16 code unit whose first byte is at p, or -1 where a byte is missing.
int unitAt(const Window &w, qsizetype p, CharEncoding encoding) {
    const int first = w.at(p), second = w.at(p + 1);
    if (first < 0 || second < 0)
        return -1;
    return encoding == CharEncoding::Utf16Be ? first << 8 | second : second << 8 | first;
}

void decodeUtf16(const Window &w, int64_t offset0, CharEncoding encoding,
                 std::span<CharCell> cells) {
    const qsizetype n = w.size();
    // The unit of the run's first byte begins a byte before it at an odd offset.
    qsizetype p = offset0 % 2 != 0 ? -1 : 0;
    const int first = unitAt(w, p, encoding);
    const int before = unitAt(w, p - 2, encoding);
    if (isLowSurrogate(first) && isHighSurrogate(before)) {
        putCharacter(cells, n, p - 2, 4, surrogatePair(before, first));
        p += 2;
    }
    while (p < n) {
        const int unit = unitAt(w, p, encoding);
        const int next = isHighSurrogate(unit) ? unitAt(w, p + 2, encoding) : -1;
        if (isLowSurrogate(next)) {
            putCharacter(cells, n, p, 4, surrogatePair(unit, next));
            p += 4;
            continue;
        }
        // A lone surrogate, like a unit cut by the file's end, is no character.
        if (unit < 0 || isHighSurrogate(unit) || isLowSurrogate(unit))
            putNothing(cells, n, p, 2);
        else
            putCharacter(cells, n, p, 2, static_cast<char32_t>(unit));
        p += 2;
    }
}

void appendUtf8(QByteArray &out, char32_t c) {
    const auto byte = [&out](char32_t b) { out.append(static_cast<char>(b)); };
    if (c < 0x80) {
        byte(c);
    } else if (c < 0x800) {
        byte(0xC0 | c >> 6);
        byte(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        byte(0xE0 | c >> 12);
        byte(0x80 | (c >> 6 & 0x3F));
        byte(0x80 | (c & 0x3F));
    } else {
        byte(0xF0 | c >> 18);
        byte(0x80 | (c >> 12 & 0x3F));
        byte(0x80 | (c >> 6 & 0x3F));
        byte(0x80 | (c & 0x3F));
    }
}

/// The code point at text[i] (a surrogate pair as one, a lone surrogate as
/// itself) and how many code units it takes.
std::pair<char32_t, qsizetype> codePointAt(QStringView text, qsizetype i) {
    const QChar u = text[i];
    if (u.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
        return {QChar::surrogateToUcs4(u, text[i + 1]), 2};
    return {u.unicode(), 1};
}

bool isSurrogate(char32_t c) {
    return c >= 0xD800 && c <= 0xDFFF;
}

/// Appends the bytes of c in encoding (not Standard); false when it has none.
bool appendEncoded(QByteArray &out, CharEncoding encoding, char32_t c) {
    switch (encoding) {
    case CharEncoding::Utf8:
        if (isSurrogate(c))
            return false;
        appendUtf8(out, c);
        return true;
    case CharEncoding::Utf16Le:
    case CharEncoding::Utf16Be: {
        if (isSurrogate(c))
            return false;
        const bool big = encoding == CharEncoding::Utf16Be;
        const auto unit = [&out, big](char32_t u) {
            const auto high = static_cast<char>(u >> 8), low = static_cast<char>(u & 0xFF);
            out.append(big ? high : low);
            out.append(big ? low : high);
        };
        if (c < 0x10000) {
            unit(c);
        } else {
            unit(QChar::highSurrogate(c));
            unit(QChar::lowSurrogate(c));
        }
        return true;
    }
    default: {
        const int b = codePageByte(encoding, c);
        if (b < 0)
            return false;
        out.append(static_cast<char>(b));
        return true;
    }
    }
}

/// Every code point whose simple case folding is another one, as (folding,
/// code point), sorted: the case classes, worked out once.
const std::vector<std::pair<char32_t, char32_t>> &caseFoldings() {
    static const std::vector<std::pair<char32_t, char32_t>> foldings = [] {
        std::vector<std::pair<char32_t, char32_t>> all;
        for (char32_t c = 0; c <= QChar::LastValidCodePoint; ++c) {
            const char32_t folded = QChar::toCaseFolded(c);
            if (folded != c)
                all.emplace_back(folded, c);
        }
        std::sort(all.begin(), all.end());
        return all;
    }();
    return foldings;
}

/// The code points of c's simple case folding, in order (c among them).
std::vector<char32_t> caseClass(char32_t c) {
    const char32_t folded = QChar::toCaseFolded(c);
    std::vector<char32_t> members{folded};
    const auto &foldings = caseFoldings();
    const auto first = std::lower_bound(foldings.begin(), foldings.end(),
                                        std::pair<char32_t, char32_t>{folded, 0});
    for (auto it = first; it != foldings.end() && it->first == folded; ++it)
        members.push_back(it->second);
    std::sort(members.begin(), members.end());
    return members;
}

using FoldTable = std::array<unsigned char, 256>;

FoldTable makeFoldTable(CharEncoding encoding) {
    FoldTable table{};
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<unsigned char>(b);
        table[byte] = byte;
        if (encoding == CharEncoding::Standard) {
            if (b >= 'A' && b <= 'Z')
                table[byte] = static_cast<unsigned char>(b + ('a' - 'A'));
            continue;
        }
        const char32_t c = codePageCharacter(encoding, byte);
        if (c == Undefined)
            continue;
        // The byte of the folded form, else the first byte of the same folding.
        const char32_t folded = QChar::toCaseFolded(c);
        int target = codePageByte(encoding, folded);
        for (int other = 0; target < 0 && other <= b; ++other) {
            const char32_t o = codePageCharacter(encoding, static_cast<unsigned char>(other));
            if (o != Undefined && QChar::toCaseFolded(o) == folded)
                target = other;
        }
        table[byte] = static_cast<unsigned char>(target);
    }
    return table;
}

} // namespace

QString encodingName(CharEncoding encoding) {
    return namesOf(encoding).caption.toString();
}

QString encodingKey(CharEncoding encoding) {
    return namesOf(encoding).key.toString();
}

std::optional<CharEncoding> parseEncodingKey(QStringView key) {
    for (const EncodingNames &names : Names) {
        if (key.compare(names.key, Qt::CaseInsensitive) == 0)
            return names.encoding;
    }
    return std::nullopt;
}

void decodeCells(CharEncoding encoding, int64_t offset0, QByteArrayView bytes,
                 QByteArrayView before, QByteArrayView after, std::span<CharCell> cells) {
    assert(cells.size() >= static_cast<size_t>(bytes.size()) && "a cell for every byte");
    if (isSingleByte(encoding)) {
        const CellTable &table = cellTable(encoding);
        const auto *data = reinterpret_cast<const unsigned char *>(bytes.data());
        for (qsizetype i = 0; i < bytes.size(); ++i)
            cells[i] = table[data[i]];
        return;
    }
    const Window window(before, bytes, after);
    if (encoding == CharEncoding::Utf8)
        decodeUtf8(window, cells);
    else
        decodeUtf16(window, offset0, encoding, cells);
}

QByteArray charactersAsUtf8(CharEncoding encoding, int64_t offset0, QByteArrayView bytes,
                            QByteArrayView before, QByteArrayView after) {
    // Decoded a piece at a time; the last piece takes what is left of up to
    // two pieces, so that every piece but the last has its context after it
    // inside bytes, and every piece but the first its context before it.
    constexpr qsizetype Piece = 4096;
    const qsizetype n = bytes.size();
    std::vector<CharCell> cells(static_cast<size_t>(std::min(n, 2 * Piece)));
    QByteArray text;
    text.reserve(n);
    for (qsizetype start = 0; start < n;) {
        const qsizetype end = n - start <= 2 * Piece ? n : start + Piece;
        const QByteArrayView pieceBefore =
            start == 0 ? before : bytes.sliced(start - CharContextBytes, CharContextBytes);
        const QByteArrayView pieceAfter = end == n ? after : bytes.sliced(end, CharContextBytes);
        decodeCells(encoding, offset0 + start, bytes.sliced(start, end - start), pieceBefore,
                    pieceAfter, cells);
        for (qsizetype i = 0; i < end - start; ++i) {
            const CharCell &cell = cells[static_cast<size_t>(i)];
            if (cell.kind == CharCell::Kind::Character)
                appendUtf8(text, cell.code);
            else if (cell.kind == CharCell::Kind::NoCharacter)
                text.append('.');
        }
        start = end;
    }
    return text;
}

std::optional<QByteArray> encode(CharEncoding encoding, QStringView text) {
    if (encoding == CharEncoding::Standard)
        return text.toUtf8();
    QByteArray bytes;
    bytes.reserve(text.size() * (isSingleByte(encoding) ? 1 : 2));
    for (qsizetype i = 0; i < text.size();) {
        const auto [c, units] = codePointAt(text, i);
        if (!appendEncoded(bytes, encoding, c))
            return std::nullopt;
        i += units;
    }
    return bytes;
}

const std::array<unsigned char, 256> *caseFoldTable(CharEncoding encoding) {
    static const std::array<FoldTable, 5> tables = [] {
        std::array<FoldTable, 5> all{};
        for (size_t e = 0; e < all.size(); ++e)
            all[e] = makeFoldTable(static_cast<CharEncoding>(e));
        return all;
    }();
    if (!isSingleByte(encoding))
        return nullptr;
    return &tables[static_cast<size_t>(encoding)];
}

std::optional<QList<CaseVariants>> caseVariants(CharEncoding encoding, QStringView text) {
    QList<CaseVariants> characters;
    for (qsizetype i = 0; i < text.size();) {
        const auto [c, units] = codePointAt(text, i);
        CaseVariants variants;
        if (encoding == CharEncoding::Standard) {
            variants.append(text.sliced(i, units).toUtf8());
            const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
            if (letter)
                variants.append(QByteArray(1, static_cast<char>(c ^ 0x20)));
        } else {
            QByteArray own;
            if (appendEncoded(own, encoding, c))
                variants.append(own);
            for (const char32_t other : caseClass(c)) {
                QByteArray bytes;
                if (other != c && appendEncoded(bytes, encoding, other))
                    variants.append(bytes);
            }
        }
        if (variants.isEmpty())
            return std::nullopt;
        characters.append(variants);
        i += units;
    }
    return characters;
}

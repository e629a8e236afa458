#include "print/pdf_writer.h"

#include "view/line_format.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {
/// Courier's cell: every glyph is 0.6 em wide.
constexpr double CellEm = 0.6;
/// The top of Courier's bounding box above the baseline.
constexpr double AscentEm = 0.805;
constexpr double LineSpacingEm = 1.25;
constexpr double TwipsPerPoint = 20;
/// What is kept before it is drained.
constexpr size_t OutBytes = size_t(1) << 20;

/// The WinAnsiEncoding code each Latin-1 character prints as: the character
/// itself where it has a glyph, a blank where it has none (the C0 and C1
/// controls and DEL).
constexpr std::array<char, 256> Latin1Codes = [] {
    std::array<char, 256> codes{};
    for (int c = 0; c < 256; ++c)
        codes[c] = static_cast<char>((c < 0x20 || (c >= 0x7F && c < 0xA0)) ? ' ' : c);
    return codes;
}();

/// The characters of Windows-1252 beyond Latin-1, with their codes.
constexpr std::array<std::pair<char16_t, unsigned char>, 27> WinAnsiExtras{{
    {0x20AC, 0x80}, {0x201A, 0x82}, {0x0192, 0x83}, {0x201E, 0x84}, {0x2026, 0x85}, {0x2020, 0x86},
    {0x2021, 0x87}, {0x02C6, 0x88}, {0x2030, 0x89}, {0x0160, 0x8A}, {0x2039, 0x8B}, {0x0152, 0x8C},
    {0x017D, 0x8E}, {0x2018, 0x91}, {0x2019, 0x92}, {0x201C, 0x93}, {0x201D, 0x94}, {0x2022, 0x95},
    {0x2013, 0x96}, {0x2014, 0x97}, {0x02DC, 0x98}, {0x2122, 0x99}, {0x0161, 0x9A}, {0x203A, 0x9B},
    {0x0153, 0x9C}, {0x017E, 0x9E}, {0x0178, 0x9F},
}};

char winAnsiCode(char32_t c) {
    if (c < 0x100)
        return Latin1Codes[c];
    for (const auto &[unicode, code] : WinAnsiExtras)
        if (unicode == c)
            return static_cast<char>(code);
    return '?';
}

/// Writes a character of a PDF string at at, escaped where it must be, and
/// returns the end.
char *putStringChar(char *at, char code) {
    if (code == '(' || code == ')' || code == '\\')
        *at++ = '\\';
    *at++ = code;
    return at;
}

/// The code points of a UTF-16 text: a surrogate pair is one character.
template <typename F> void forEachCharacter(const QString &text, F &&f) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            f(QChar::surrogateToUcs4(c, text[i + 1]));
            ++i;
        } else {
            f(static_cast<char32_t>(c.unicode()));
        }
    }
}

int64_t characterCount(const QString &text) {
    int64_t n = 0;
    forEachCharacter(text, [&n](char32_t) { ++n; });
    return n;
}
} // namespace

PdfWriter::PdfWriter(const PrintPage &page, int linesPerPage, Drain drain)
    : drain_(std::move(drain))
    , linesPerPage_(std::max(1, linesPerPage)) {
    setPage(page);
}

void PdfWriter::setPage(const PrintPage &page) {
    pageWidth_ = page.width;
    pageHeight_ = page.height;
    left_ = page.left;
    top_ = page.top;
    printableWidth_ = page.printableWidth;
    printableHeight_ = page.printableHeight;
    setFontSize(points_);
}

void PdfWriter::setFontSize(double points) {
    points_ = points;
    cellTwips_ = CellEm * points_ * TwipsPerPoint;
    cellTwipsWhole_ = cellTwips_ == std::floor(cellTwips_) && cellTwips_ < 1e9
                          ? static_cast<int64_t>(cellTwips_)
                          : 0;
    // The pitch in whole thousandths of a point, as the document states it,
    // so that the reader's line steps and the writer's agree exactly.
    pitch_ =
        std::floor(std::min(LineSpacingEm * points_, printableHeight_ / linesPerPage_) * 1000) /
        1000;
}

PdfWriter::Output::Output()
    : data_(std::make_unique_for_overwrite<char[]>(OutBytes + size_t{64} * 1024))
    , capacity_(OutBytes + size_t{64} * 1024) {}

void PdfWriter::Output::grow(size_t n) {
    const size_t capacity = std::max(capacity_ * 2, used_ + n);
    auto data = std::make_unique_for_overwrite<char[]>(capacity);
    std::memcpy(data.get(), data_.get(), used_);
    data_ = std::move(data);
    capacity_ = capacity;
}

void PdfWriter::Output::putNumber(double value) {
    // In thousandths, with at most three decimals and no trailing zeros.
    long long milli = std::llround(value * 1000);
    char *at = room(32);
    if (milli < 0) {
        *at++ = '-';
        milli = -milli;
    }
    char digits[24];
    int n = 0;
    long long whole = milli / 1000;
    do {
        digits[n++] = static_cast<char>('0' + whole % 10);
        whole /= 10;
    } while (whole > 0);
    while (n > 0)
        *at++ = digits[--n];
    int fraction = static_cast<int>(milli % 1000);
    if (fraction != 0) {
        *at++ = '.';
        for (int unit = 100; fraction > 0; unit /= 10) {
            *at++ = static_cast<char>('0' + fraction / unit);
            fraction %= unit;
        }
    }
    wrote(at);
}

bool PdfWriter::Output::full() const {
    return used_ >= OutBytes;
}

void PdfWriter::startObject(int id) {
    if (objectOffsets_.size() <= static_cast<size_t>(id))
        objectOffsets_.resize(static_cast<size_t>(id) + 1, 0);
    objectOffsets_[static_cast<size_t>(id)] = out_.offset();
    out_.putNumber(id);
    out_.put(" 0 obj\n");
}

void PdfWriter::begin() {
    if (begun_)
        return;
    begun_ = true;
    objectOffsets_.assign(6, 0);
    out_.put("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
    const auto object = [this](int id, std::string_view body) {
        startObject(id);
        out_.put(body);
        out_.put("\nendobj\n");
    };
    object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    object(3, "<< /Type /Font /Subtype /Type1 /BaseFont /Courier /Encoding /WinAnsiEncoding >>");
    object(4, "<< /Type /Font /Subtype /Type1 /BaseFont /Courier-Bold "
              "/Encoding /WinAnsiEncoding >>");
    object(5, "<< /Title (Nibbler) /Producer (Nibbler) >>");
    startPage();
}

void PdfWriter::startPage() {
    // The page's content stream, its length an object after it, and the page.
    const int contents = static_cast<int>(objectOffsets_.size());
    startObject(contents);
    out_.put("<< /Length ");
    out_.putNumber(contents + 1);
    out_.put(" 0 R >>\nstream\n");
    streamStart_ = out_.offset();
    out_.put("BT\n");
    out_.putNumber(pitch_);
    out_.put(" TL\n");
    pageOpen_ = true;
    positioned_ = false;
    shownPoints_ = 0; // the font is set with the first text
    x_ = 0;
    line_ = 0;
}

void PdfWriter::finishPage() {
    if (!pageOpen_)
        return;
    pageOpen_ = false;
    out_.put("ET\n");
    const int64_t length = out_.offset() - streamStart_;
    out_.put("endstream\nendobj\n");
    const int contents = static_cast<int>(objectOffsets_.size()) - 1;
    startObject(contents + 1);
    out_.putNumber(static_cast<double>(length));
    out_.put("\nendobj\n");
    const int page = contents + 2;
    startObject(page);
    out_.put("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 ");
    out_.putNumber(pageWidth_);
    out_.put(' ');
    out_.putNumber(pageHeight_);
    out_.put("] /Resources << /Font << /F1 3 0 R /F2 4 0 R >> >> /Contents ");
    out_.putNumber(contents);
    out_.put(" 0 R >>\nendobj\n");
    pageObjects_.push_back(page);
    if (out_.full())
        drain();
}

PdfWriter::Show PdfWriter::moveTo() {
    if (shownBold_ != bold_ || shownPoints_ != points_) {
        out_.put(bold_ ? "/F2 " : "/F1 ");
        out_.putNumber(points_);
        out_.put(" Tf\n");
        shownBold_ = bold_;
        shownPoints_ = points_;
    }
    if (positioned_ && line_ == shownLine_ && x_ == shownX_) {
        out_.put('('); // on from where the last text ended
        return Show::OnFromLast;
    }
    if (positioned_ && line_ == shownLine_ + 1 && x_ == shownLineX_) {
        out_.put('(');
        return Show::NextLine;
    }
    out_.put("1 0 0 1 ");
    out_.putNumber(left_ + static_cast<double>(x_) / TwipsPerPoint);
    out_.put(' ');
    out_.putNumber(pageHeight_ - top_ - AscentEm * points_ - line_ * pitch_);
    out_.put(" Tm\n(");
    shownLineX_ = x_;
    return Show::Placed;
}

void PdfWriter::closeShow(Show show, int64_t cells) {
    // ' moves to the start of the next line, then shows.
    out_.put(show == Show::NextLine ? ")'\n" : ")Tj\n");
    positioned_ = true;
    shownLine_ = line_;
    // A cell of whole twips (Courier at 12 points: 144) needs no rounding.
    x_ += cellTwipsWhole_ > 0
              ? cells * cellTwipsWhole_
              : static_cast<int64_t>(std::llround(static_cast<double>(cells) * cellTwips_));
    shownX_ = x_;
}

void PdfWriter::lineEnd(LineEnd end) {
    if (end == LineEnd::Yes) {
        x_ = 0;
        ++line_;
    }
}

void PdfWriter::startText() {
    begin();
    if ((line_ + 1) * pitch_ > printableHeight_ + 0.5)
        newPage();
}

void PdfWriter::print(const QString &text, LineEnd end) {
    startText();
    if (!text.isEmpty()) {
        const Show show = moveTo();
        int64_t cells = 0;
        // Two bytes at most for each UTF-16 unit.
        char *at = out_.room(2 * static_cast<size_t>(text.size()));
        forEachCharacter(text, [&at, &cells](char32_t c) {
            at = putStringChar(at, winAnsiCode(c));
            ++cells;
        });
        out_.wrote(at);
        closeShow(show, cells);
    }
    lineEnd(end);
}

void PdfWriter::printLatin1(QByteArrayView text, LineEnd end) {
    startText();
    if (!text.isEmpty()) {
        const Show show = moveTo();
        putLatin1(text);
        closeShow(show, text.size());
    }
    lineEnd(end);
}

void PdfWriter::printDumpLine(const DumpLine &line) {
    char text[MaxLineChars];
    const int chars = formatDumpLine(text, line);
    startText();
    const Show show = moveTo();
    // The label, the hex digits and the blanks are plain characters that need
    // no care: only the characters of the bytes do.
    const int plain = chars - std::clamp(line.count, 0, 16);
    char *at = out_.room(static_cast<size_t>(plain));
    std::memcpy(at, text, static_cast<size_t>(plain));
    out_.wrote(at + plain);
    putLatin1(QByteArrayView(text + plain, chars - plain));
    closeShow(show, chars);
    lineEnd(LineEnd::Yes);
}

void PdfWriter::putLatin1(QByteArrayView text) {
    // Sixteen characters at a time where SSE2 is at hand: a block that needs
    // no care is copied as it is. The rest goes a character at a time.
    const char *p = text.data();
    const size_t n = static_cast<size_t>(text.size());
    char *at = out_.room(2 * n);
    const auto carefully = [&at, p](size_t from, size_t to) {
        for (size_t k = from; k < to; ++k)
            at = putStringChar(at, Latin1Codes[static_cast<unsigned char>(p[k])]);
    };
    size_t i = 0;
#ifdef __SSE2__
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        // Signed, the bytes from 128 on are below 32 too.
        const __m128i care =
            _mm_or_si128(_mm_or_si128(_mm_cmplt_epi8(v, _mm_set1_epi8(0x20)),
                                      _mm_cmpeq_epi8(v, _mm_set1_epi8(0x7F))),
                         _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('(')),
                                                   _mm_cmpeq_epi8(v, _mm_set1_epi8(')'))),
                                      _mm_cmpeq_epi8(v, _mm_set1_epi8('\\'))));
        if (_mm_movemask_epi8(care) == 0) {
            _mm_storeu_si128(reinterpret_cast<__m128i *>(at), v);
            at += 16;
        } else {
            carefully(i, i + 16);
        }
    }
#endif
    carefully(i, n);
    out_.wrote(at);
}

int PdfWriter::textWidth(const QString &text) const {
    return static_cast<int>(std::lround(static_cast<double>(characterCount(text)) * cellTwips_));
}

int PdfWriter::printableWidth() const {
    return static_cast<int>(std::llround(printableWidth_ * TwipsPerPoint));
}

void PdfWriter::newPage() {
    begin();
    finishPage();
    startPage();
}

void PdfWriter::finish() {
    if (!begun_)
        return;
    finishPage();
    objectOffsets_[2] = out_.offset();
    out_.put("2 0 obj\n<< /Type /Pages /Kids [");
    for (const int page : pageObjects_) {
        out_.putNumber(page);
        out_.put(" 0 R ");
        if (out_.full())
            drain();
    }
    out_.put("] /Count ");
    out_.putNumber(static_cast<double>(pageObjects_.size()));
    out_.put(" >>\nendobj\n");
    const int64_t xref = out_.offset();
    out_.put("xref\n0 ");
    out_.putNumber(static_cast<double>(objectOffsets_.size()));
    out_.put("\n0000000000 65535 f \n");
    for (size_t id = 1; id < objectOffsets_.size(); ++id) {
        // Every entry is 20 bytes: a ten-digit offset, the generation, "n".
        char *at = out_.room(20);
        auto offset = static_cast<uint64_t>(objectOffsets_[id]);
        for (int digit = 9; digit >= 0; --digit) {
            at[digit] = static_cast<char>('0' + offset % 10);
            offset /= 10;
        }
        std::copy_n(" 00000 n \n", 10, at + 10);
        out_.wrote(at + 20);
        if (out_.full())
            drain();
    }
    out_.put("trailer\n<< /Size ");
    out_.putNumber(static_cast<double>(objectOffsets_.size()));
    out_.put(" /Root 1 0 R /Info 5 0 R >>\nstartxref\n");
    out_.putNumber(static_cast<double>(xref));
    out_.put("\n%%EOF\n");
    drain();
}

void PdfWriter::drain() {
    drain_(out_.kept());
    out_.handedOver();
}

#include "print/printer_sink.h"

#include "print/print_handover.h"
#include "print/print_queue.h"

#include <QFile>
#include <QPrinter>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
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
/// What is kept before it is written to the file.
constexpr size_t OutBytes = size_t(1) << 20;
/// How long a wait for the queue goes before the window's events are let
/// through again.
constexpr std::chrono::milliseconds WaitSlice{20};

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

QString systemError(int code) {
    return QString::fromLocal8Bit(std::strerror(code));
}
} // namespace

std::unique_ptr<PrinterSink> PrinterSink::openDefaultPrinter(int linesPerPage) {
    std::unique_ptr<PrinterSink> sink(
        new PrinterSink(PrintPage(), QString(), nullptr, linesPerPage));
    sink->pendingDefault_ = std::async(std::launch::async, findCupsDefault);
    return sink;
}

namespace {
PrintPage pdfPrinterLayout() {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QPageLayout layout = printer.pageLayout();
    const QRectF full = layout.fullRect(QPageLayout::Point);
    const QRectF paint = layout.paintRect(QPageLayout::Point);
    return {full.width(), full.height(), paint.left(), paint.top(), paint.width(), paint.height()};
}
} // namespace

std::unique_ptr<PrinterSink> PrinterSink::openPdfFile(const QString &path, int linesPerPage) {
    return std::unique_ptr<PrinterSink>(
        new PrinterSink(pdfPrinterLayout(), path, nullptr, linesPerPage));
}

std::unique_ptr<PrinterSink> PrinterSink::openQueue(std::unique_ptr<PrintQueue> queue,
                                                    int linesPerPage) {
    return std::unique_ptr<PrinterSink>(
        new PrinterSink(pdfPrinterLayout(), QString(), std::move(queue), linesPerPage));
}

PrinterSink::PrinterSink(const PrintPage &page, QString path, std::unique_ptr<PrintQueue> queue,
                         int linesPerPage)
    : path_(std::move(path))
    , queue_(std::move(queue))
    , linesPerPage_(std::max(1, linesPerPage)) {
    setPage(page);
}

void PrinterSink::setPage(const PrintPage &page) {
    pageWidth_ = page.width;
    pageHeight_ = page.height;
    left_ = page.left;
    top_ = page.top;
    printableWidth_ = page.printableWidth;
    printableHeight_ = page.printableHeight;
    setFontSize(points_);
}

void PrinterSink::settle() {
    if (!pendingDefault_.valid())
        return;
    // A cancel meanwhile is seen by the job once the page is known.
    while (pendingDefault_.wait_for(WaitSlice) != std::future_status::ready)
        if (waitHook_)
            waitHook_();
    const CupsDefault found = pendingDefault_.get();
    queue_ = openCupsQueue(found.queue, QStringLiteral("Nibbler"), found.media);
    setPage(found.page);
}

PrinterSink::~PrinterSink() {
    if (begun_ && !ended_ && !aborted_) {
        // Not ended: the file is removed, the queue's job withdrawn.
        closeFile();
        discardOutput();
    }
}

void PrinterSink::setWaitHook(PrintWaitHook hook) {
    waitHook_ = std::move(hook);
}

void PrinterSink::setFontName(const QString &) {}

void PrinterSink::setFontSize(double points) {
    settle();
    points_ = points;
    cellTwips_ = CellEm * points_ * TwipsPerPoint;
    // The pitch in whole thousandths of a point, as the document states it,
    // so that the reader's line steps and the sink's agree exactly.
    pitch_ =
        std::floor(std::min(LineSpacingEm * points_, printableHeight_ / linesPerPage_) * 1000) /
        1000;
}

void PrinterSink::setFontBold(bool bold) {
    bold_ = bold;
}

PrinterSink::Output::Output()
    : data_(std::make_unique<char[]>(OutBytes + size_t{64} * 1024))
    , capacity_(OutBytes + size_t{64} * 1024) {}

void PrinterSink::Output::grow(size_t n) {
    const size_t capacity = std::max(capacity_ * 2, used_ + n);
    auto data = std::make_unique<char[]>(capacity);
    std::memcpy(data.get(), data_.get(), used_);
    data_ = std::move(data);
    capacity_ = capacity;
}

void PrinterSink::Output::putNumber(double value) {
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

bool PrinterSink::Output::full() const {
    return used_ >= OutBytes;
}

void PrinterSink::Output::writeTo(int fd) {
    const char *data = data_.get();
    size_t n = used_;
    while (n > 0) {
        const ssize_t done = ::write(fd, data, n);
        if (done < 0) {
            if (errno == EINTR)
                continue;
            throw PrintError(QStringLiteral("The printer cannot take the document: ") +
                             systemError(errno));
        }
        data += done;
        n -= static_cast<size_t>(done);
    }
    written_ += static_cast<int64_t>(used_);
    used_ = 0;
}

void PrinterSink::startObject(int id) {
    if (objectOffsets_.size() <= static_cast<size_t>(id))
        objectOffsets_.resize(static_cast<size_t>(id) + 1, 0);
    objectOffsets_[static_cast<size_t>(id)] = out_.offset();
    out_.putNumber(id);
    out_.put(" 0 obj\n");
}

void PrinterSink::begin() {
    if (begun_)
        return;
    if (aborted_ || ended_)
        throw PrintError(QStringLiteral("The document has already ended"));
    if (queue_) {
        handover_ = std::make_unique<PrintHandover>(std::move(queue_));
    } else {
        fd_ = ::open(QFile::encodeName(path_).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC,
                     0644);
        if (fd_ < 0)
            throw PrintError(QStringLiteral("The printer cannot start the document: ") +
                             systemError(errno));
    }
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

void PrinterSink::startPage() {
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

void PrinterSink::finishPage() {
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
        flush();
}

PrinterSink::Show PrinterSink::moveTo() {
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

void PrinterSink::closeShow(Show show, int64_t cells) {
    // ' moves to the start of the next line, then shows.
    out_.put(show == Show::NextLine ? ")'\n" : ")Tj\n");
    positioned_ = true;
    shownLine_ = line_;
    x_ += static_cast<int64_t>(std::llround(static_cast<double>(cells) * cellTwips_));
    shownX_ = x_;
}

void PrinterSink::lineEnd(LineEnd end) {
    if (end == LineEnd::Yes) {
        x_ = 0;
        ++line_;
    }
}

void PrinterSink::print(const QString &text, LineEnd end) {
    settle();
    begin();
    if ((line_ + 1) * pitch_ > printableHeight_ + 0.5)
        newPage();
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

void PrinterSink::printLatin1(QByteArrayView text, LineEnd end) {
    settle();
    begin();
    if ((line_ + 1) * pitch_ > printableHeight_ + 0.5)
        newPage();
    if (!text.isEmpty()) {
        const Show show = moveTo();
        putLatin1(text);
        closeShow(show, text.size());
    }
    lineEnd(end);
}

void PrinterSink::putLatin1(QByteArrayView text) {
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

void PrinterSink::setCurrentX(int twips) {
    x_ = twips;
}

int PrinterSink::textWidth(const QString &text) {
    return static_cast<int>(std::lround(static_cast<double>(characterCount(text)) * cellTwips_));
}

int PrinterSink::printableWidth() {
    settle();
    return static_cast<int>(std::llround(printableWidth_ * TwipsPerPoint));
}

void PrinterSink::newPage() {
    settle();
    begin();
    finishPage();
    startPage();
}

void PrinterSink::endDoc() {
    if (aborted_ || ended_)
        return;
    ended_ = true;
    if (!begun_)
        return;
    try {
        finishPage();
        objectOffsets_[2] = out_.offset();
        out_.put("2 0 obj\n<< /Type /Pages /Kids [");
        for (const int page : pageObjects_) {
            out_.putNumber(page);
            out_.put(" 0 R ");
            if (out_.full())
                flush();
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
                flush();
        }
        out_.put("trailer\n<< /Size ");
        out_.putNumber(static_cast<double>(objectOffsets_.size()));
        out_.put(" /Root 1 0 R /Info 5 0 R >>\nstartxref\n");
        out_.putNumber(static_cast<double>(xref));
        out_.put("\n%%EOF\n");
        flush();
        if (handover_) {
            if (!cancelSeen_) {
                handover_->finish();
                cancelSeen_ = waitForHandover(Until::Done);
            }
            if (cancelSeen_)
                throw PrintError(QStringLiteral("The job was cancelled"));
            const QString failure = handover_->failure();
            if (!failure.isEmpty())
                throw PrintError(failure);
            handover_.reset();
            return;
        }
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0)
            throw PrintError(QStringLiteral("The printer cannot finish the document: ") +
                             systemError(errno));
    } catch (const PrintError &) {
        closeFile();
        discardOutput();
        throw;
    }
}

void PrinterSink::flush() {
    if (!handover_) {
        out_.writeTo(fd_);
        return;
    }
    const std::string_view kept = out_.kept();
    handover_->put(kept.data(), kept.size());
    out_.handedOver();
    if (!cancelSeen_ && waitForHandover(Until::BelowBacklog))
        cancelSeen_ = true;
}

bool PrinterSink::waitForHandover(Until until) {
    bool cancelled = false;
    for (;;) {
        const bool reached = until == Until::Done ? handover_->waitDone(WaitSlice)
                                                  : handover_->waitBelowBacklog(WaitSlice);
        if (reached)
            return cancelled;
        if (!waitHook_ || !waitHook_() || cancelled)
            continue;
        cancelled = true;
        if (until == Until::BelowBacklog)
            return cancelled;
        handover_->cancel(); // and on till the queue has withdrawn the job
    }
}

void PrinterSink::closeFile() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

void PrinterSink::discardOutput() {
    if (!handover_) {
        QFile::remove(path_);
        return;
    }
    handover_->cancel();
    // The queue withdraws the job on its thread; the window goes on meanwhile.
    waitForHandover(Until::Done);
    handover_.reset();
}

void PrinterSink::abortDoc() {
    if (aborted_ || ended_)
        return;
    aborted_ = true;
    if (!begun_)
        return;
    closeFile();
    discardOutput();
}

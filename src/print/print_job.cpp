#include "print/print_job.h"

#include "app/app_identity.h"
#include "app/error_reports.h"
#include "app/message_service.h"
#include "app/text_trim.h"
#include "app/viewed_document.h"
#include "app/visible_text.h"
#include "print/file_facts.h"
#include "print/print_clock.h"
#include "print/print_sink.h"
#include "print/print_status_panel.h"
#include "view/line_format.h"

#include <QByteArrayView>

#include <algorithm>
#include <cassert>
#include <cstring>
#include <optional>
#include <system_error>

namespace {
constexpr int HalfInch = 720;
QString cancelledText() {
    return QStringLiteral("Cancelled by User");
}

/// Whether two lines of count bytes hold the same bytes. A full line is two
/// words compared in place: the job asks this of nearly every line.
bool sameBytes(const char *a, const char *b, int count) {
    if (count == 16) {
        uint64_t a0, a1, b0, b1;
        std::memcpy(&a0, a, 8);
        std::memcpy(&a1, a + 8, 8);
        std::memcpy(&b0, b, 8);
        std::memcpy(&b1, b + 8, 8);
        return ((a0 ^ b0) | (a1 ^ b1)) == 0;
    }
    return std::memcmp(a, b, static_cast<size_t>(count)) == 0;
}

constexpr char ZeroLine[16] = {};
} // namespace

/// The open file as the job sees it: its length is asked once per pass
/// through the window's events, not for every line, as a length query costs
/// more than producing a line; a read past a new, shorter end is short all
/// the same. Reads and holes go straight through.
class PrintJob::PacedLengthFile final : public ViewedFile {
public:
    explicit PacedLengthFile(ViewedFile &inner)
        : inner_(inner) {}
    int64_t length() override {
        if (length_ < 0)
            length_ = inner_.length(); // a failure is told the next time again
        return length_;
    }
    int64_t readAt(int64_t pos, char *buf, int64_t n) override {
        return inner_.readAt(pos, buf, n);
    }
    std::optional<FileIdentity> identity() override { return inner_.identity(); }
    std::optional<int64_t> nextDataAt(int64_t pos) override { return inner_.nextDataAt(pos); }
    std::optional<int64_t> nextHoleAt(int64_t pos) override { return inner_.nextHoleAt(pos); }
    /// The next length() asks the file again.
    void expire() { length_ = -1; }

private:
    ViewedFile &inner_;
    int64_t length_ = -1;
};

PrintJob::PrintJob(ViewedDocument &document, const LineFormat &paper, MessageService &messages,
                   PrintStatusPanel &panel, PrintClock &clock, const PrintRangeState &range,
                   PrintSinkFactory openSink)
    : document_(document)
    , paper_(paper)
    , messages_(messages)
    , panel_(panel)
    , clock_(clock)
    , range_(range)
    , openSink_(std::move(openSink))
    , locale_(QLocale::system()) {}

QString PrintJob::progressText() const {
    const int64_t span = range_.EndPos - range_.StartPos + 1;
    const int64_t done = std::clamp<int64_t>(ReadOffset - range_.StartPos, 0, span);
    // done * 100 would not fit a range past 2^56 bytes.
    const int64_t percent =
        span > 0
            ? static_cast<int64_t>(static_cast<double>(done) * 100.0 / static_cast<double>(span))
            : 0;
    return QString::number(percent) + QLatin1Char('%');
}

void PrintJob::Timer1Tick() {
    if (running_)
        panel_.setPercentText(progressText());
}

PrintJob::~PrintJob() = default;

void PrintJob::PrintRange() {
    startJob();
    const std::optional<QString> failure = run();
    panel_.stopProgressTimer();
    running_ = false;
    file_.reset();
    report(failure);
    sink_.reset();
    headerName_.clear();
    headerPath_.clear();
    pageText_.clear();
}

void PrintJob::startJob() {
    Cancelled = false;
    LinesPerPage = BodyLinesPerPage;
    PageNo = 1;
    LineCount = LinesPerPage + 1;
    lastCount_ = 0;
    lastZero_ = false;
    runStart_ = -1;
    zeroUntil_ = 0;
    askHolesAt_ = 0;
    pastRange_ = false;
    aheadPos_ = 0;
    aheadLength_ = 0;
    if (!ahead_)
        ahead_ = std::make_unique_for_overwrite<char[]>(AheadBytes);
    digitsKnown_ = false;
    running_ = true;
    panel_.showStatusPanel();
}

void PrintJob::openJobSink() {
    sink_ = openSink_();
    // A sink that waits for its printer lets the window's events through
    // meanwhile, as the line loop does, and learns of a cancel there.
    sink_->setWaitHook([this] {
        panel_.processPendingEvents();
        return Cancelled;
    });
    sink_->setFontName(QStringLiteral("Courier"));
    sink_->setFontBold(false);
    sink_->setFontSize(12);
    indent_ = sink_->textWidth(QStringLiteral("        "));
}

std::optional<QString> PrintJob::run() {
    try {
        openJobSink();
        ReadOffset = range_.StartPos;
        panel_.startProgressTimer(ProgressIntervalMs);
        file_ = std::make_unique<PacedLengthFile>(document_.file());
        return endDocument(printLines());
    } catch (const PrintError &e) {
        // A cancel seen while the sink waited for its printer ends it too.
        return Cancelled ? cancelledText() : e.text();
    } catch (const std::system_error &e) {
        return ErrorText(e.code().value());
    } catch (const std::exception &e) {
        return QString::fromLocal8Bit(e.what());
    }
}

PrintJob::Step PrintJob::printLines() {
    // The events are let through before the first line and then at every
    // EventInterval: often enough for the window to repaint and for Cancel
    // to be seen at once, and cheap on a line that takes nanoseconds.
    bool passed = false;
    std::chrono::nanoseconds lastPass{0};
    do {
        const std::chrono::nanoseconds now = clock_.now();
        if (!passed || now - lastPass >= EventInterval) {
            panel_.processPendingEvents();
            if (file_)
                file_->expire();
            digitsKnown_ = false; // they follow the length
            passed = true;
            lastPass = now;
        }
        if (Cancelled)
            break;
        // A line that cannot be read was told: the job ends there, rather
        // than with a box for every line of a bad stretch.
        if (printNextLines() == Step::Unreadable)
            return Step::Unreadable;
    } while (!pastRange_);
    return Step::Done;
}

std::optional<QString> PrintJob::endDocument(Step lines) {
    if (Cancelled || lines == Step::Unreadable) {
        try {
            sink_->abortDoc();
        } catch (const PrintError &) {
        }
        // An unreadable line was told as it happened.
        if (Cancelled)
            return cancelledText();
        return std::nullopt;
    }
    if (runStart_ >= 0) // the run reaches the end of the range
        closeRun(range_.EndPos);
    panel_.stopProgressTimer();
    panel_.setPercentText(QStringLiteral("100%"));
    sink_->endDoc();
    return std::nullopt;
}

void PrintJob::report(const std::optional<QString> &failure) {
    if (!failure)
        return;
    reportPrintFailure(messages_, *failure);
    if (sink_) {
        try {
            sink_->endDoc();
        } catch (const PrintError &) {
        }
    }
}

int64_t PrintJob::fileLength() const {
    return file_ ? file_->length() : 0;
}

PrintJob::Step PrintJob::printNextLines() {
    const int64_t pos = ReadOffset;
    if (pos >= askHolesAt_)
        lookForHole(pos);
    if (lastZero_ && zeroUntil_ - pos >= LineBytes) {
        // Every line that starts in the range and ends in the hole is zeros,
        // as the last printed one: they all join the run, unread.
        const int64_t lastLine = std::min(range_.EndPos, zeroUntil_ - LineBytes);
        openRun(pos);
        advance(((lastLine - pos) / LineBytes + 1) * LineBytes);
        return Step::Done;
    }
    // A full line is told from the bytes read ahead alone: one that repeats
    // the last printed one joins the run, any other is formatted from them.
    // Everything else (the first line, a short line, the end of the file, a
    // read or a length that fails) is read alone below, and a failure told.
    if (lastCount_ == LineBytes) {
        if (pos < aheadPos_ || pos + LineBytes > aheadPos_ + aheadLength_)
            readAhead(pos);
        if (pos >= aheadPos_ && pos + LineBytes <= aheadPos_ + aheadLength_) {
            const char *bytes = ahead_.get() + (pos - aheadPos_);
            if (sameBytes(bytes, lastBytes_, LineBytes)) {
                openRun(pos);
                advance(LineBytes);
                return Step::Done;
            }
            if (digitsKnown_ || askLabelDigits()) {
                DumpLine line;
                line.offset0 = pos;
                std::memcpy(line.bytes, bytes, LineBytes);
                line.count = LineBytes;
                line.format = paper_.withLabelDigits(digits_);
                startLine();
                sink_->printDumpLine(indent_, line);
                keepLine(bytes, LineBytes);
                advance(LineBytes);
                return Step::Done;
            }
        }
    }
    char read[LineBytes];
    int count = 0;
    int64_t length = 0;
    try {
        length = fileLength();
        if (pos < length)
            count = static_cast<int>(
                file_->readAt(pos, read, std::min<int64_t>(LineBytes, length - pos)));
    } catch (const std::system_error &e) {
        reportFileIoError(messages_, e.code().value());
        return Step::Unreadable;
    }
    // Nothing is left at the line when the file ends before it. This read
    // decides: the file may have changed since it was read ahead.
    if (count > 0) {
        if (count == lastCount_ && sameBytes(read, lastBytes_, count)) {
            openRun(pos);
        } else {
            char text[MaxLineChars];
            const int chars =
                formatLine(paper_.withLabelDigits(offsetDigits(length)), pos, read, count, text);
            printLine(QByteArrayView(text, chars), read, count);
        }
    }
    advance(LineBytes);
    return Step::Done;
}

void PrintJob::advance(int64_t bytes) {
    // A range that ends within a line of 2^63 has no offset past it: the
    // offset stays, and pastRange_ alone says that the range is done.
    if (bytes > range_.EndPos - ReadOffset) {
        pastRange_ = true;
        if (ReadOffset > INT64_MAX - bytes)
            return;
    }
    ReadOffset += bytes;
}

void PrintJob::readAhead(int64_t pos) {
    aheadPos_ = pos;
    aheadLength_ = 0;
    try {
        // Asked first, the length drops what the file no longer holds.
        int64_t n = std::min<int64_t>(AheadBytes, fileLength() - pos);
        // Data that a hole follows is read to the hole's line and no further,
        // and of a hole its first line: the lines through it fold unread.
        if (zeroUntil_ > pos)
            n = std::min<int64_t>(n, LineBytes);
        else if (askHolesAt_ > pos && askHolesAt_ - pos < n)
            n = std::max<int64_t>(askHolesAt_ - pos, LineBytes);
        if (n > 0)
            aheadLength_ = file_->readAt(pos, ahead_.get(), n);
    } catch (const std::system_error &) {
        // The line is read again alone, and its failure told.
    }
}

bool PrintJob::askLabelDigits() {
    try {
        digits_ = offsetDigits(fileLength());
        digitsKnown_ = true;
    } catch (const std::system_error &) {
        // The line read alone asks again, and tells why it cannot.
    }
    return digitsKnown_;
}

void PrintJob::lookForHole(int64_t pos) {
    zeroUntil_ = pos;
    askHolesAt_ = pos + 1;
    if (!file_)
        return;
    ViewedFile &file = *file_;
    try {
        const int64_t length = file.length();
        const int64_t data = file.nextData(pos);
        if (data > pos) {
            zeroUntil_ = std::min(data, length);
            askHolesAt_ = data;
        } else {
            askHolesAt_ = std::max(file.nextHole(pos), pos + 1);
        }
    } catch (const std::system_error &) {
        // No length, no holes: the line read alone tells of the failure.
    }
}

void PrintJob::openRun(int64_t pos) {
    if (runStart_ >= 0)
        return;
    runStart_ = pos;
    // The line's label width: the file's, as the display makes it. Should
    // the length fail, the next line read alone tells why.
    try {
        runDigits_ = offsetDigits(fileLength());
    } catch (const std::system_error &) {
    }
}

void PrintJob::closeRun(int64_t lastOffset) {
    // RunStart, "   -- Same thru ", RunEnd in RunStart's width, " --".
    static constexpr QByteArrayView Thru("   -- Same thru ");
    static constexpr QByteArrayView End(" --");
    char text[16 + Thru.size() + 16 + End.size()];
    char *at = putOffsetLabel(text, runStart_, runDigits_);
    at = std::copy(Thru.begin(), Thru.end(), at);
    at = putOffsetLabel(at, lastOffset, runDigits_);
    at = std::copy(End.begin(), End.end(), at);
    runStart_ = -1;
    CountPrintLine();
    sink_->setCurrentX(indent_);
    sink_->printLatin1(QByteArrayView(text, at - text), LineEnd::Yes);
}

void PrintJob::printLine(QByteArrayView line, const char *bytes, int count) {
    startLine();
    sink_->setCurrentX(indent_);
    sink_->printLatin1(line, LineEnd::Yes);
    keepLine(bytes, count);
}

void PrintJob::startLine() {
    if (runStart_ >= 0)
        closeRun(ReadOffset - 1);
    CountPrintLine();
}

void PrintJob::keepLine(const char *bytes, int count) {
    std::memcpy(lastBytes_, bytes, static_cast<size_t>(count));
    lastCount_ = count;
    lastZero_ = count == LineBytes && sameBytes(bytes, ZeroLine, count);
}

void PrintJob::CountPrintLine() {
    assert(sink_ && "lines are counted only while the job has its sink");
    ++LineCount;
    if (LineCount < LinesPerPage)
        return;
    if (PageNo > 1)
        sink_->newPage();
    LineCount = 0;
    sink_->print(QStringLiteral(" "), LineEnd::Yes);
    sink_->print(QStringLiteral(" "), LineEnd::Yes);
    printHeader();
    if (PageNo == 1) {
        sink_->print(QString(), LineEnd::Yes);
        printInfoBlock();
        LineCount = 8;
    }
    sink_->print(QString(), LineEnd::Yes);
    ++PageNo;
}

void PrintJob::printHeader() {
    // The texts are made once a job (the date once a day), a page of a long
    // job costing little more than its lines.
    if (headerName_.isEmpty()) {
        headerName_ = QString::fromLatin1(AppName) + QStringLiteral(": ");
        headerPath_ = withoutTrailingBlanks(visiblePath(document_.path()));
    }
    sink_->setFontBold(true);
    sink_->print(headerName_, LineEnd::No);
    sink_->setFontBold(false);
    sink_->print(headerPath_, LineEnd::No);
    const QDate today = clock_.currentDate();
    if (today != headerDate_ || pageText_.isEmpty()) {
        headerDate_ = today;
        pageText_ = today.toString(QStringLiteral("MM-dd-yyyy")) + QStringLiteral("   Page ");
        pageTextPrefix_ = pageText_.size();
    }
    pageText_.truncate(pageTextPrefix_);
    char digits[12];
    int n = 0;
    for (unsigned page = static_cast<unsigned>(PageNo); n == 0 || page > 0; page /= 10)
        digits[n++] = static_cast<char>('0' + page % 10);
    while (n > 0)
        pageText_ += QLatin1Char(digits[--n]);
    sink_->setCurrentX(sink_->printableWidth() - sink_->textWidth(pageText_) - HalfInch);
    sink_->print(pageText_, LineEnd::Yes);
}

void PrintJob::printInfoBlock() {
    const FileFacts facts = readFileFacts(document_.path());
    const auto yesNo = [](bool on) { return on ? QStringLiteral("Yes") : QStringLiteral("No"); };
    printAtColumn9(QStringLiteral("Print range......... ") + range_.StartHex +
                   QStringLiteral(" thru ") + range_.EndHex);
    printAtColumn9(QStringLiteral("File length......... ") +
                   formatFileLength(fileLength(), locale_) + QStringLiteral(" bytes"));
    printAtColumn9(QStringLiteral("Modification date... ") +
                   formatLongDate(facts.modified.date(), locale_));
    printAtColumn9(QStringLiteral("Modification time... ") +
                   formatClockTime(facts.modified.time()));
    printAtColumn9(QStringLiteral("Read only........... ") + yesNo(facts.readOnly));
    printAtColumn9(QStringLiteral("Hidden.............. ") + yesNo(facts.hidden));
    printAtColumn9(QStringLiteral("System.............. ") + yesNo(facts.system));
}

void PrintJob::printAtColumn9(const QString &text) {
    sink_->setCurrentX(indent_);
    sink_->print(text, LineEnd::Yes);
}

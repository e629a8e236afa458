#include "print/print_job.h"

#include "app/message_service.h"
#include "app/text_trim.h"
#include "app/view_state.h"
#include "app/viewed_file.h"
#include "print/file_facts.h"
#include "print/print_clock.h"
#include "print/print_sink.h"
#include "print/print_status_panel.h"
#include "view/display_line.h"
#include "view/renderer.h"

#include <QByteArrayView>

#include <algorithm>
#include <cassert>
#include <cstring>
#include <optional>
#include <system_error>

namespace {
constexpr int HalfInch = 720;

/// While the job reads its lines, the file's length is asked at most once per
/// millisecond: a length query costs more than producing a line. The open file
/// is given back on every way out.
class RecentLengthDuringJob {
public:
    explicit RecentLengthDuringJob(ViewState &state)
        : st_(state)
        , original_(std::move(state.FileNumber)) {
        if (original_)
            st_.FileNumber =
                std::make_unique<RecentLengthFile>(*original_, std::chrono::milliseconds(1));
    }
    ~RecentLengthDuringJob() { st_.FileNumber = std::move(original_); }
    RecentLengthDuringJob(const RecentLengthDuringJob &) = delete;
    RecentLengthDuringJob &operator=(const RecentLengthDuringJob &) = delete;

private:
    ViewState &st_;
    std::unique_ptr<ViewedFile> original_;
};

/// A line's offset label: the digits before its first blank.
QByteArrayView lineLabel(const QByteArray &line) {
    const qsizetype blank = line.indexOf(' ');
    return QByteArrayView(line).first(blank < 0 ? line.size() : blank);
}

/// What two equal lines share: everything after the label and its three blanks.
QByteArrayView lineKey(const QByteArray &line) {
    return QByteArrayView(line).sliced(std::min(lineLabel(line).size() + 3, line.size()));
}
} // namespace

PrintJob::PrintJob(ViewState &state, Renderer &renderer, MessageService &messages,
                   PrintStatusPanel &panel, PrintClock &clock, const PrintRangeState &range,
                   PrintSinkFactory openSink)
    : st_(state)
    , renderer_(renderer)
    , messages_(messages)
    , panel_(panel)
    , clock_(clock)
    , range_(range)
    , openSink_(std::move(openSink))
    , locale_(QLocale::system()) {}

QString PrintJob::progressText() const {
    const int64_t span = range_.EndPos - range_.StartPos + 1;
    const int64_t done = std::clamp<int64_t>(st_.ReadOffset - range_.StartPos, 0, span);
    const int64_t percent = span > 0 ? done * 100 / span : 0;
    return QString::number(percent) + QLatin1Char('%');
}

void PrintJob::Timer1Tick() {
    if (running_)
        panel_.setPercentText(progressText());
}

void PrintJob::PrintRange() {
    Cancelled = false;
    LinesPerPage = BodyLinesPerPage;
    PageNo = 1;
    LineCount = LinesPerPage + 1;
    LastKey.clear();
    RunStart.clear();
    running_ = true;
    panel_.showStatusPanel();

    bool tookView = false;
    // The main window's page is neither drawn nor repainted while the job
    // moves ReadOffset through the file.
    std::optional<IgnoreScrollChanges> movingView;
    bool unreadable = false;
    int64_t savedOffset = 0;
    QString errText;
    bool failed = false;
    try {
        sink_ = openSink_();
        sink_->setFontName(QStringLiteral("Courier"));
        sink_->setFontBold(false);
        sink_->setFontSize(12);
        indent_ = sink_->textWidth(QStringLiteral("        "));

        savedOffset = st_.ReadOffset;
        tookView = true;
        st_.ReadOffset = range_.StartPos;
        movingView.emplace(st_);
        panel_.startProgressTimer(ProgressIntervalMs);

        std::optional<RecentLengthDuringJob> recentLength(std::in_place, st_);
        do {
            panel_.processPendingEvents();
            if (Cancelled)
                break;
            st_.LineText.resize(0); // keeps its buffer: no allocation per line
            int count = ViewState::LineBytes;
            const QByteArray &line = renderer_.formatOnly(count);
            // The renderer has told why it could not read: the job ends there,
            // rather than with a box for every line of a bad stretch.
            if (renderer_.readFailed()) {
                unreadable = true;
                break;
            }
            if (!line.isEmpty()) {
                if (lineKey(line) == QByteArrayView(LastKey)) {
                    if (RunStart.isEmpty())
                        RunStart = lineLabel(line).toByteArray();
                } else {
                    if (!RunStart.isEmpty()) {
                        RunEnd = offsetLabel(st_.ReadOffset - 2, RunStart.size());
                        CountPrintLine();
                        printSummary();
                    }
                    CountPrintLine();
                    printAtColumn9(QString::fromLatin1(line));
                    RunStart.clear();
                    const QByteArrayView key = lineKey(line);
                    LastKey.resize(key.size()); // reuses the buffer
                    std::memcpy(LastKey.data(), key.data(), static_cast<size_t>(key.size()));
                }
            }
            st_.ReadOffset += ViewState::LineBytes;
        } while (st_.ReadOffset <= range_.EndPos);
        recentLength.reset();

        if (Cancelled || unreadable) {
            try {
                sink_->abortDoc();
            } catch (const PrintError &) {
            }
            if (Cancelled) {
                errText = QStringLiteral("Cancelled by User");
                failed = true;
            }
        } else {
            if (!RunStart.isEmpty()) {
                // The run reaches the end of the range.
                RunEnd = offsetLabel(range_.EndPos - 1, RunStart.size());
                CountPrintLine();
                printSummary();
            }
            panel_.stopProgressTimer();
            panel_.setPercentText(QStringLiteral("100%"));
            sink_->endDoc();
        }
    } catch (const PrintError &e) {
        errText = e.text();
        failed = true;
    } catch (const std::system_error &e) {
        errText = ErrorText(e.code().value());
        failed = true;
    } catch (const std::exception &e) {
        errText = QString::fromLocal8Bit(e.what());
        failed = true;
    }
    panel_.stopProgressTimer();
    running_ = false;

    // The view is given back in every outcome; a read failure that ended the
    // job, or one of these two reads, is told once.
    // A failure of the job is told below: the give-back adds no box of its own.
    const Renderer::QuietRepeats quiet(renderer_, failed
                                                      ? Renderer::QuietRepeats::Told::Later
                                                      : Renderer::QuietRepeats::Told::AsItHappened);
    if (tookView) {
        st_.ReadOffset = savedOffset;
        int count = ViewState::PageBytes;
        renderer_.formatOnly(count);
    }
    movingView.reset();
    renderer_.RedrawPage();

    if (failed) {
        reportError(messages_, QStringLiteral("Error while printing..."), errText);
        if (sink_) {
            try {
                sink_->endDoc();
            } catch (const PrintError &) {
            }
        }
    }
    sink_.reset();
    LastKey.clear();
    RunStart.clear();
    RunEnd.clear();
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
    sink_->setFontBold(true);
    sink_->print(QString::fromLatin1(ViewState::AppName) + QStringLiteral(": "), LineEnd::No);
    sink_->setFontBold(false);
    sink_->print(withoutTrailingBlanks(QString::fromLocal8Bit(st_.OpenFileName)), LineEnd::No);
    const QString pageText = clock_.currentDate().toString(QStringLiteral("MM-dd-yyyy")) +
                             QStringLiteral("   Page ") + QString::number(PageNo);
    sink_->setCurrentX(sink_->printableWidth() - sink_->textWidth(pageText) - HalfInch);
    sink_->print(pageText, LineEnd::Yes);
}

void PrintJob::printInfoBlock() {
    const FileFacts facts = readFileFacts(st_.OpenFileName);
    const auto yesNo = [](bool on) { return on ? QStringLiteral("Yes") : QStringLiteral("No"); };
    printAtColumn9(QStringLiteral("Print range......... ") + range_.StartHex +
                   QStringLiteral(" thru ") + range_.EndHex);
    printAtColumn9(QStringLiteral("File length......... ") +
                   formatFileLength(st_.fileLength(), locale_) + QStringLiteral(" bytes"));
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

void PrintJob::printSummary() {
    printAtColumn9(QString::fromLatin1(RunStart) + QStringLiteral("   -- Same thru ") +
                   QString::fromLatin1(RunEnd) + QStringLiteral(" --"));
}

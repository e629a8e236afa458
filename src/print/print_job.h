#pragma once

#include "print/print_range.h"
#include "view/line_format.h"

#include <QByteArray>
#include <QDate>
#include <QLocale>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class MessageService;
class ViewedDocument;
class PrintSink;
class PrintClock;
class PrintStatusPanel;

/// Opens the sink a job prints on; may throw PrintError (no printer, ...).
using PrintSinkFactory = std::function<std::unique_ptr<PrintSink>()>;

/// The print job: the dump lines of a range, a header on every page, the
/// file's facts on the first page and runs of equal lines folded into one
/// summary line, in the paper's line format. It reads the lines from the
/// document itself and never touches a view. A line that repeats the last
/// printed one is told from its bytes and never formatted. Full lines it reads
/// ahead in large blocks; the first line of a job, a short line and a line
/// that cannot be read ahead it reads alone, and a failure of that read is
/// told and ends the job. It needs no more memory than its block and the bytes
/// of the last printed one. Where the file system reports a hole, the lines
/// of zeros through it are folded without being read, into the same summary a
/// read of every line would give.
class PrintJob {
public:
    static constexpr int BodyLinesPerPage = 56;
    /// Two blanks, the header and a blank before the body.
    static constexpr int PrintedLinesPerPage = BodyLinesPerPage + 4;
    static constexpr int ProgressIntervalMs = 333;
    /// The job lets the window's events (Timer1, the cancel click) be
    /// processed whenever this much time has passed since it last did.
    static constexpr std::chrono::milliseconds EventInterval{20};

    /// paper: the lines' layout and characters (labels as the file's length needs).
    PrintJob(ViewedDocument &document, const LineFormat &paper, MessageService &messages,
             PrintStatusPanel &panel, PrintClock &clock, const PrintRangeState &range,
             PrintSinkFactory openSink);
    ~PrintJob();
    PrintJob(const PrintJob &) = delete;
    PrintJob &operator=(const PrintJob &) = delete;

    /// Numbers and dates of the information block; the system's by default.
    void setLocale(const QLocale &locale) { locale_ = locale; }

    /// Prints StartPos..EndPos of the range; every outcome is reported.
    void PrintRange();
    /// Print_Canx: the job stops before its next line.
    void cancel() { Cancelled = true; }
    /// Timer1: Label4 shows how far the job has come.
    void Timer1Tick();
    QString progressText() const;

    bool running() const { return running_; }

    // Page state, re-initialised by every job.
    int LinesPerPage = BodyLinesPerPage;
    int LineCount = 0;
    int PageNo = 1;
    bool Cancelled = false;

private:
    class PacedLengthFile;
    enum class Step { Done, Unreadable };
    /// Sets the page, run and hole state of a new job and shows the status panel.
    void startJob();
    /// Opens the sink and sets its font.
    void openJobSink();
    /// Prints the range; tells why the job failed, if it did.
    std::optional<QString> run();
    /// Prints line after line, letting the window's events through, till the
    /// range ends, a cancel or a line that cannot be read.
    Step printLines();
    /// Ends the document after the lines, or withdraws it.
    std::optional<QString> endDocument(Step lines);
    /// Tells of a failure of the job.
    void report(const std::optional<QString> &failure);
    /// The length of the file the job reads, as last asked.
    int64_t fileLength() const;
    /// Prints (or folds) the line at ReadOffset, or the lines of zeros through
    /// a hole that starts there, and moves ReadOffset past them.
    Step printNextLines();
    /// Asks the file system whether a hole starts at pos, and till where.
    void lookForHole(int64_t pos);
    /// Moves ReadOffset bytes on; pastRange_ is set when that passes the range's end.
    void advance(int64_t bytes);
    /// Reads the bytes from pos on that the next lines are told from.
    void readAhead(int64_t pos);
    /// Sets digits_ for the file's length; false when the length cannot be asked.
    bool askLabelDigits();
    void openRun(int64_t pos);
    /// Prints the summary of the open run, which ends at lastOffset.
    void closeRun(int64_t lastOffset);
    void printLine(QByteArrayView line, const char *bytes, int count);
    /// Before a printed line: the open run's summary, and the line counted.
    void startLine();
    /// After a printed line: its bytes kept, for the lines that follow.
    void keepLine(const char *bytes, int count);
    void CountPrintLine();
    void printHeader();
    void printInfoBlock();
    void printAtColumn9(const QString &text);

    ViewedDocument &document_;
    /// The paper's line format; its label digits are the file's.
    const LineFormat paper_;
    MessageService &messages_;
    PrintStatusPanel &panel_;
    PrintClock &clock_;
    const PrintRangeState &range_;
    PrintSinkFactory openSink_;
    QLocale locale_;

    std::unique_ptr<PrintSink> sink_;
    /// The open file as the job reads it, while it runs.
    std::unique_ptr<PacedLengthFile> file_;
    int indent_ = 0;
    bool running_ = false;
    /// The 0-based offset of the next line to print.
    int64_t ReadOffset = 0;

    // Run state. What two equal lines share is their bytes: the key of a line
    // (its text after the label) follows from them alone.
    char lastBytes_[16] = {};
    int lastCount_ = 0;     ///< bytes of the last printed line; 0 before the first
    bool lastZero_ = false; ///< the last printed line is 16 zero bytes
    int64_t runStart_ = -1; ///< 0-based offset of the run's first line; -1: no run
    int runDigits_ = 6;     ///< the width of the run's labels

    /// Bytes read ahead of the lines, in one read for thousands of them: the
    /// lines that fold are told from them and the others formatted from them.
    static constexpr int AheadBytes = 64 * 1024;
    std::unique_ptr<char[]> ahead_;
    int64_t aheadPos_ = 0;
    int64_t aheadLength_ = 0;
    /// The offset labels' digits for the file's length, asked once a pass
    /// through the window's events, when the length is asked again.
    bool digitsKnown_ = false;
    int digits_ = 6;

    // The page header's texts, made at the first page.
    QString headerName_;
    QString headerPath_;
    QDate headerDate_;
    QString pageText_;
    qsizetype pageTextPrefix_ = 0;

    // Holes: the bytes before zeroUntil_ are zeros, from where it was asked;
    // the file system is asked again from askHolesAt_ on.
    int64_t zeroUntil_ = 0;
    int64_t askHolesAt_ = 0;
    bool pastRange_ = false; ///< ReadOffset has passed the range's end
    /// The lines are this many bytes.
    static constexpr int LineBytes = 16;
};

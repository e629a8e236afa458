#pragma once

#include "print/print_range.h"

#include <QByteArray>
#include <QLocale>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

struct ViewState;
class Renderer;
class MessageService;
class PrintSink;
class PrintClock;
class PrintStatusPanel;

/// Opens the sink a job prints on; may throw PrintError (no printer, ...).
using PrintSinkFactory = std::function<std::unique_ptr<PrintSink>()>;

/// The print job: the dump lines of a range, a header on every page, the
/// file's facts on the first page and runs of equal lines folded into one
/// summary line. It reads every line through the renderer, so it needs no more
/// memory than one line and the key of the last printed one.
class PrintJob {
public:
    static constexpr int BodyLinesPerPage = 56;
    /// Two blanks, the header and a blank before the body.
    static constexpr int PrintedLinesPerPage = BodyLinesPerPage + 4;
    static constexpr int ProgressIntervalMs = 333;

    PrintJob(ViewState &state, Renderer &renderer, MessageService &messages,
             PrintStatusPanel &panel, PrintClock &clock, const PrintRangeState &range,
             PrintSinkFactory openSink);

    /// Numbers and dates of the information block; the system's by default.
    void setLocale(const QLocale &locale) { locale_ = locale; }

    /// Prints StartPos..EndPos of the range; every outcome is reported and
    /// leaves the view as it was.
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
    void CountPrintLine();
    void printHeader();
    void printInfoBlock();
    void printAtColumn9(const QString &text);
    void printSummary();

    ViewState &st_;
    Renderer &renderer_;
    MessageService &messages_;
    PrintStatusPanel &panel_;
    PrintClock &clock_;
    const PrintRangeState &range_;
    PrintSinkFactory openSink_;
    QLocale locale_;

    std::unique_ptr<PrintSink> sink_;
    int indent_ = 0;
    bool running_ = false;
    QByteArray LastKey;
    QByteArray RunStart;
    QByteArray RunEnd;
};

#pragma once

#include "print/pdf_writer.h"
#include "print/print_queue.h"
#include "print/print_sink.h"

#include <QString>

#include <future>
#include <memory>
#include <string_view>

class PdfWriterThread;
class PrintHandover;

/// The print sink on paper: the document a PdfWriter writes, on the page
/// layout of the system's default printer (its default medium, no printer
/// dialog; the scheduler is asked on a thread of its own, and the first call
/// that needs the page waits for the answer as endDoc waits for the queue) or
/// of a PDF printer, into a file of the caller's or
/// streamed to the printer's queue (CUPS). The queue takes the document on a
/// thread of its own, a megabyte at a time, and its job is opened with the
/// first megabyte or at endDoc, whichever comes first; the sink waits for it
/// only while it lags far behind and at endDoc, and lets the window's events
/// through meanwhile (setWaitHook). abortDoc deletes the file or withdraws the
/// queue's job, so nothing of a cancelled job is printed. The document is
/// started with the first text, so a job that prints nothing sends nothing.
/// Every font name prints in Courier, the fixed-pitch font the job asks for.
/// A file's document is made on a thread of its own (PdfWriterThread) and
/// written to the file through a hand-over, as a queue's is, so both run
/// beside the job; a write that fails is told by the next text or endDoc.
class PrinterSink final : public PrintSink {
public:
    /// The first call that needs the page throws PrintError when no default
    /// printer is installed or the scheduler cannot be asked.
    static std::unique_ptr<PrinterSink> openDefaultPrinter(int linesPerPage);
    /// A PDF file at path, on the page layout Qt gives a PDF printer.
    static std::unique_ptr<PrinterSink> openPdfFile(const QString &path, int linesPerPage);
    /// That page layout, in points.
    static PrintPage pdfFilePage();
    /// The same document handed to queue.
    static std::unique_ptr<PrinterSink> openQueue(std::unique_ptr<PrintQueue> queue,
                                                  int linesPerPage);
    ~PrinterSink() override;
    PrinterSink(const PrinterSink &) = delete;
    PrinterSink &operator=(const PrinterSink &) = delete;

    void setFontName(const QString &name) override;
    void setFontSize(double points) override;
    void setFontBold(bool bold) override;
    void print(const QString &text, LineEnd end) override;
    void printLatin1(QByteArrayView text, LineEnd end) override;
    void printDumpLine(int x, const DumpLine &line) override;
    void setCurrentX(int twips) override;
    int textWidth(const QString &text) override;
    int printableWidth() override;
    void newPage() override;
    void endDoc() override;
    void abortDoc() override;
    void setWaitHook(PrintWaitHook hook) override;

    /// Line pitch in points.
    double linePitchPoints() const { return writer_.linePitchPoints(); }

private:
    PrinterSink(const PrintPage &page, QString path, std::unique_ptr<PrintQueue> queue,
                int linesPerPage);
    /// Waits for the default printer's page and queue, if they are still
    /// being asked for, passing through the wait hook.
    void settle();
    /// call on the writer that makes the document: the file's thread, or the
    /// queue's writer (the two take the same calls).
    template <typename Call> void toDocument(const Call &call) {
        if (fileWriter_)
            call(*fileWriter_);
        else
            call(writer_);
    }
    /// Opens the file or the queue's hand-over with the document's first text;
    /// the texts call it only till it has (every line after that comes
    /// straight through).
    void begin();
    /// Takes the writer's bytes to the queue's hand-over.
    void take(std::string_view bytes);
    /// Waits for the hand-over until it has taken all of the document or,
    /// with Until::BelowBacklog, enough of it, passing through the wait hook.
    /// Tells whether the hook told of a cancel meanwhile; a cancel ends the
    /// wait below the backlog at once, the other only once the queue is done.
    enum class Until { BelowBacklog, Done };
    bool waitForHandover(Until until);
    /// Hands the whole document over, or closes its file.
    void deliver();
    void closeFile();
    void discardOutput();

    std::future<CupsDefault> pendingDefault_; ///< the default printer, being asked for
    QString path_;                            ///< the PDF file; empty for a queue
    /// The queue the document goes to, until the hand-over takes it.
    std::unique_ptr<PrintQueue> queue_;
    std::unique_ptr<PrintHandover> handover_;
    PrintWaitHook waitHook_;
    bool cancelSeen_ = false; ///< the wait hook told of a cancel
    int fd_ = -1;
    /// The document for a queue; for a file, only what measures the text.
    PdfWriter writer_;
    /// The document for a file.
    std::unique_ptr<PdfWriterThread> fileWriter_;
    bool begun_ = false;
    bool aborted_ = false;
    bool ended_ = false;
};

#pragma once

#include "print/print_queue.h"
#include "print/print_sink.h"

#include <QString>

#include <cstdint>
#include <cstring>
#include <future>
#include <memory>
#include <string_view>
#include <vector>

class PrintHandover;

/// The print sink on paper: a PDF document written by the sink itself, on the
/// page layout of the system's default printer (its default medium, no printer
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
///
/// The text is set in Courier and Courier-Bold, two of the standard fonts
/// every PDF reader and printer has, so no font is embedded: each character
/// takes one cell of 0.6 em. Characters are coded as PDF's standard
/// WinAnsiEncoding codes them (Latin-1 and the Windows-1252 extras); a
/// character that has no glyph there, such as byte 127 (DEL) or a C1 control,
/// prints as a blank in its own cell, so every later character keeps its
/// column; any other character prints as "?". Every font name prints in
/// Courier, the fixed-pitch font the job asks for.
///
/// Lines are set 1.25 em apart, or closer where the printable height would
/// not hold linesPerPage lines at that spacing.
class PrinterSink final : public PrintSink {
public:
    /// The first call that needs the page throws PrintError when no default
    /// printer is installed or the scheduler cannot be asked.
    static std::unique_ptr<PrinterSink> openDefaultPrinter(int linesPerPage);
    /// A PDF file at path, on the page layout Qt gives a PDF printer.
    static std::unique_ptr<PrinterSink> openPdfFile(const QString &path, int linesPerPage);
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
    void setCurrentX(int twips) override;
    int textWidth(const QString &text) override;
    int printableWidth() override;
    void newPage() override;
    void endDoc() override;
    void abortDoc() override;
    void setWaitHook(PrintWaitHook hook) override;

    /// Line pitch in points.
    double linePitchPoints() const { return pitch_; }

private:
    PrinterSink(const PrintPage &page, QString path, std::unique_ptr<PrintQueue> queue,
                int linesPerPage);
    void setPage(const PrintPage &page);
    /// Waits for the default printer's page and queue, if they are still
    /// being asked for, passing through the wait hook.
    void settle();
    void begin();
    void startPage();
    void finishPage();
    /// How a text reaches its place: on from where the last one ended, at the
    /// start of the line after the last one's, or placed where it goes.
    enum class Show { OnFromLast, NextLine, Placed };
    /// Opens a string where the next text goes.
    Show moveTo();
    void closeShow(Show show, int64_t cells);
    /// Appends Latin-1 text to the open string.
    void putLatin1(QByteArrayView text);
    void lineEnd(LineEnd end);
    /// Starts object id here.
    void startObject(int id);
    void flush();
    /// Waits for the hand-over until it has taken all of the document or,
    /// with Until::BelowBacklog, enough of it, passing through the wait hook.
    /// Tells whether the hook told of a cancel meanwhile; a cancel ends the
    /// wait below the backlog at once, the other only once the queue is done.
    enum class Until { BelowBacklog, Done };
    bool waitForHandover(Until until);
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

    // The page, in points from its lower left corner.
    double pageWidth_ = 0, pageHeight_ = 0;
    double left_ = 0, top_ = 0; ///< the printable area's upper left corner
    double printableWidth_ = 0, printableHeight_ = 0;
    double points_ = 12;
    bool bold_ = false;
    double pitch_ = 0;     ///< points from one line to the next
    double cellTwips_ = 0; ///< the width of a character
    int linesPerPage_;

    // Where the next text goes: a column in twips from the printable area's
    // left edge, and a line of the page.
    int64_t x_ = 0;
    int line_ = 0;
    // What the page's text object has been told: the line and x where its
    // last line started, the x after its last text, and its font.
    bool pageOpen_ = false;
    bool positioned_ = false;
    int shownLine_ = 0;
    int64_t shownLineX_ = 0;
    int64_t shownX_ = 0;
    bool shownBold_ = false;
    double shownPoints_ = 0;

    /// The document's bytes not yet written to the file.
    class Output {
    public:
        Output();
        /// Where the next n bytes go; wrote() tells how far they went.
        char *room(size_t n) {
            if (capacity_ - used_ < n)
                grow(n);
            return data_.get() + used_;
        }
        void wrote(const char *end) { used_ = static_cast<size_t>(end - data_.get()); }
        void put(std::string_view text) {
            char *at = room(text.size());
            std::memcpy(at, text.data(), text.size());
            used_ += text.size();
        }
        void put(char c) { *room(1) = c, ++used_; }
        void putNumber(double value);
        /// The offset in the document of the next byte.
        int64_t offset() const { return written_ + static_cast<int64_t>(used_); }
        bool full() const;
        /// Writes what is kept to fd. Throws PrintError.
        void writeTo(int fd);
        /// What is kept, for handedOver.
        std::string_view kept() const { return {data_.get(), used_}; }
        /// Forgets what is kept, which has gone elsewhere.
        void handedOver() {
            written_ += static_cast<int64_t>(used_);
            used_ = 0;
        }

    private:
        void grow(size_t n);
        std::unique_ptr<char[]> data_;
        size_t capacity_ = 0;
        size_t used_ = 0;
        int64_t written_ = 0;
    };
    Output out_;
    int64_t streamStart_ = 0;            ///< where the page's content stream begins
    std::vector<int64_t> objectOffsets_; ///< by object number; 0: not yet written
    std::vector<int> pageObjects_;
    bool begun_ = false;
    bool aborted_ = false;
    bool ended_ = false;
};

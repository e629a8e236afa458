#include "print/printer_sink.h"

#include "print/pdf_writer_thread.h"
#include "print/print_handover.h"
#include "print/print_queue.h"

#include <QFile>
#include <QPrinter>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {
/// How long a wait for the queue goes before the window's events are let
/// through again.
constexpr std::chrono::milliseconds WaitSlice{20};

QString systemError(int code) {
    return QString::fromLocal8Bit(std::strerror(code));
}

/// A file the sink has opened, as a queue: the hand-over writes the document
/// into it on a thread of its own. The sink closes the file, and removes it
/// where the document is withdrawn.
class FileQueue final : public PrintQueue {
public:
    explicit FileQueue(int fd)
        : fd_(fd) {}
    void start() override {}
    void write(const char *data, size_t n) override {
        while (n > 0) {
            const ssize_t done = ::write(fd_, data, n);
            if (done < 0) {
                if (errno == EINTR)
                    continue;
                throw PrintError(QStringLiteral("The printer cannot take the document: ") +
                                 systemError(errno));
            }
            data += done;
            n -= static_cast<size_t>(done);
        }
    }
    void finish() override {}
    void cancel() noexcept override {}

private:
    int fd_;
};
} // namespace

std::unique_ptr<PrinterSink> PrinterSink::openDefaultPrinter(int linesPerPage) {
    std::unique_ptr<PrinterSink> sink(
        new PrinterSink(PrintPage(), QString(), nullptr, linesPerPage));
    sink->pendingDefault_ = std::async(std::launch::async, findCupsDefault);
    return sink;
}

PrintPage PrinterSink::pdfFilePage() {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QPageLayout layout = printer.pageLayout();
    const QRectF full = layout.fullRect(QPageLayout::Point);
    const QRectF paint = layout.paintRect(QPageLayout::Point);
    return {full.width(), full.height(), paint.left(), paint.top(), paint.width(), paint.height()};
}

std::unique_ptr<PrinterSink> PrinterSink::openPdfFile(const QString &path, int linesPerPage) {
    return std::unique_ptr<PrinterSink>(
        new PrinterSink(pdfFilePage(), path, nullptr, linesPerPage));
}

std::unique_ptr<PrinterSink> PrinterSink::openQueue(std::unique_ptr<PrintQueue> queue,
                                                    int linesPerPage) {
    return std::unique_ptr<PrinterSink>(
        new PrinterSink(pdfFilePage(), QString(), std::move(queue), linesPerPage));
}

PrinterSink::PrinterSink(const PrintPage &page, QString path, std::unique_ptr<PrintQueue> queue,
                         int linesPerPage)
    : path_(std::move(path))
    , queue_(std::move(queue))
    , writer_(page, linesPerPage, [this](std::string_view bytes) { take(bytes); }) {
    if (path_.isEmpty())
        return;
    // A file's document is made on a thread of its own, beside the job, and
    // written on the hand-over's, beside both; writer_ only measures. The
    // document's thread waits for the hand-over's while it lags behind.
    fileWriter_ =
        std::make_unique<PdfWriterThread>(page, linesPerPage, [this](std::string_view bytes) {
            handover_->put(bytes.data(), bytes.size());
            while (!handover_->waitBelowBacklog(WaitSlice)) {
            }
        });
    // A cancel meanwhile ends the wait: the document is withdrawn.
    fileWriter_->setWhileWaiting([this] {
        if (waitHook_ && waitHook_())
            cancelSeen_ = true;
        return cancelSeen_;
    });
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
    writer_.setPage(found.page);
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
    writer_.setFontSize(points);
    if (fileWriter_)
        fileWriter_->setFontSize(points);
}

void PrinterSink::setFontBold(bool bold) {
    writer_.setFontBold(bold);
    if (fileWriter_)
        fileWriter_->setFontBold(bold);
}

void PrinterSink::begin() {
    settle();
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
        handover_ = std::make_unique<PrintHandover>(std::make_unique<FileQueue>(fd_));
    }
    begun_ = true;
    toDocument([](auto &document) { document.begin(); });
}

void PrinterSink::print(const QString &text, LineEnd end) {
    if (!begun_)
        begin();
    toDocument([&](auto &document) { document.print(text, end); });
}

void PrinterSink::printLatin1(QByteArrayView text, LineEnd end) {
    if (!begun_)
        begin();
    toDocument([&](auto &document) { document.printLatin1(text, end); });
}

void PrinterSink::printDumpLine(int x, const DumpLine &line) {
    if (!begun_)
        begin();
    if (fileWriter_) {
        // Formatted on the writer's thread: the job hands over the bytes alone.
        fileWriter_->printDumpLine(x, line);
    } else {
        writer_.setCurrentX(x);
        writer_.printDumpLine(line);
    }
}

void PrinterSink::setCurrentX(int twips) {
    toDocument([&](auto &document) { document.setCurrentX(twips); });
}

int PrinterSink::textWidth(const QString &text) {
    return writer_.textWidth(text);
}

int PrinterSink::printableWidth() {
    settle();
    return writer_.printableWidth();
}

void PrinterSink::newPage() {
    if (!begun_)
        begin();
    toDocument([](auto &document) { document.newPage(); });
}

void PrinterSink::endDoc() {
    if (aborted_ || ended_)
        return;
    ended_ = true;
    if (!begun_)
        return;
    try {
        if (!fileWriter_)
            writer_.finish();
        else if (!cancelSeen_) // else deliver withdraws it
            fileWriter_->finish();
        deliver();
    } catch (const PrintError &) {
        closeFile();
        discardOutput();
        throw;
    }
}

void PrinterSink::deliver() {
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
    }
    if (fd_ < 0) // a queue's
        return;
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0)
        throw PrintError(QStringLiteral("The printer cannot finish the document: ") +
                         systemError(errno));
}

void PrinterSink::take(std::string_view bytes) {
    handover_->put(bytes.data(), bytes.size());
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
    if (fd_ >= 0 && fileWriter_) {
        // Neither thread writes any more once the file is closed: what they
        // have not written is dropped, the hand-over's first, so that the
        // document's thread does not wait for it.
        if (handover_)
            handover_->cancel();
        fileWriter_->stop();
        handover_.reset();
    }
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

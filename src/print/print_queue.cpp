/*
 * Sends a PDF document to a CUPS queue as one job and looks up the default printer with its page
 * measures. A job runs through start(), then write() for each piece of data, then finish();
 * cancel() may follow any of these, as the job number outlives a failed step and a finished
 * document. Failures are thrown as PrintError with CUPS's own text, except in cancel(), which
 * stays silent.
 */
#include "print/print_queue.h"

#include "print/print_sink.h"

#include <QByteArray>

#include <cups/cups.h>

namespace {
/// How long the scheduler may take to answer one request before the job fails.
constexpr double AnswerSeconds = 30;
constexpr int ConnectMs = 30000;

// CUPS keeps only the latest error, so this has to be read before another CUPS call replaces it.
QString lastCupsError() {
    return QString::fromUtf8(cupsLastErrorString());
}

/// A connection to the scheduler with a limit on every answer; null when the
/// scheduler cannot be reached (cupsLastErrorString says why).
http_t *connectToScheduler() {
    http_t *http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                ConnectMs, nullptr);
    if (http)
        httpSetTimeout(http, AnswerSeconds, nullptr, nullptr);
    return http;
}

// A width of 21000 gives 21000 * 72 / 2540, about 595.3 points.
double hundredthsOfMmToPoints(int value) {
    return value * 72.0 / 2540.0;
}

class CupsQueue final : public PrintQueue {
public:
    CupsQueue(const QString &queue, const QString &title, const QString &media)
        : queue_(queue.toUtf8())
        , title_(title.toUtf8())
        , media_(media.toUtf8()) {}
    // Closes the connection only; a job still wanted gone needs cancel() first.
    ~CupsQueue() override {
        if (http_)
            httpClose(http_);
    }
    CupsQueue(const CupsQueue &) = delete;
    CupsQueue &operator=(const CupsQueue &) = delete;

    void start() override {
        http_ = connectToScheduler();
        if (!http_)
            throw PrintError(lastCupsError());
        // cupsAddOption may move the array, hence the pointer to it, and returns the new count. An
        // empty media adds no option, which leaves the choice to the queue.
        cups_option_t *options = nullptr;
        int count = 0;
        if (!media_.isEmpty())
            count = cupsAddOption("media", media_.constData(), count, &options);
        job_ = cupsCreateJob(http_, queue_.constData(), title_.constData(), count, options);
        // Freed before the result is checked, so a failed creation releases the options too.
        cupsFreeOptions(count, options);
        if (job_ == 0)
            throw PrintError(lastCupsError());
        // The final 1 marks this as the job's last document. If this fails, job_ is already set
        // and sending_ still false, so cancel() withdraws the empty job over the same connection.
        if (cupsStartDocument(http_, queue_.constData(), job_, title_.constData(), CUPS_FORMAT_PDF,
                              1) != HTTP_STATUS_CONTINUE)
            throw PrintError(lastCupsError());
        sending_ = true;
    }

    void write(const char *data, size_t size) override {
        if (cupsWriteRequestData(http_, data, size) != HTTP_STATUS_CONTINUE)
            throw PrintError(lastCupsError());
    }

    void finish() override {
        // Cleared before the call, so that after a failure here cancel() keeps the connection
        // instead of breaking it off.
        sending_ = false;
        if (cupsFinishDocument(http_, queue_.constData()) != IPP_STATUS_OK)
            throw PrintError(lastCupsError());
    }

    void cancel() noexcept override {
        if (job_ == 0)
            return;
        if (sending_) {
            // The document's request is still open: it is broken off first.
            sending_ = false;
            // A connection in the middle of a document cannot carry another request, so the cancel
            // goes over a new one.
            httpClose(http_);
            http_ = connectToScheduler();
            if (!http_)
                return;
        }
        cupsCancelJob2(http_, queue_.constData(), job_, 0);
        job_ = 0;
    }

private:
    QByteArray queue_;
    QByteArray title_;
    QByteArray media_;
    http_t *http_ = nullptr;
    int job_ = 0;
    bool sending_ = false; ///< the document's request is open
};
} // namespace

PrintQueue::~PrintQueue() = default;

CupsDefault findCupsDefault() {
    http_t *http = connectToScheduler();
    if (!http)
        throw PrintError(lastCupsError());
    cups_dest_t *dest = cupsGetNamedDest(http, nullptr, nullptr);
    if (!dest) {
        // A status below the redirections is no error: the lookup worked but found no default.
        const bool none = cupsLastError() < IPP_STATUS_REDIRECTION_OTHER_SITE ||
                          cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND;
        // The text is taken before httpClose, which could disturb the last error.
        const QString failure =
            none ? QStringLiteral("No default printer is installed") : lastCupsError();
        httpClose(http);
        throw PrintError(failure);
    }
    cups_dinfo_t *info = cupsCopyDestInfo(http, dest);
    cups_size_t size{};
    const bool sized = info && cupsGetDestMediaDefault(http, dest, info, 0, &size) &&
                       size.width > 0 && size.length > 0;
    CupsDefault found;
    // Name and media are copied into QStrings, as the destination is freed below.
    found.queue = QString::fromUtf8(dest->name);
    if (sized) {
        found.media = QString::fromUtf8(size.media);
        PrintPage &page = found.page;
        page.width = hundredthsOfMmToPoints(size.width);
        page.height = hundredthsOfMmToPoints(size.length);
        page.left = hundredthsOfMmToPoints(size.left);
        page.top = hundredthsOfMmToPoints(size.top);
        page.printableWidth = hundredthsOfMmToPoints(size.width - size.left - size.right);
        page.printableHeight = hundredthsOfMmToPoints(size.length - size.top - size.bottom);
    }
    cupsFreeDestInfo(info);
    cupsFreeDests(1, dest);
    httpClose(http);
    if (!sized || found.page.printableWidth <= 0 || found.page.printableHeight <= 0)
        throw PrintError(QStringLiteral("The default printer cannot be used"));
    return found;
}

// Contacts nothing yet: an unreachable scheduler shows only in start().
std::unique_ptr<PrintQueue> openCupsQueue(const QString &queue, const QString &title,
                                          const QString &media) {
    return std::make_unique<CupsQueue>(queue, title, media);
}

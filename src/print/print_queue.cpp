#include "print/print_queue.h"

#include "print/print_sink.h"

#include <QByteArray>

#include <cups/cups.h>

namespace {
/// How long the scheduler may take to answer one request before the job fails.
constexpr double AnswerSeconds = 30;
constexpr int ConnectMs = 30000;

QString lastCupsError() {
    return QString::fromUtf8(cupsLastErrorString());
}

class CupsQueue final : public PrintQueue {
public:
    CupsQueue(const QString &queue, const QString &title, const QString &media)
        : queue_(queue.toUtf8())
        , title_(title.toUtf8())
        , media_(media.toUtf8()) {}
    ~CupsQueue() override {
        if (http_)
            httpClose(http_);
    }
    CupsQueue(const CupsQueue &) = delete;
    CupsQueue &operator=(const CupsQueue &) = delete;

    void start() override {
        // A connection of the job's own, with a limit on every answer.
        http_ = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                             ConnectMs, nullptr);
        if (!http_)
            throw PrintError(lastCupsError());
        httpSetTimeout(http_, AnswerSeconds, nullptr, nullptr);
        cups_option_t *options = nullptr;
        int count = 0;
        if (!media_.isEmpty())
            count = cupsAddOption("media", media_.constData(), count, &options);
        job_ = cupsCreateJob(http_, queue_.constData(), title_.constData(), count, options);
        cupsFreeOptions(count, options);
        if (job_ == 0)
            throw PrintError(lastCupsError());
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
            httpClose(http_);
            http_ = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                 ConnectMs, nullptr);
            if (!http_)
                return;
            httpSetTimeout(http_, AnswerSeconds, nullptr, nullptr);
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

std::unique_ptr<PrintQueue> openCupsQueue(const QString &queue, const QString &title,
                                          const QString &media) {
    return std::make_unique<CupsQueue>(queue, title, media);
}

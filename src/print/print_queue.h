#pragma once

#include <QString>

#include <cstddef>
#include <memory>

/// A printer's queue as a document is handed to it, a piece at a time. Every
/// call but cancel may take as long as the scheduler takes to answer, so the
/// printer sink makes them on a thread of its own; all of them are made on
/// that one thread. A failure throws PrintError with the scheduler's text.
class PrintQueue {
public:
    virtual ~PrintQueue();
    /// Opens a job for one PDF document.
    virtual void start() = 0;
    virtual void write(const char *data, size_t size) = 0;
    /// Ends the document: the job is the scheduler's from now on.
    virtual void finish() = 0;
    /// Withdraws the job that start opened, handed over or not. Never throws.
    virtual void cancel() noexcept = 0;
};

/// The CUPS queue of that name. The job is titled title and printed on media
/// (a page size's key such as "A4"), or on the queue's default when it is empty.
std::unique_ptr<PrintQueue> openCupsQueue(const QString &queue, const QString &title,
                                          const QString &media);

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

/// A page in points from its upper left corner, and the part a printer can
/// print on.
struct PrintPage {
    double width = 0, height = 0;
    double left = 0, top = 0; ///< where the printable area begins
    double printableWidth = 0, printableHeight = 0;
};

/// The system's default CUPS queue and the medium it prints on by default.
struct CupsDefault {
    QString queue;
    QString media; ///< the medium's name, as the queue's media option takes it
    PrintPage page;
};

/// Asks the scheduler for its default queue and that queue's default medium.
/// Takes as long as the scheduler takes to answer. Throws PrintError: "No
/// default printer is installed" when there is none, else the scheduler's text.
CupsDefault findCupsDefault();

/// The CUPS queue of that name. The job is titled title and printed on media
/// (a page size's key such as "A4"), or on the queue's default when it is empty.
std::unique_ptr<PrintQueue> openCupsQueue(const QString &queue, const QString &title,
                                          const QString &media);

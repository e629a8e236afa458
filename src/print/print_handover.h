#pragma once

#include <QString>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class PrintQueue;

/// Hands a document to a print queue on a thread of its own: the caller's
/// thread gives it the bytes and asks for the end or a cancel, and waits for
/// the queue only when it chooses to, as long as it chooses. The queue's job
/// is opened with the first bytes; a job that fails or is cancelled is
/// withdrawn from the queue, even one handed over whole, until the hand-over
/// is destroyed.
class PrintHandover {
public:
    /// More than this many bytes not yet taken by the queue make a backlog.
    static constexpr size_t BacklogBytes = size_t(4) << 20;

    explicit PrintHandover(std::unique_ptr<PrintQueue> queue);
    /// Cancels what is not handed over whole and waits for the thread.
    ~PrintHandover();
    PrintHandover(const PrintHandover &) = delete;
    PrintHandover &operator=(const PrintHandover &) = delete;

    /// Queues a copy of the bytes. Throws PrintError once the queue has failed.
    void put(const char *data, size_t size);
    /// The document ends after the bytes put so far.
    void finish();
    /// Withdraws the job, handed over whole or not; bytes not yet taken are
    /// dropped.
    void cancel();

    /// Waits at most for timeout until the queue has taken all but
    /// BacklogBytes, or has failed; tells whether it has.
    [[nodiscard]] bool waitBelowBacklog(std::chrono::milliseconds timeout);
    /// Waits at most for timeout until the thread has done everything it was
    /// asked (finished, cancelled or failed); tells whether it has.
    [[nodiscard]] bool waitDone(std::chrono::milliseconds timeout);
    /// Why the queue failed; empty while it has not.
    QString failure() const;

private:
    void run();
    void dropAll();

    std::unique_ptr<PrintQueue> queue_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;    ///< for the thread: work, an end, a cancel
    std::condition_variable changed_; ///< for the caller: bytes taken, done
    std::deque<std::vector<char>> chunks_;
    size_t backlog_ = 0;
    bool finishAsked_ = false;
    bool cancelAsked_ = false;
    bool done_ = false;
    bool finished_ = false;  ///< the queue took the document's end
    bool withdrawn_ = false; ///< the queue withdrew the job
    bool closing_ = false;
    QString failure_;
    std::thread thread_;
};

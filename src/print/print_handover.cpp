/*
 * Feeds a print queue from a thread of its own: put() appends byte chunks, and run() starts the
 * queue, writes them in order and finishes it. mutex_ guards the state both sides share and is
 * released around the queue's calls, so put() does not wait for the queue. A cancel or a failure
 * drops the backlog and, if the queue was started, has the thread withdraw the job.
 */
#include "print/print_handover.h"

#include "print/print_queue.h"
#include "print/print_sink.h"

#include <cassert>

PrintHandover::PrintHandover(std::unique_ptr<PrintQueue> queue)
    : queue_(std::move(queue)) {
    assert(queue_ && "a hand-over needs a queue");
    thread_ = std::thread([this] { run(); });
}

PrintHandover::~PrintHandover() {
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
        // A job not yet handed over whole is cancelled here; a finished one stands, and closing_
        // merely ends the thread's wait.
        if (!finished_)
            dropAll();
        wake_.notify_one();
    }
    thread_.join();
}

void PrintHandover::put(const char *data, size_t size) {
    std::lock_guard lock(mutex_);
    if (!failure_.isEmpty())
        throw PrintError(failure_);
    if (size == 0 || cancelAsked_)
        return;
    chunks_.emplace_back(data, data + size);
    backlog_ += size;
    wake_.notify_one();
}

void PrintHandover::finish() {
    std::lock_guard lock(mutex_);
    finishAsked_ = true;
    wake_.notify_one();
}

void PrintHandover::cancel() {
    std::lock_guard lock(mutex_);
    dropAll();
    if (finished_ && !withdrawn_)
        done_ = false; // till the queue has withdrawn the job it was handed
    wake_.notify_one();
    changed_.notify_all();
}

void PrintHandover::dropAll() {
    cancelAsked_ = true;
    chunks_.clear();
    backlog_ = 0;
}

bool PrintHandover::waitBelowBacklog(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    // True can also mean that the job is done or has failed, so it does not by itself promise that
    // more bytes are wanted.
    return changed_.wait_for(
        lock, timeout, [this] { return backlog_ <= BacklogBytes || done_ || !failure_.isEmpty(); });
}

bool PrintHandover::waitDone(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [this] { return done_; });
}

QString PrintHandover::failure() const {
    std::lock_guard lock(mutex_);
    return failure_;
}

void PrintHandover::run() {
    bool started = false;
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return cancelAsked_ || finishAsked_ || !chunks_.empty(); });
        if (cancelAsked_)
            break;
        // The end comes only once the chunks are gone, so finish() cannot overtake data. With no
        // data at all, the queue is still started and finished.
        const bool last = chunks_.empty();
        std::vector<char> chunk;
        if (!last) {
            chunk = std::move(chunks_.front());
            chunks_.pop_front();
        }
        lock.unlock();
        QString failure;
        try {
            if (!started) {
                started = true; // a job that start opened before failing is withdrawn too
                queue_->start();
            }
            if (last)
                queue_->finish();
            else
                queue_->write(chunk.data(), chunk.size());
        } catch (const PrintError &e) {
            failure = e.text();
        }
        lock.lock();
        if (!failure.isEmpty()) {
            failure_ = failure;
            chunks_.clear();
            backlog_ = 0;
            break;
        }
        if (last || cancelAsked_) // a cancel has dropped the backlog already
            break;
        // Subtracted after the write, so a chunk being written still counts: with 3000 and 2000
        // bytes queued, backlog_ stays 5000 until the first is written, then drops to 2000.
        backlog_ -= chunk.size();
        changed_.notify_all();
    }
    if (started && !cancelAsked_ && failure_.isEmpty()) {
        // Handed over. A cancel may still come, until the sink lets go.
        finished_ = true;
        done_ = true;
        changed_.notify_all();
        wake_.wait(lock, [this] { return cancelAsked_ || closing_; });
    }
    // A job cancelled or failed is withdrawn, even one handed over whole.
    if (started && (cancelAsked_ || !failure_.isEmpty())) {
        lock.unlock();
        queue_->cancel();
        lock.lock();
        withdrawn_ = true;
    }
    done_ = true;
    changed_.notify_all();
}

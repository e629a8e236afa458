/*
 * Records each call as bytes in calls_, which only the caller touches, and replays them on a
 * thread that alone works writer_. A full chunk goes through chunks_ under mutex_, is played with
 * the mutex released, and comes back through spare_ for reuse. wake_ rouses the thread, changed_
 * the caller. A failure is kept in failure_, and handOver() and finish() throw it on the caller's
 * side, so a call can throw for text recorded long before it.
 */
#include "print/pdf_writer_thread.h"

#include <algorithm>

namespace {
/// How long a wait for the thread goes before whileWaiting is called again.
constexpr std::chrono::milliseconds WaitSlice{20};

/// Reads a T written down with memcpy at at, and moves at past it.
template <typename T> T take(const char *&at) {
    T value;
    // Arguments follow one-byte ops without padding, so at may not be aligned for a T; copying the
    // bytes avoids a misaligned read.
    std::memcpy(&value, at, sizeof value);
    at += sizeof value;
    return value;
}
} // namespace

PdfWriterThread::PdfWriterThread(const PrintPage &page, int linesPerPage, PdfWriter::Drain drain)
    : writer_(page, linesPerPage, std::move(drain)) {
    thread_ = std::thread([this] { run(); });
}

PdfWriterThread::~PdfWriterThread() {
    stop();
}

void PdfWriterThread::setPage(const PrintPage &page) {
    put(Op::SetPage, page);
}

void PdfWriterThread::setFontSize(double points) {
    put(Op::FontSize, points);
}

void PdfWriterThread::setFontBold(bool bold) {
    put(Op::Bold, bold);
}

void PdfWriterThread::begin() {
    *room(1) = static_cast<char>(Op::Begin);
    ++calls_.used;
}

void PdfWriterThread::newPage() {
    *room(1) = static_cast<char>(Op::NewPage);
    ++calls_.used;
}

void PdfWriterThread::print(const QString &text, LineEnd end) {
    const auto size = static_cast<size_t>(text.size());
    // With an eight-byte size_t, a text of ten UTF-16 units takes 2 + 8 + 20 = 30 bytes. play()
    // must read the same layout.
    char *at = room(2 + sizeof size + size * sizeof(char16_t));
    *at++ = static_cast<char>(Op::Print);
    *at++ = static_cast<char>(end);
    std::memcpy(at, &size, sizeof size);
    at += sizeof size;
    std::memcpy(at, text.utf16(), size * sizeof(char16_t));
    wrote(at + size * sizeof(char16_t));
}

void PdfWriterThread::handOver(size_t n) {
    std::unique_lock lock(mutex_);
    // Once stopped or given up, the same buffer is rewound and filled again, so recording still
    // has room.
    if (stopAsked_ || givenUp_) {
        calls_.used = 0; // nothing is played any more
    } else {
        if (!failure_.isEmpty())
            throw PrintError(failure_);
        if (calls_.used > 0) {
            waitUntil(lock, [this] {
                return chunks_.size() < MaxChunks || done_ || !failure_.isEmpty();
            });
            if (!failure_.isEmpty())
                throw PrintError(failure_);
            if (givenUp_) {
                calls_.used = 0; // dropped, as every call from now on
            } else {
                chunks_.push_back(std::move(calls_));
                wake_.notify_one();
                // Moving a Chunk empties data but leaves used and capacity as they were; without
                // this reset room() could hand out space in a null buffer.
                calls_ = Chunk();
                if (!spare_.empty()) {
                    calls_ = std::move(spare_.back());
                    spare_.pop_back();
                }
            }
        }
    }
    if (calls_.capacity - calls_.used < n) {
        // A call larger than a chunk gets a chunk of its own size.
        const size_t capacity = std::max(ChunkBytes, n);
        // used is 0 on every path here, so no recorded call is lost with the old buffer. A call of
        // 300000 bytes exceeds ChunkBytes, 262144, and gets 300000.
        calls_.data = std::make_unique_for_overwrite<char[]>(capacity);
        calls_.capacity = capacity;
        calls_.used = 0;
    }
}

void PdfWriterThread::waitUntil(std::unique_lock<std::mutex> &lock,
                                const std::function<bool()> &done) {
    while (!changed_.wait_for(lock, WaitSlice, done)) {
        if (!whileWaiting_)
            continue;
        // The callback runs unlocked, so the thread can go on playing meanwhile; unless the caller
        // gives up, the loop then tests the condition afresh.
        lock.unlock();
        const bool giveUp = whileWaiting_();
        lock.lock();
        if (giveUp) {
            givenUp_ = true;
            return;
        }
    }
}

void PdfWriterThread::finish() {
    std::unique_lock lock(mutex_);
    if (stopAsked_ || givenUp_)
        return;
    if (failure_.isEmpty() && calls_.used > 0) {
        chunks_.push_back(std::move(calls_));
        calls_ = Chunk();
    }
    finishAsked_ = true;
    wake_.notify_one();
    waitUntil(lock, [this] { return done_; });
    if (!failure_.isEmpty())
        throw PrintError(failure_);
}

void PdfWriterThread::stop() {
    {
        std::lock_guard lock(mutex_);
        stopAsked_ = true;
        chunks_.clear();
        wake_.notify_one();
    }
    // Outside the lock, which the thread needs to leave run(). A chunk being played is played out
    // first. joinable() lets the destructor come here again after an explicit stop().
    if (thread_.joinable())
        thread_.join();
}

void PdfWriterThread::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopAsked_ || finishAsked_ || !chunks_.empty(); });
        if (stopAsked_)
            break;
        QString failure;
        if (chunks_.empty()) { // all played: the end was asked for
            if (failure_.isEmpty()) {
                lock.unlock();
                try {
                    writer_.finish();
                } catch (const PrintError &e) {
                    failure = e.text();
                }
                lock.lock();
                failure_ = failure;
            }
            break;
        }
        Chunk chunk = std::move(chunks_.front());
        chunks_.pop_front();
        lock.unlock();
        // Only a PrintError is turned into failure_; any other exception leaving the thread would
        // end the program.
        try {
            play(chunk);
        } catch (const PrintError &e) {
            failure = e.text();
        }
        lock.lock();
        chunk.used = 0;
        spare_.push_back(std::move(chunk));
        if (!failure.isEmpty()) {
            // The loop goes on after a failure, to answer finish() or stop(). No chunk follows:
            // handOver() throws and finish() holds its last one back.
            failure_ = failure;
            chunks_.clear();
        }
        changed_.notify_all();
    }
    done_ = true;
    changed_.notify_all();
}

// Nothing marks where a call begins, so each case must consume exactly the bytes its recorder
// wrote, in the same order; one byte off and the ops after it are misread.
void PdfWriterThread::play(const Chunk &calls) {
    const char *at = calls.data.get();
    const char *const end = at + calls.used;
    while (at < end) {
        switch (static_cast<Op>(*at++)) {
        case Op::SetPage:
            writer_.setPage(take<PrintPage>(at));
            break;
        case Op::FontSize:
            writer_.setFontSize(take<double>(at));
            break;
        case Op::Bold:
            writer_.setFontBold(take<bool>(at));
            break;
        case Op::Begin:
            writer_.begin();
            break;
        case Op::Print: {
            const auto lineEnd = static_cast<LineEnd>(*at++);
            const auto size = take<size_t>(at);
            QString text(static_cast<qsizetype>(size), Qt::Uninitialized);
            std::memcpy(text.data(), at, size * sizeof(char16_t));
            at += size * sizeof(char16_t);
            writer_.print(text, lineEnd);
            break;
        }
        case Op::PrintLatin1: {
            const auto lineEnd = static_cast<LineEnd>(*at++);
            const auto size = take<size_t>(at);
            writer_.printLatin1(QByteArrayView(at, static_cast<qsizetype>(size)), lineEnd);
            at += size;
            break;
        }
        case Op::SetCurrentX:
            writer_.setCurrentX(take<int>(at));
            break;
        case Op::DumpLine:
            // Kept in members rather than locals, as a DumpLineBytes that builds on this line may
            // arrive in a later chunk.
            playedX_ = take<int>(at);
            played_ = take<DumpLine>(at);
            writer_.setCurrentX(playedX_);
            writer_.printDumpLine(played_);
            break;
        case Op::DumpLineBytes:
            played_.offset0 = take<int64_t>(at);
            std::memcpy(played_.bytes, at, sizeof played_.bytes);
            at += sizeof played_.bytes;
            writer_.setCurrentX(playedX_);
            writer_.printDumpLine(played_);
            break;
        case Op::NewPage:
            writer_.newPage();
            break;
        }
    }
}

#pragma once

#include "print/pdf_writer.h"

#include <QByteArrayView>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

/// A PdfWriter on a thread of its own: the caller's calls are written down,
/// a quarter of a megabyte at a time, and played to the writer there, so that
/// the writing of the document and of its drain (a file's system calls) runs
/// beside the job that produces the lines. The document is the one the same
/// calls made to a PdfWriter give, byte for byte. The drain runs on the
/// thread; its PrintError is thrown to the caller by the next call that hands
/// calls over, or by finish. The caller waits only while the thread lags more
/// than four megabytes of calls behind, and at finish, calling whileWaiting every
/// slice of the wait meanwhile; when it tells to give up, the wait ends and
/// every call from then on is dropped (the document is to be withdrawn).
class PdfWriterThread {
public:
    PdfWriterThread(const PrintPage &page, int linesPerPage, PdfWriter::Drain drain);
    /// Stops the thread; what it has not written is dropped.
    ~PdfWriterThread();
    PdfWriterThread(const PdfWriterThread &) = delete;
    PdfWriterThread &operator=(const PdfWriterThread &) = delete;

    /// Called while the caller waits for the thread; true gives up.
    void setWhileWaiting(std::function<bool()> whileWaiting) {
        whileWaiting_ = std::move(whileWaiting);
    }

    // PdfWriter's calls, played on the thread in this order.
    void setPage(const PrintPage &page);
    void setFontSize(double points);
    void setFontBold(bool bold);
    void begin();
    void print(const QString &text, LineEnd end);
    void printLatin1(QByteArrayView text, LineEnd end) {
        // A dump line, nearly every call: written down in place.
        const auto size = static_cast<size_t>(text.size());
        char *at = room(2 + sizeof(size_t) + size);
        *at++ = static_cast<char>(Op::PrintLatin1);
        *at++ = static_cast<char>(end);
        std::memcpy(at, &size, sizeof size);
        std::memcpy(at + sizeof size, text.data(), size);
        wrote(at + sizeof size + size);
    }
    /// PrintSink::printDumpLine's calls, the line formatted on the thread.
    void printDumpLine(int x, const DumpLine &line) {
        if (x == lineX_ && line.count == line_.count && line.format == line_.format) {
            // As the line before but for its offset and bytes: they alone.
            char *at = room(1 + sizeof line.offset0 + sizeof line.bytes);
            *at = static_cast<char>(Op::DumpLineBytes);
            std::memcpy(at + 1, &line.offset0, sizeof line.offset0);
            std::memcpy(at + 1 + sizeof line.offset0, line.bytes, sizeof line.bytes);
            wrote(at + 1 + sizeof line.offset0 + sizeof line.bytes);
            return;
        }
        char *at = room(1 + sizeof x + sizeof line);
        *at = static_cast<char>(Op::DumpLine);
        std::memcpy(at + 1, &x, sizeof x);
        std::memcpy(at + 1 + sizeof x, &line, sizeof line);
        wrote(at + 1 + sizeof x + sizeof line);
        // Once written down: room() may throw the drain's failure first.
        lineX_ = x;
        line_ = line;
    }
    void setCurrentX(int twips) {
        char *at = room(1 + sizeof twips);
        *at = static_cast<char>(Op::SetCurrentX);
        std::memcpy(at + 1, &twips, sizeof twips);
        wrote(at + 1 + sizeof twips);
    }
    void newPage();
    /// PdfWriter::finish on the thread; returns once the drain has taken the
    /// whole document. Throws the drain's PrintError.
    void finish();
    /// Drops what the thread has not written and stops it; later calls are
    /// ignored.
    void stop();

private:
    enum class Op : char {
        SetPage,
        FontSize,
        Bold,
        Begin,
        Print,
        PrintLatin1,
        SetCurrentX,
        NewPage,
        DumpLine,
        DumpLineBytes
    };
    /// Calls written down before they are handed over.
    static constexpr size_t ChunkBytes = size_t(256) << 10;
    /// Chunks handed over and not yet played before the caller waits.
    static constexpr size_t MaxChunks = 16;

    /// Calls written down, as bytes: an Op and its arguments.
    struct Chunk {
        std::unique_ptr<char[]> data;
        size_t used = 0;
        size_t capacity = 0;
    };

    /// Where the next n bytes of calls go; wrote() tells how far they went.
    char *room(size_t n) {
        if (calls_.capacity - calls_.used < n)
            handOver(n);
        return calls_.data.get() + calls_.used;
    }
    void wrote(const char *end) { calls_.used = static_cast<size_t>(end - calls_.data.get()); }
    template <typename T> void put(Op op, const T &value) {
        char *at = room(1 + sizeof value);
        *at = static_cast<char>(op);
        std::memcpy(at + 1, &value, sizeof value);
        wrote(at + 1 + sizeof value);
    }
    /// Hands the calls written down to the thread, and makes room for n
    /// bytes more; throws the drain's failure.
    void handOver(size_t n);
    /// Waits, in slices, until done() holds or the caller gives up.
    void waitUntil(std::unique_lock<std::mutex> &lock, const std::function<bool()> &done);
    void run();
    void play(const Chunk &calls);

    PdfWriter writer_; ///< used on the thread only
    /// The thread's: the last dump line it played in full, and its x.
    int playedX_ = 0;
    DumpLine played_;
    std::function<bool()> whileWaiting_;
    bool givenUp_ = false; ///< the caller's: whileWaiting told to give up
    // Each on cache lines of its own: the caller writes calls_ down as the
    // thread's writer works, and neither slows the other.
    alignas(64) Chunk calls_;
    /// The last dump line written down in full, and its x (-1: none yet).
    int lineX_ = -1;
    DumpLine line_;

    alignas(64) std::mutex mutex_;
    std::condition_variable wake_;    ///< for the thread: calls, the end, a stop
    std::condition_variable changed_; ///< for the caller: calls played, done
    std::deque<Chunk> chunks_;
    std::vector<Chunk> spare_; ///< played chunks, for reuse
    bool finishAsked_ = false;
    bool stopAsked_ = false;
    bool done_ = false;
    QString failure_;
    std::thread thread_;
};

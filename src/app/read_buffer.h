#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

/// Bytes that begin on a page boundary, for the large reads of the file.
///
/// The kernel copies a read from the page cache with `rep movsb`, which some
/// processors run at a third of its speed when the destination lies 1 to 31
/// bytes past the source's place in its page (measured with pread of a cached
/// file on AMD EPYC). A page-aligned buffer gets reads at page-aligned offsets
/// (the print job's window) always at full speed, and reads that drift (the
/// search's overlapping blocks) meet the slow case at most at one offset in a
/// hundred; a buffer from malloc, at some multiple of 16 bytes, can meet it at
/// every read.
class ReadBuffer {
public:
    static constexpr std::size_t Alignment = 4096;

    ReadBuffer() = default;
    explicit ReadBuffer(int64_t size) { resize(size); }

    char *data() { return bytes_.get(); }
    const char *data() const { return bytes_.get(); }
    int64_t size() const { return size_; }
    bool isEmpty() const { return size_ == 0; }

    /// Makes the buffer size bytes long, keeping the bytes it had up to that
    /// length; new bytes are not set. Its storage only grows.
    void resize(int64_t size) {
        if (size > capacity_) {
            Storage grown(static_cast<char *>(
                ::operator new[](static_cast<std::size_t>(size), std::align_val_t(Alignment))));
            if (size_ > 0)
                std::memcpy(grown.get(), bytes_.get(), static_cast<std::size_t>(size_));
            bytes_ = std::move(grown);
            capacity_ = size;
        }
        size_ = std::max<int64_t>(size, 0);
    }
    /// Empties the buffer and gives its storage back.
    void clear() {
        bytes_.reset();
        size_ = capacity_ = 0;
    }

private:
    struct Free {
        void operator()(char *p) const { ::operator delete[](p, std::align_val_t(Alignment)); }
    };
    using Storage = std::unique_ptr<char[], Free>;

    Storage bytes_;
    int64_t size_ = 0;
    int64_t capacity_ = 0;
};

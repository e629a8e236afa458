#pragma once

#include "app/fault_guard.h"
#include "app/file_mapping.h"
#include "app/read_buffer.h"

#include <cerrno>
#include <cstdint>
#include <system_error>

class ViewedFile;

/// One block of the viewed file's bytes for a scan: mapped where the file can
/// be mapped (ViewedFile::mappable), else read into a buffer of its own. The
/// scan sees the same bytes either way.
///
/// A mapped block lies in a window of MappedWindowBytes of the file, mapped
/// once for every block that falls inside it: a block costs no copy and,
/// while its window serves, no mapping. The window's pages are the system's
/// page cache, not memory of the program; it takes up to MappedWindowBytes
/// (and the block's length more, where a block crosses a window's end) of
/// address space while the block is kept.
///
/// Mapping pays where the file's cached pages are large (a file written or
/// read ahead in large pieces): a page fault maps hundreds of KiB. Where they
/// are small (written a few KiB at a time) each fault maps 64 KiB at most,
/// and a mapped scan ran at two thirds of the speed of reads (1 GiB of shared
/// libraries: 3.8 against 6.1 GB/s). One file can hold both kinds. So the
/// faults of every JudgedBytes of mapped blocks are counted; more than
/// SmallPageFaultsPerMiB per MiB, and the blocks of the next stretch are
/// read before they are mapped and judged again: ReadStretchBytes, twice as
/// many after each stretch judged alike, up to MaxReadStretchBytes. On a
/// file of small pages one MiB in 65 is then mapped, on one of large pages
/// all of it.
class FileBlock {
public:
    /// The stretch mapped at once, from a multiple of it. A search of a
    /// cached file that mapped each block of 1 MiB alone ran at half the
    /// speed of one that mapped 4 MiB at a time; windows of 32 MiB came out a
    /// little ahead of 8 MiB. The scan keeps its blocks of the search's size:
    /// the matcher's guard against costly data works per block.
    static constexpr int64_t MappedWindowBytes = int64_t{32} << 20;
    /// Measured: 0 to 4 faults per MiB on large pages, 16 on small ones.
    static constexpr int64_t JudgedBytes = int64_t{1} << 20;
    static constexpr int64_t SmallPageFaultsPerMiB = 8;
    static constexpr int64_t ReadStretchBytes = int64_t{4} << 20;
    static constexpr int64_t MaxReadStretchBytes = int64_t{64} << 20;

    /// Holds the bytes [start, end) of file, fewer when the file is shorter
    /// now; returns how many. Throws std::system_error when a read fails.
    int64_t load(ViewedFile &file, int64_t start, int64_t end);
    /// Empties the block and gives its memory or mapping back.
    void clear();

    /// The block's bytes: scan them through scan(), which guards a mapped
    /// block; touched outside it, a page the file lost raises SIGBUS.
    const char *data() const { return mapped_ ? mapping_.data() + offset_ : buffer_.data(); }
    int64_t size() const { return mapped_ ? size_ : buffer_.size(); }
    bool mapped() const { return mapped_; }

    /// What scan(data(), size()) returns. A mapped block is scanned under
    /// runGuarded, so scan is bound by its rules (no object with a destructor,
    /// no allocation, no throw); when the file lost the mapped pages meanwhile
    /// (truncated during the scan) it throws std::system_error(EIO), as a
    /// failed read would.
    template <typename Scan> int64_t scan(const Scan &scan) const;

private:
    /// Maps the window that holds [start, end) where the one there does not
    /// (empty where the file does not map there).
    void mapWindow(ViewedFile &file, int64_t start, int64_t end);
    /// Once JudgedBytes of mapped blocks were handed out: whether their scan
    /// faulted so often that reads serve better for a stretch.
    void judgeFaults();

    ReadBuffer buffer_;
    FileMapping mapping_;   ///< the window, kept while it serves
    int64_t windowPos_ = 0; ///< the file offset of its first byte
    bool mapped_ = false;   ///< the block lies in the window
    int64_t offset_ = 0;    ///< the block's first byte in the window
    int64_t size_ = 0;
    int64_t readBytesLeft_ = 0;              ///< > 0: blocks are read, not mapped
    int64_t readStretch_ = ReadStretchBytes; ///< the next stretch to read
    int64_t judgedBytes_ = 0;                ///< mapped bytes handed out since faultsBefore_
    int64_t faultsBefore_ = 0;               ///< minorFaults() when they began
};

template <typename Scan> int64_t FileBlock::scan(const Scan &scan) const {
    if (!mapped_)
        return scan(buffer_.data(), buffer_.size());
    struct Call {
        const Scan &scan;
        const char *bytes;
        int64_t size;
        int64_t result;
    } call{scan, data(), size_, -1};
    const auto run = [](void *context) noexcept {
        auto &c = *static_cast<Call *>(context);
        c.result = c.scan(c.bytes, c.size);
    };
    if (!runGuarded(call.bytes, call.size, run, &call))
        throw std::system_error(EIO, std::generic_category());
    return call.result;
}

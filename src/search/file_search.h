#pragma once

#include "app/file_block.h"
#include "app/viewed_file.h"
#include "search/search_needle.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

class ViewedDocument;

/// Where a search found its text: the 0-based offset of the first byte.
struct SearchHit {
    int64_t offset = 0;
    int64_t length = 0;
    bool operator==(const SearchHit &) const = default;
};

enum class SearchDirection { Forward, Backward };

/// What a walk over the whole file asks of its caller between two blocks.
class SearchProgress {
public:
    virtual ~SearchProgress();
    /// The walk has covered done of the total bytes it has to cover; false
    /// when the caller cancelled it: the walk stops there.
    virtual bool checkpoint(int64_t done, int64_t total) = 0;
};

/// Which of the file's equal stretches of stretchBytes bytes hold at least one
/// hit's start: hit[k] for the bytes [k * stretchBytes, (k + 1) * stretchBytes).
/// A count or Find all fills it when its caller gives one with stretchBytes
/// set (the file map's ticks).
struct HitStretches {
    int64_t stretchBytes = 0;
    std::vector<bool> hit;
    bool operator==(const HitStretches &) const = default;
};

/// Where Find all hands the offsets it lists, on the caller's thread.
class HitSink {
public:
    virtual ~HitSink();
    /// More hits, in file order after those told before (none, between two
    /// batches), and how many hits lie in the part of the file searched in
    /// turn so far, those past the listed ones too.
    virtual void hitsFound(std::span<const int64_t> offsets, int64_t hitsSoFar) = 0;
};

/// The search of the open document for a matcher's needle, block by block,
/// and the count of its occurrences, on one walk over the file's blocks. It
/// keeps the block of the file last read between calls, so that a search
/// that goes on from a hit inside it does not read the file again.
///
/// Consecutive blocks overlap by the length of the needle minus one, so an
/// occurrence that begins in one block and ends in the next is found, and a
/// search that goes on from each hit in turn reports every occurrence exactly
/// once, in file order, overlapping occurrences included; backwards, in the
/// reverse order.
///
/// Where the file system tells where the file's holes are, a needle that
/// zero bytes do not match is not looked for inside them: only the n - 1
/// bytes at each edge of a hole are read, for an occurrence that begins or
/// ends in the data beside it. A needle that zeros match (matchesZeros) is
/// found in a hole long enough without reading it.
///
/// The blocks of a file that maps (ViewedFile::mappable) are mapped, not
/// read (FileBlock): the scan sees the same bytes, and a kept block holds a
/// mapping of up to FileBlock::MappedWindowBytes of the system's page cache
/// instead of a copy. A mapped page that the file lost while it was scanned
/// (truncated meanwhile) ends the walk as a failed read does: every call
/// throws std::system_error for a read that fails (EIO for a lost page).
///
/// Count and Find all split the file among threads, one per core, each with a
/// duplicate of the file of its own (HitSweep); Find next and Find previous
/// search the first ScanAheadBytes from where they start on the caller's
/// thread, as before, and then scan ahead on every core, so that a hit near
/// the start is found as soon as ever and a search that goes on uses them
/// all. A file that gives no duplicate (ViewedFile::duplicate) is searched on
/// the caller's thread alone. The caller's thread waits for the threads in
/// slices of WaitSliceMs, and asks progress between two of them as between
/// two blocks.
class FileSearch {
public:
    /// Bytes read from the file at a time for a needle of up to 1/16 of it, by
    /// default: a read per 32 KiB cost a third of a search of a file in the
    /// page cache, and reads of 1 MiB finish a search of such a file sooner
    /// than reads of 256 KiB (the kernel's work per read). A longer needle
    /// gets a block of 16 times its length, so that the overlap stays a small
    /// share and each byte is read about once, up to MaxSearchBlockBytes; that
    /// bounds the kept block unless the needle is longer than half of it: then
    /// the block is twice the needle's length.
    static constexpr int SearchBlockBytes = 1024 * 1024;
    static constexpr int MaxSearchBlockBytes = 8 << 20;
    /// The starts each thread takes at a time.
    static constexpr int64_t ClaimBytes = int64_t{4} << 20;
    /// Find next and previous search this far from their start alone.
    static constexpr int64_t ScanAheadBytes = int64_t{1} << 20;
    static constexpr int WaitSliceMs = 10;

    /// How a search uses the cores: threads 0 for one per core, 1 for the
    /// caller's thread alone; the claims' size; where Find next and previous
    /// call the threads in. Tests make them small.
    struct Threads {
        int threads = 0;
        int64_t claimBytes = ClaimBytes;
        int64_t aheadAfterBytes = ScanAheadBytes;
    };

    struct Found {
        enum class Outcome { Hit, NoHit, Cancelled };
        Outcome outcome = Outcome::NoHit;
        std::optional<SearchHit> hit;
        /// The hit lies in the block kept from the call before, which found it
        /// without reading: its page can be taken from there (copyKept).
        bool inKeptBlock = false;
        /// With a hit: the file's length as the search saw it.
        int64_t fileLength = 0;
    };

    /// The block for short needles, SearchBlockBytes unless set (at least 4 KiB).
    void setBlockBytes(int bytes);
    void setThreads(const Threads &threads) { threads_ = threads; }

    /// The next occurrence of the matcher's needle in document. Forward: the
    /// first that starts after previousHit, or from the file's first byte
    /// when there is none; Backward: the last that starts before previousHit,
    /// or the file's last one. previousHit is a 0-based offset (a hit, or the
    /// byte before a place to go on from: it may be -1).
    [[nodiscard]] Found find(ViewedDocument &document, const SearchNeedle &needle,
                             std::optional<int64_t> previousHit, SearchDirection direction,
                             SearchProgress &progress);
    /// Every occurrence of the needle in document, overlapping ones included;
    /// none when cancelled. A file that shrinks meanwhile is counted as far as
    /// it still reaches. stretches, if given with its stretchBytes set, gets
    /// the stretches of the file that hold a hit's start.
    [[nodiscard]] std::optional<int64_t> count(ViewedDocument &document, const SearchNeedle &needle,
                                               SearchProgress &progress,
                                               HitStretches *stretches = nullptr);
    /// Find all: count, and the offsets of the first keep hits told to sink in
    /// file order as they are found, in batches between two checkpoints.
    [[nodiscard]] std::optional<int64_t> findAll(ViewedDocument &document,
                                                 const SearchNeedle &needle, int64_t keep,
                                                 HitSink &sink, SearchProgress &progress,
                                                 HitStretches *stretches = nullptr);

    /// Copies the bytes [pos, pos + n) from the kept block when it holds them
    /// all, and is true; false otherwise. Throws std::system_error (EIO) when
    /// the kept block is mapped and the file lost the pages meanwhile.
    bool copyKept(int64_t pos, char *out, int64_t n) const;
    /// Lets the kept block go: the next search reads afresh.
    void forget();
    /// Bytes of the kept block (for tests of the memory bound).
    int64_t keptBlockSize() const { return SearchBlock.size(); }

private:
    /// The open file's identity and that of what its path names now.
    struct Identity {
        FileIdentity open;
        std::optional<FileIdentity> path;
        bool operator==(const Identity &) const = default;
    };
    struct Pass;

    /// What a search or count of the needle reads, as the file is now.
    Pass makePass(ViewedDocument &document, const SearchNeedle &needle) const;
    /// A continuation inside the kept block: the hit when it found one there.
    /// Asks the file system one thing, the open file's identity.
    std::optional<SearchHit> searchKeptBlock(ViewedDocument &document, const SearchNeedle &needle,
                                             SearchDirection direction, int64_t previousHit);
    /// The rest of a forward or backward search on every core: the starts
    /// [from, to); none when the file gives no duplicate.
    std::optional<Found> searchAhead(const Pass &pass, SearchProgress &progress,
                                     SearchDirection direction, int64_t from, int64_t to,
                                     int64_t doneBefore, int64_t total);
    /// count and findAll: keep offsets to sink (none: 0 and no sink).
    std::optional<int64_t> tally(ViewedDocument &document, const SearchNeedle &needle, int64_t keep,
                                 HitSink *sink, SearchProgress &progress, HitStretches *stretches);
    /// Whether a pass over span starts may take threads.
    bool parallel(int64_t span) const;
    Found searchForward(const Pass &pass, SearchProgress &progress,
                        std::optional<int64_t> previousHit);
    Found searchBackward(const Pass &pass, SearchProgress &progress,
                         std::optional<int64_t> previousHit);
    /// Reads [start, end) into SearchBlock and keeps it, as the file the pass
    /// began with; the bytes read, fewer when the file is shorter now.
    int64_t readBlock(const Pass &pass, int64_t start, int64_t end);
    std::optional<Identity> currentIdentity(ViewedDocument &document) const;
    /// Whether SearchBlock holds the bytes around offset at (0-based).
    bool keptBlockCovers(int64_t at) const;
    /// keptBlockCovers, and the file is the one the block was read from: the
    /// pass goes on past the block, which searchKeptBlock looked in.
    bool keptBlockStands(const Pass &pass, int64_t at) const;

    int64_t blockBytes_ = SearchBlockBytes;
    Threads threads_;
    FileBlock SearchBlock;                 ///< the block last read
    int64_t keptStart_ = -1;               ///< its first byte's 0-based offset; -1: none kept
    std::optional<Identity> keptIdentity_; ///< the file's identity when SearchBlock was read
};

#pragma once

#include "search/file_search.h"
#include "search/search_needle.h"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class FileBlock;

/// What a pass over the file keeps of the hits it meets, block by block: how
/// many there are, the offsets of the first of them (up to its room), and the
/// stretches (HitStretches) that hold a hit's start. The blocks are given in
/// file order, each with the starts it owns (BlockWalk), so that every hit is
/// told once.
///
/// The hits past the room are counted, not listed: a needle of one byte
/// repeated is then counted from its runs (ByteMatcher::count), and any other
/// by the matcher's count, whatever the number of hits.
class HitTally {
public:
    /// stretches, if given, has its stretchBytes set and hit sized for the file.
    HitTally(const SearchNeedle &needle, int64_t room, HitStretches *stretches = nullptr);

    /// The room left as others list meanwhile (the claims before one of a
    /// pass on several threads): asked with the offsets listed here so far
    /// before each batch is listed; the room only shrinks.
    using RoomLeft = std::function<int64_t(int64_t listed)>;
    void setRoomLeft(RoomLeft roomLeft) { roomLeft_ = std::move(roomLeft); }

    /// The hits that start in [base, ownedEnd) and lie wholly inside block,
    /// whose first byte is the file's offset base.
    void addBlock(const FileBlock &block, int64_t base, int64_t ownedEnd);
    /// Every start on a step in [from, to) is a hit: a hole of zeros.
    void addHole(int64_t from, int64_t to);

    int64_t count() const { return count_; }
    /// The offsets listed, in file order.
    const std::vector<int64_t> &kept() const { return kept_; }
    std::vector<int64_t> &kept() { return kept_; }
    int64_t room() const { return room_; }

private:
    /// room_ as roomLeft_ says now.
    void refreshRoom();
    /// Marks the stretches that hold the offsets [first, last].
    void mark(int64_t first, int64_t last);
    /// Counts the hits that start in [from, ownedEnd) (relative to block's
    /// first byte), stretch by stretch when stretches are asked for.
    void countRest(const FileBlock &block, int64_t base, int64_t from, int64_t ownedEnd);

    /// The offsets a guarded scan lists at a time: it may not allocate.
    static constexpr int64_t Batch = 1024;

    SearchNeedle needle_;
    int64_t room_;
    HitStretches *stretches_;
    int64_t count_ = 0;
    std::vector<int64_t> kept_;
    std::array<int64_t, Batch> batch_{};
    RoomLeft roomLeft_;
};

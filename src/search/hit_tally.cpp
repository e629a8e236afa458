/*
 * Gathers hits block by block and hole by hole, adding to one count, one offset list and the
 * marked stretches. A block's hits are listed in batches while room lasts, and the rest of that
 * block is only counted. Holes are worked out by arithmetic, without reading bytes. Offsets stay
 * in file order only if blocks and holes are added in that order.
 */
#include "search/hit_tally.h"

#include "app/file_block.h"

#include <algorithm>

HitTally::HitTally(const SearchNeedle &needle, int64_t room, HitStretches *stretches)
    : needle_(needle)
    , room_(std::max<int64_t>(room, 0))
    , stretches_(stretches && stretches->stretchBytes > 0 ? stretches : nullptr) {}

void HitTally::refreshRoom() {
    // The clamp to the current room_ lets the room shrink but not grow, so once it reaches 0 later
    // hits are only counted.
    if (roomLeft_ && room_ > 0)
        room_ = std::clamp<int64_t>(roomLeft_(static_cast<int64_t>(kept_.size())), 0, room_);
}

void HitTally::mark(int64_t first, int64_t last) {
    if (!stretches_ || last < first)
        return;
    std::vector<bool> &hit = stretches_->hit;
    const int64_t bytes = stretches_->stretchBytes;
    const auto size = static_cast<int64_t>(hit.size());
    for (int64_t k = first / bytes; k <= last / bytes && k < size; ++k)
        hit[static_cast<size_t>(k)] = true;
}

void HitTally::addBlock(const FileBlock &block, int64_t base, int64_t ownedEnd) {
    const int64_t owned = ownedEnd - base;
    int64_t pos = 0;
    // Listed while there is room, a batch at a time: the scan may not allocate.
    refreshRoom();
    while (room_ > 0 && pos < owned) {
        const int64_t limit = std::min(room_, Batch);
        int64_t found = 0;
        // The lambda fills the fixed batch_ because it may not allocate; kept_, which can grow, is
        // appended to after the scan returns.
        const int64_t next = block.scan([&](const char *bytes, int64_t size) {
            int64_t at = pos;
            while (found < limit) {
                at = needle_.find(bytes, size, at, base);
                if (at < 0 || at >= owned)
                    return owned;
                batch_[static_cast<size_t>(found++)] = at;
                // One byte on, not one needle on, so overlapping hits are told too.
                ++at;
            }
            return at;
        });
        for (int64_t i = 0; i < found; ++i) {
            const int64_t at = base + batch_[static_cast<size_t>(i)];
            kept_.push_back(at);
            mark(at, at);
        }
        count_ += found;
        room_ -= found;
        pos = next;
        refreshRoom();
    }
    if (pos < owned)
        countRest(block, base, pos, owned);
}

void HitTally::countRest(const FileBlock &block, int64_t base, int64_t from, int64_t ownedEnd) {
    count_ += block.scan([&](const char *bytes, int64_t size) {
        const auto countFrom = [&](int64_t a, int64_t b) {
            // size - a reaches past b, so a hit that straddles two stretches is counted where it
            // starts.
            return needle_.count(bytes + a, size - a, b - a, base + a);
        };
        if (!stretches_)
            return countFrom(from, ownedEnd);
        // Stretch by stretch, each that holds a hit marked.
        const int64_t bytesPer = stretches_->stretchBytes;
        std::vector<bool> &hit = stretches_->hit;
        int64_t total = 0;
        for (int64_t a = from; a < ownedEnd;) {
            // With stretches of 100 bytes and base + a = 250, k is 2 and b lies 50 bytes on, at
            // offset 300.
            const int64_t k = (base + a) / bytesPer;
            // To the next stretch's first byte.
            const int64_t b = std::min(ownedEnd, a + (bytesPer - (base + a) % bytesPer));
            const int64_t c = countFrom(a, b);
            if (c > 0 && k < static_cast<int64_t>(hit.size()))
                hit[static_cast<size_t>(k)] = true;
            total += c;
            a = b;
        }
        return total;
    });
}

void HitTally::addHole(int64_t from, int64_t to) {
    const int64_t hits = needle_.startsIn(from, to);
    if (hits <= 0)
        return;
    refreshRoom();
    const int64_t step = needle_.step();
    const int64_t first = needle_.firstStart(from, to);
    // With room for 3 and 10 hits, three offsets are listed but count_ still grows by 10.
    const int64_t listed = std::min(room_, hits);
    for (int64_t i = 0; i < listed; ++i)
        kept_.push_back(first + i * step);
    room_ -= listed;
    count_ += hits;
    mark(first, needle_.lastStart(from, to));
}

/*
 * Supplies a stretch of the viewed file either from a mapped window or from a buffer filled by
 * reading. Each load first judges how many page faults the mapped blocks have cost; too many make
 * the following loads read for a while before mapping is tried again.
 */
#include "app/file_block.h"

#include "app/viewed_file.h"

#include <algorithm>
#include <sys/resource.h>

namespace {
/// The minor page faults of this thread so far.
int64_t minorFaults() {
    struct rusage usage {};
    ::getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}
} // namespace

int64_t FileBlock::load(ViewedFile &file, int64_t start, int64_t end) {
    mapped_ = false;
    judgeFaults();
    if (readBytesLeft_ <= 0 && file.mappable()) {
        mapWindow(file, start, end);
        // The length as it is now: a block never reaches past the file's end.
        end = std::min(end, file.length());
        // The mapping may be empty or shorter than asked for; a block it does not fully cover is
        // read instead.
        if (end > start && !mapping_.isEmpty() && start >= windowPos_ &&
            end <= windowPos_ + mapping_.size()) {
            // The read buffer keeps its storage for the blocks that are read.
            mapped_ = true;
            offset_ = start - windowPos_;
            size_ = end - start;
            // The baseline is taken at the first block of a judged stretch, before its bytes are
            // touched.
            if (judgedBytes_ == 0)
                faultsBefore_ = minorFaults();
            judgedBytes_ += size_;
            return size_;
        }
    }
    mapping_ = FileMapping();
    buffer_.resize(end - start);
    const int64_t got = file.readAt(start, buffer_.data(), end - start);
    buffer_.resize(got);
    // Counts the bytes asked for, so short reads also bring the return to mapping nearer.
    readBytesLeft_ = std::max<int64_t>(0, readBytesLeft_ - (end - start));
    return got;
}

void FileBlock::mapWindow(ViewedFile &file, int64_t start, int64_t end) {
    if (!mapping_.isEmpty() && start >= windowPos_ && end <= windowPos_ + mapping_.size())
        return;
    mapping_ = FileMapping();
    // Rounds down to a multiple of the window size: with windows of 100 bytes, start 250 gives
    // 200. A block reaching past the window's end lengthens the mapping.
    windowPos_ = start / MappedWindowBytes * MappedWindowBytes;
    mapping_ = file.mapAt(windowPos_, std::max(MappedWindowBytes, end - windowPos_));
}

void FileBlock::judgeFaults() {
    if (judgedBytes_ < JudgedBytes)
        return;
    const int64_t faults = minorFaults() - faultsBefore_;
    // Multiplied out to avoid a rounding division: 512 faults over 2 MiB exceed the limit only if
    // it is below 256 per MiB.
    if (faults * (int64_t{1} << 20) > SmallPageFaultsPerMiB * judgedBytes_) {
        readBytesLeft_ = readStretch_;
        // Each bad verdict in a row doubles the next reading stretch up to the maximum; one good
        // verdict resets it.
        readStretch_ = std::min(2 * readStretch_, MaxReadStretchBytes);
    } else {
        readStretch_ = ReadStretchBytes;
    }
    judgedBytes_ = 0;
}

void FileBlock::clear() {
    mapping_ = FileMapping();
    buffer_.clear();
    mapped_ = false;
    offset_ = size_ = 0;
    readBytesLeft_ = 0;
    readStretch_ = ReadStretchBytes;
    judgedBytes_ = 0;
}

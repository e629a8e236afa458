#include "app/file_block.h"

#include "app/viewed_file.h"

#include <algorithm>

int64_t FileBlock::load(ViewedFile &file, int64_t start, int64_t end) {
    mapped_ = false;
    if (file.mappable()) {
        mapWindow(file, start, end);
        // The length as it is now: a block never reaches past the file's end.
        end = std::min(end, file.length());
        if (end <= start) {
            buffer_.clear();
            return 0;
        }
        if (!mapping_.isEmpty() && start >= windowPos_ && end <= windowPos_ + mapping_.size()) {
            buffer_.clear();
            mapped_ = true;
            offset_ = start - windowPos_;
            size_ = end - start;
            return size_;
        }
    }
    mapping_ = FileMapping();
    buffer_.resize(end - start);
    const int64_t got = file.readAt(start, buffer_.data(), end - start);
    buffer_.resize(got);
    return got;
}

void FileBlock::mapWindow(ViewedFile &file, int64_t start, int64_t end) {
    if (!mapping_.isEmpty() && start >= windowPos_ && end <= windowPos_ + mapping_.size())
        return;
    mapping_ = FileMapping();
    windowPos_ = start / MappedWindowBytes * MappedWindowBytes;
    mapping_ = file.mapAt(windowPos_, std::max(MappedWindowBytes, end - windowPos_));
}

void FileBlock::clear() {
    mapping_ = FileMapping();
    buffer_.clear();
    mapped_ = false;
    offset_ = size_ = 0;
}

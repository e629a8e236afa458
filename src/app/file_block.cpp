#include "app/file_block.h"

#include "app/viewed_file.h"

int64_t FileBlock::load(ViewedFile &file, int64_t start, int64_t end) {
    mapping_ = file.mapAt(start, end - start);
    if (!mapping_.isEmpty()) {
        buffer_.clear();
        return mapping_.size();
    }
    buffer_.resize(end - start);
    const int64_t got = file.readAt(start, buffer_.data(), end - start);
    buffer_.resize(got);
    return got;
}

void FileBlock::clear() {
    mapping_ = FileMapping();
    buffer_.clear();
}

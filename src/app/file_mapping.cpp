#include "app/file_mapping.h"

#include <sys/mman.h>
#include <unistd.h>

#include <utility>

FileMapping FileMapping::map(int fd, int64_t pos, int64_t n) {
    static const int64_t page = ::sysconf(_SC_PAGESIZE);
    const int64_t first = pos / page * page;
    const auto bytes = static_cast<std::size_t>(pos + n - first);
    void *base = ::mmap(nullptr, bytes, PROT_READ, MAP_PRIVATE, fd, first);
    if (base == MAP_FAILED)
        return {};
    // No advice: on a file in the page cache MADV_WILLNEED made the search a
    // fifth slower, MADV_SEQUENTIAL gained nothing, and populating the
    // mapping at once (MAP_POPULATE, MADV_POPULATE_READ) was slower than the
    // kernel's fault-around, which maps the cached pages a stretch at a time.
    FileMapping mapping;
    mapping.base_ = base;
    mapping.mapped_ = bytes;
    mapping.data_ = static_cast<const char *>(base) + (pos - first);
    mapping.size_ = n;
    return mapping;
}

FileMapping::~FileMapping() {
    unmap();
}

FileMapping::FileMapping(FileMapping &&other) noexcept
    : base_(std::exchange(other.base_, nullptr))
    , mapped_(std::exchange(other.mapped_, 0))
    , data_(std::exchange(other.data_, nullptr))
    , size_(std::exchange(other.size_, 0)) {}

FileMapping &FileMapping::operator=(FileMapping &&other) noexcept {
    if (this != &other) {
        unmap();
        base_ = std::exchange(other.base_, nullptr);
        mapped_ = std::exchange(other.mapped_, 0);
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

void FileMapping::unmap() {
    if (base_ != nullptr)
        ::munmap(base_, mapped_);
    base_ = nullptr;
    mapped_ = 0;
    data_ = nullptr;
    size_ = 0;
}

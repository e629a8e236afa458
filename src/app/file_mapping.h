#pragma once

#include <cstddef>
#include <cstdint>

/// A read-only, private mapping of a stretch of a file, unmapped when it goes.
/// The mapping begins at the page that holds the stretch's first byte; data()
/// points at that byte.
///
/// Touching a mapped page that the file no longer holds (it was truncated
/// after the mapping was made) raises SIGBUS, as does a page the file system
/// cannot read: read the bytes only inside runGuarded (app/fault_guard.h).
class FileMapping {
public:
    FileMapping() = default;
    /// Maps [pos, pos + n) of the open file fd (n > 0, pos >= 0); an empty
    /// mapping when the system refuses (the caller reads the bytes instead).
    static FileMapping map(int fd, int64_t pos, int64_t n);
    ~FileMapping();
    FileMapping(FileMapping &&other) noexcept;
    FileMapping &operator=(FileMapping &&other) noexcept;
    FileMapping(const FileMapping &) = delete;
    FileMapping &operator=(const FileMapping &) = delete;

    const char *data() const { return data_; }
    int64_t size() const { return size_; }
    bool isEmpty() const { return data_ == nullptr; }

private:
    void unmap();

    void *base_ = nullptr; ///< the first mapped page
    std::size_t mapped_ = 0;
    const char *data_ = nullptr;
    int64_t size_ = 0;
};

#pragma once

#include "app/fault_guard.h"
#include "app/file_mapping.h"
#include "app/read_buffer.h"

#include <cerrno>
#include <cstdint>
#include <system_error>

class ViewedFile;

/// One block of the viewed file's bytes for a scan: mapped where the file can
/// be mapped (ViewedFile::mapAt), else read into a buffer of its own. The
/// scan sees the same bytes either way; a mapped block costs no copy, and its
/// pages are the system's page cache, not memory of the program.
class FileBlock {
public:
    /// Holds the bytes [start, end) of file, fewer when the file is shorter
    /// now; returns how many. Throws std::system_error when a read fails.
    int64_t load(ViewedFile &file, int64_t start, int64_t end);
    /// Empties the block and gives its memory or mapping back.
    void clear();

    const char *data() const { return mapping_.isEmpty() ? buffer_.data() : mapping_.data(); }
    int64_t size() const { return mapping_.isEmpty() ? buffer_.size() : mapping_.size(); }
    bool mapped() const { return !mapping_.isEmpty(); }

    /// What scan(data(), size()) returns. A mapped block is scanned under
    /// runGuarded, so scan is bound by its rules (no object with a destructor,
    /// no allocation, no throw); when the file lost the mapped pages meanwhile
    /// (truncated during the scan) it throws std::system_error(EIO), as a
    /// failed read would.
    template <typename Scan> int64_t scan(const Scan &scan) const;

private:
    ReadBuffer buffer_;
    FileMapping mapping_;
};

template <typename Scan> int64_t FileBlock::scan(const Scan &scan) const {
    if (mapping_.isEmpty())
        return scan(buffer_.data(), buffer_.size());
    struct Call {
        const Scan &scan;
        const char *bytes;
        int64_t size;
        int64_t result;
    } call{scan, mapping_.data(), mapping_.size(), -1};
    const auto run = [](void *context) noexcept {
        auto &c = *static_cast<Call *>(context);
        c.result = c.scan(c.bytes, c.size);
    };
    if (!runGuarded(call.bytes, call.size, run, &call))
        throw std::system_error(EIO, std::generic_category());
    return call.result;
}

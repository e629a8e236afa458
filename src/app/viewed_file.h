#pragma once

#include "app/file_mapping.h"
#include "app/read_buffer.h"

#include <QByteArray>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>

/// What tells one state of a file from another: the file (device and inode),
/// its length and its modification and status-change times.
struct FileIdentity {
    uint64_t device = 0, inode = 0;
    int64_t length = 0;
    int64_t mtimeSec = 0, mtimeNsec = 0, ctimeSec = 0, ctimeNsec = 0;
    bool operator==(const FileIdentity &) const = default;
};

/// The identity of what path names now, after following links; none when
/// it names nothing.
[[nodiscard]] std::optional<FileIdentity> pathIdentity(const QByteArray &path);

/// The viewed file: opened read-only, its length asked afresh, read at an offset.
/// Failures throw std::system_error carrying the system's error code.
class ViewedFile {
public:
    virtual ~ViewedFile();
    /// Current length in bytes.
    virtual int64_t length() = 0;
    /// Reads up to n bytes at the 0-based position pos; returns the bytes read,
    /// fewer than n at the end of the file (or when it shrank meanwhile).
    [[nodiscard]] virtual int64_t readAt(int64_t pos, char *buf, int64_t n) = 0;
    /// The open file's identity now; none where it cannot be told. Throws
    /// std::system_error.
    virtual std::optional<FileIdentity> identity() { return std::nullopt; }
    /// Where the file system says data lies (lseek SEEK_DATA): the first offset
    /// at or after pos that holds data, pos itself inside data, the length
    /// when only a hole follows; none where holes are not known.
    virtual std::optional<int64_t> nextDataAt(int64_t) { return std::nullopt; }
    /// The first offset at or after pos inside a hole (SEEK_HOLE), the end of
    /// the file counting as one; none where holes are not known.
    virtual std::optional<int64_t> nextHoleAt(int64_t) { return std::nullopt; }
    /// nextDataAt with a file of unknown holes taken as data throughout: pos
    /// itself where pos may hold data.
    int64_t nextData(int64_t pos) { return std::max(pos, nextDataAt(pos).value_or(pos)); }
    /// nextHoleAt with a file of unknown holes taken as data throughout: the
    /// largest offset where no hole is known.
    int64_t nextHole(int64_t pos) {
        const std::optional<int64_t> hole = nextHoleAt(pos);
        return hole ? std::max(pos, *hole) : std::numeric_limits<int64_t>::max();
    }
    /// Whether mapAt may map the file at all (a regular file on a file system
    /// whose mapped pages the kernel serves itself); false by default.
    virtual bool mappable() { return false; }
    /// The bytes [pos, pos + n) mapped read-only, fewer at the end of the file
    /// as it is now; empty where the file cannot be mapped, and where nothing
    /// lies at pos (the caller reads instead). Throws std::system_error.
    virtual FileMapping mapAt(int64_t, int64_t) { return {}; }
    /// Another access to the same open file, for another thread: it reads the
    /// same bytes and shares no state of this object's, so that each of two
    /// threads may use one of them. None (the default) where the file has no
    /// such access. Throws std::system_error.
    virtual std::unique_ptr<ViewedFile> duplicate() { return nullptr; }
};

/// What the file system tells about a path, after following links.
struct PathInfo {
    bool exists = false;
    bool regular = false;
    bool blockDevice = false; ///< a disk, a partition, a loop device
    bool directory = false;
    int error = 0; ///< why a path that does not exist cannot be reached (errno)
    /// What the viewer opens: a regular file or a block device. Directories,
    /// FIFOs, character devices and sockets are never opened (a FIFO would block).
    bool viewable() const { return regular || blockDevice; }
};

/// Opening files and asking about paths. Tests replace it to make opens fail.
class FileSystem {
public:
    virtual ~FileSystem();
    virtual PathInfo pathInfo(const QByteArray &path) = 0;
    /// Opens a regular file or a block device read-only. Throws std::system_error.
    virtual std::unique_ptr<ViewedFile> openReadOnly(const QByteArray &path) = 0;
};

/// The real file: POSIX open(O_RDONLY), fstat and pread, 64-bit offsets.
/// Small reads (a display line, a page) are served from a read-ahead window
/// of the file's bytes, refilled with one pread where a read leaves it; when
/// that wide read fails, the asked bytes are read alone, so a failure outside
/// them does not fail the read. Every
/// length() checks the window against the file: bytes beyond a new, shorter
/// end are dropped, and a change of the file's modification or status-change
/// time drops the whole window, so a read after the length was asked never
/// returns bytes the file no longer holds.
///
/// A block device's length is its size (BLKGETSIZE64). Its node's times do not
/// change when the disk is written, so every length() drops the whole window:
/// each page the display draws after asking the length is read afresh, and
/// only a run of reads between two length() calls (a print job's lines) is
/// served from one window. Nor can the identity tell one state of a disk from
/// another: a device has none, so that the search reads its blocks again.
///
/// A regular file maps (mapAt) unless it lies on a FUSE file system, whose
/// daemon might not answer a page fault as it answers a read; devices, FIFOs
/// and everything else are read.
class PosixFile final : public ViewedFile {
public:
    static constexpr int64_t WindowBytes = int64_t{64} * 1024;
    /// Reads of this size or more bypass the window.
    static constexpr int64_t DirectReadBytes = 4096;

    explicit PosixFile(int fd);
    ~PosixFile() override;
    PosixFile(const PosixFile &) = delete;
    PosixFile &operator=(const PosixFile &) = delete;

    int64_t length() override;
    [[nodiscard]] int64_t readAt(int64_t pos, char *buf, int64_t n) override;
    std::optional<FileIdentity> identity() override;
    std::optional<int64_t> nextDataAt(int64_t pos) override;
    std::optional<int64_t> nextHoleAt(int64_t pos) override;
    bool mappable() override;
    FileMapping mapAt(int64_t pos, int64_t n) override;
    /// A PosixFile of its own on a duplicate of the descriptor (close-on-exec):
    /// an empty read-ahead window, the descriptor closed with it alone.
    std::unique_ptr<ViewedFile> duplicate() override;

private:
    struct Stamp {
        int64_t mtimeSec = 0, mtimeNsec = 0, ctimeSec = 0, ctimeNsec = 0;
        bool operator==(const Stamp &) const = default;
    };
    int64_t preadFully(int64_t pos, char *buf, int64_t n) const;
    std::optional<int64_t> seekHoles(int64_t pos, int whence) const;
    void refillWindow(int64_t pos);

    int fd_;
    ReadBuffer window_;
    int64_t windowPos_ = 0;
    int64_t windowLen_ = 0; ///< 0: the window is empty
    Stamp windowStamp_;
    std::optional<bool> mappable_; ///< known after the first question
};

class PosixFileSystem final : public FileSystem {
public:
    PathInfo pathInfo(const QByteArray &path) override;
    std::unique_ptr<ViewedFile> openReadOnly(const QByteArray &path) override;
};

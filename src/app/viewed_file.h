#pragma once

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <memory>

/// The viewed file: opened read-only, its length asked afresh, read at an offset.
/// Failures throw std::system_error carrying the system's error code.
class ViewedFile {
public:
    virtual ~ViewedFile();
    /// Current length in bytes.
    virtual int64_t length() = 0;
    /// Reads up to n bytes at the 0-based position pos; returns the bytes read,
    /// fewer than n at the end of the file (or when it shrank meanwhile).
    virtual int64_t readAt(int64_t pos, char *buf, int64_t n) = 0;
};

/// What the file system tells about a path, after following links.
struct PathInfo {
    bool exists = false;
    bool regular = false;
};

/// Opening files and asking about paths. Tests replace it to make opens fail.
class FileSystem {
public:
    virtual ~FileSystem();
    virtual PathInfo pathInfo(const QByteArray &path) = 0;
    /// Opens a regular file read-only. Throws std::system_error.
    virtual std::unique_ptr<ViewedFile> openReadOnly(const QByteArray &path) = 0;
};

/// The real file: POSIX open(O_RDONLY), fstat and pread, 64-bit offsets.
class PosixFile final : public ViewedFile {
public:
    explicit PosixFile(int fd);
    ~PosixFile() override;
    PosixFile(const PosixFile &) = delete;
    PosixFile &operator=(const PosixFile &) = delete;

    int64_t length() override;
    int64_t readAt(int64_t pos, char *buf, int64_t n) override;

private:
    int fd_;
};

class PosixFileSystem final : public FileSystem {
public:
    PathInfo pathInfo(const QByteArray &path) override;
    std::unique_ptr<ViewedFile> openReadOnly(const QByteArray &path) override;
};

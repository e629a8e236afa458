#include "app/viewed_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <system_error>
#include <unistd.h>

namespace {
[[noreturn]] void throwErrno(int code) {
    throw std::system_error(code, std::generic_category());
}

template <typename Stamp> Stamp stampFrom(const struct stat &st) {
    return {st.st_mtim.tv_sec, st.st_mtim.tv_nsec, st.st_ctim.tv_sec, st.st_ctim.tv_nsec};
}

FileIdentity identityFrom(const struct stat &st) {
    return {static_cast<uint64_t>(st.st_dev),
            static_cast<uint64_t>(st.st_ino),
            st.st_size,
            st.st_mtim.tv_sec,
            st.st_mtim.tv_nsec,
            st.st_ctim.tv_sec,
            st.st_ctim.tv_nsec};
}
} // namespace

std::optional<FileIdentity> pathIdentity(const QByteArray &path) {
    struct stat st {};
    if (path.isEmpty() || ::stat(path.constData(), &st) != 0)
        return std::nullopt;
    return identityFrom(st);
}

ViewedFile::~ViewedFile() = default;
FileSystem::~FileSystem() = default;

PosixFile::PosixFile(int fd)
    : fd_(fd) {}

PosixFile::~PosixFile() {
    ::close(fd_);
}

int64_t PosixFile::length() {
    struct stat st {};
    if (::fstat(fd_, &st) != 0)
        throwErrno(errno);
    if (S_ISBLK(st.st_mode)) {
        windowLen_ = 0;
        uint64_t size = 0;
        if (::ioctl(fd_, BLKGETSIZE64, &size) != 0)
            throwErrno(errno);
        return static_cast<int64_t>(std::min<uint64_t>(size, INT64_MAX));
    }
    if (windowLen_ > 0) {
        if (stampFrom<Stamp>(st) != windowStamp_)
            windowLen_ = 0;
        else if (windowPos_ + windowLen_ > st.st_size)
            windowLen_ = std::max<int64_t>(0, st.st_size - windowPos_);
    }
    return st.st_size;
}

std::optional<FileIdentity> PosixFile::identity() {
    struct stat st {};
    if (::fstat(fd_, &st) != 0)
        throwErrno(errno);
    if (S_ISBLK(st.st_mode))
        return std::nullopt;
    return identityFrom(st);
}

std::optional<int64_t> PosixFile::nextDataAt(int64_t pos) {
    return seekHoles(pos, SEEK_DATA);
}

std::optional<int64_t> PosixFile::nextHoleAt(int64_t pos) {
    return seekHoles(pos, SEEK_HOLE);
}

std::optional<int64_t> PosixFile::seekHoles(int64_t pos, int whence) const {
    const off_t at = ::lseek(fd_, pos, whence);
    if (at >= 0)
        return at;
    // ENXIO: pos lies at or past the end, or (SEEK_DATA) only a hole follows.
    // Any other failure (EINVAL: not supported here) leaves holes unknown.
    struct stat st {};
    if (errno != ENXIO || ::fstat(fd_, &st) != 0)
        return std::nullopt;
    return std::max<int64_t>(pos, st.st_size);
}

bool PosixFile::mappable() {
    if (!mappable_) {
        // What the file is and where it lies do not change while it is open.
        constexpr decltype(statfs::f_type) FuseSuperMagic = 0x65735546;
        struct stat st {};
        struct statfs fs {};
        mappable_ = ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode) && ::fstatfs(fd_, &fs) == 0 &&
                    fs.f_type != FuseSuperMagic;
    }
    return *mappable_;
}

FileMapping PosixFile::mapAt(int64_t pos, int64_t n) {
    if (n <= 0 || pos < 0 || !mappable())
        return {};
    // Pages past the end as it is now would fault at once: only the length's.
    n = std::min(n, length() - pos);
    if (n <= 0)
        return {};
    return FileMapping::map(fd_, pos, n);
}

std::unique_ptr<ViewedFile> PosixFile::duplicate() {
    const int fd = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        throwErrno(errno);
    return std::make_unique<PosixFile>(fd);
}

int64_t PosixFile::readAt(int64_t pos, char *buf, int64_t n) {
    if (n <= 0)
        return 0;
    if (n >= DirectReadBytes)
        return preadFully(pos, buf, n);
    if (windowLen_ == 0 || pos < windowPos_ || pos + n > windowPos_ + windowLen_) {
        try {
            refillWindow(pos);
        } catch (const std::system_error &) {
            // The wide read failed somewhere in its window (a bad sector further
            // on): only what the asked bytes give counts.
            windowLen_ = 0;
            return preadFully(pos, buf, n);
        }
    }
    const int64_t got = std::min(n, windowPos_ + windowLen_ - pos);
    if (got <= 0)
        return 0;
    std::memcpy(buf, window_.data() + (pos - windowPos_), static_cast<size_t>(got));
    return got;
}

void PosixFile::refillWindow(int64_t pos) {
    window_.resize(WindowBytes);
    windowLen_ = 0;
    // The stamp is taken first: a change after it shows at the next length().
    struct stat st {};
    if (::fstat(fd_, &st) != 0)
        throwErrno(errno);
    const int64_t got = preadFully(pos, window_.data(), WindowBytes);
    windowStamp_ = stampFrom<Stamp>(st);
    windowPos_ = pos;
    windowLen_ = got;
}

int64_t PosixFile::preadFully(int64_t pos, char *buf, int64_t n) const {
    // No byte lies at 2^63 - 1 or past it, and a read that would reach past
    // it fails (EINVAL): the window near the end of a file of 2^63 - 1 bytes.
    n = std::min(n, INT64_MAX - pos);
    int64_t done = 0;
    while (done < n) {
        const ssize_t got = ::pread(fd_, buf + done, static_cast<size_t>(n - done), pos + done);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throwErrno(errno);
        }
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

PathInfo PosixFileSystem::pathInfo(const QByteArray &path) {
    struct stat st {};
    if (path.isEmpty() || ::stat(path.constData(), &st) != 0) {
        PathInfo missing;
        missing.error = path.isEmpty() ? ENOENT : errno;
        return missing;
    }
    return {true, S_ISREG(st.st_mode), S_ISBLK(st.st_mode), S_ISDIR(st.st_mode)};
}

std::unique_ptr<ViewedFile> PosixFileSystem::openReadOnly(const QByteArray &path) {
    // O_NONBLOCK: should the path have become a FIFO since it was checked, the
    // open must not wait for a writer. The kind is checked again on the handle.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        throwErrno(errno);
    struct stat st {};
    const bool statted = ::fstat(fd, &st) == 0;
    if (!statted || !(S_ISREG(st.st_mode) || S_ISBLK(st.st_mode))) {
        const int code = statted ? EINVAL : errno;
        ::close(fd);
        throwErrno(code);
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return std::make_unique<PosixFile>(fd);
}

#include "app/viewed_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <time.h>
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
    return identityFrom(st);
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
    std::memcpy(buf, window_.get() + (pos - windowPos_), static_cast<size_t>(got));
    return got;
}

void PosixFile::refillWindow(int64_t pos) {
    if (!window_)
        window_ = std::make_unique<char[]>(WindowBytes);
    windowLen_ = 0;
    // The stamp is taken first: a change after it shows at the next length().
    struct stat st {};
    if (::fstat(fd_, &st) != 0)
        throwErrno(errno);
    const int64_t got = preadFully(pos, window_.get(), WindowBytes);
    windowStamp_ = stampFrom<Stamp>(st);
    windowPos_ = pos;
    windowLen_ = got;
}

int64_t PosixFile::nextData(int64_t pos) {
    const off_t at = ::lseek(fd_, pos, SEEK_DATA);
    if (at >= 0)
        return std::max<int64_t>(at, pos);
    if (errno == ENXIO) {
        // No data from pos on: the rest of the file is a hole.
        struct stat st {};
        return ::fstat(fd_, &st) == 0 ? std::max<int64_t>(st.st_size, pos) : pos;
    }
    return pos; // EINVAL: the file system keeps no holes
}

int64_t PosixFile::nextHole(int64_t pos) {
    const off_t at = ::lseek(fd_, pos, SEEK_HOLE);
    if (at >= 0)
        return std::max<int64_t>(at, pos);
    if (errno == ENXIO)
        return pos; // pos is at or beyond the end
    return std::numeric_limits<int64_t>::max();
}

int64_t PosixFile::preadFully(int64_t pos, char *buf, int64_t n) {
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

int64_t RecentLengthFile::length() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    const int64_t nowNs = int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
    if (length_ < 0 || nowNs - askedAtNs_ >= interval_.count()) {
        length_ = inner_.length();
        askedAtNs_ = nowNs;
    }
    return length_;
}

PathInfo PosixFileSystem::pathInfo(const QByteArray &path) {
    struct stat st {};
    if (path.isEmpty() || ::stat(path.constData(), &st) != 0)
        return {};
    return {true, S_ISREG(st.st_mode)};
}

std::unique_ptr<ViewedFile> PosixFileSystem::openReadOnly(const QByteArray &path) {
    // O_NONBLOCK: should the path have become a FIFO since it was checked, the
    // open must not wait for a writer. The kind is checked again on the handle.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        throwErrno(errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int code = S_ISREG(st.st_mode) ? errno : EINVAL;
        ::close(fd);
        throwErrno(code);
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return std::make_unique<PosixFile>(fd);
}

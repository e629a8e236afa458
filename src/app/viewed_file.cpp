#include "app/viewed_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {
[[noreturn]] void throwErrno(int code) {
    throw std::system_error(code, std::generic_category());
}
} // namespace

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
    return st.st_size;
}

int64_t PosixFile::readAt(int64_t pos, char *buf, int64_t n) {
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

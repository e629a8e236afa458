// A file system of one file whose reads fail with EIO in a chosen range: what
// a failing disk looks like to the viewer. Used by the tests only.
//
//   nibbler_eio_fs SIZE FAIL_FROM FAIL_TO MOUNTPOINT
//
// mounts, in the foreground, a folder holding "eio.bin": SIZE bytes, byte i
// being i % 256, where every read that touches [FAIL_FROM, FAIL_TO) fails.
// Reads bypass the page cache, so each read of the viewer reaches the file
// system as it was asked. truncate(2) sets the file's length and utimensat(2)
// its modification time, as another program changing it would; either sets its
// status-change time to now. SIGTERM unmounts it.
#define FUSE_USE_VERSION 31
#include <fuse.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <sys/stat.h>

namespace {
constexpr const char *FileName = "/eio.bin";
off_t fileSize = 0;
off_t failFrom = 0;
off_t failTo = 0;
timespec modified{};
timespec changed{};

timespec now() {
    timespec time{};
    clock_gettime(CLOCK_REALTIME, &time);
    return time;
}

int getAttr(const char *path, struct stat *st, fuse_file_info *) {
    std::memset(st, 0, sizeof *st);
    if (std::strcmp(path, "/") == 0) {
        st->st_mode = S_IFDIR | 0755;
        st->st_nlink = 2;
        return 0;
    }
    if (std::strcmp(path, FileName) != 0)
        return -ENOENT;
    st->st_mode = S_IFREG | 0444;
    st->st_nlink = 1;
    st->st_size = fileSize;
    st->st_mtim = modified;
    st->st_ctim = changed;
    return 0;
}

int readDir(const char *path, void *buf, fuse_fill_dir_t fill, off_t, fuse_file_info *,
            fuse_readdir_flags) {
    if (std::strcmp(path, "/") != 0)
        return -ENOENT;
    fill(buf, ".", nullptr, 0, fuse_fill_dir_flags{});
    fill(buf, "..", nullptr, 0, fuse_fill_dir_flags{});
    fill(buf, FileName + 1, nullptr, 0, fuse_fill_dir_flags{});
    return 0;
}

int openFile(const char *path, fuse_file_info *fi) {
    if (std::strcmp(path, FileName) != 0)
        return -ENOENT;
    if ((fi->flags & O_ACCMODE) != O_RDONLY)
        return -EACCES;
    fi->direct_io = 1;
    return 0;
}

int readFile(const char *path, char *buf, size_t size, off_t offset, fuse_file_info *) {
    if (std::strcmp(path, FileName) != 0)
        return -ENOENT;
    if (offset >= fileSize)
        return 0;
    const off_t end = std::min<off_t>(fileSize, offset + static_cast<off_t>(size));
    if (offset < failTo && end > failFrom)
        return -EIO;
    for (off_t i = offset; i < end; ++i)
        buf[i - offset] = static_cast<char>(i & 0xFF);
    return static_cast<int>(end - offset);
}

int truncateFile(const char *path, off_t size, fuse_file_info *) {
    if (std::strcmp(path, FileName) != 0)
        return -ENOENT;
    fileSize = size;
    modified = changed = now();
    return 0;
}

int setTimes(const char *path, const timespec times[2], fuse_file_info *) {
    if (std::strcmp(path, FileName) != 0)
        return -ENOENT;
    changed = now();
    if (times[1].tv_nsec == UTIME_NOW)
        modified = changed;
    else if (times[1].tv_nsec != UTIME_OMIT)
        modified = times[1];
    return 0;
}
} // namespace

int main(int argc, char **argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s SIZE FAIL_FROM FAIL_TO MOUNTPOINT\n", argv[0]);
        return 2;
    }
    fileSize = std::strtoll(argv[1], nullptr, 0);
    failFrom = std::strtoll(argv[2], nullptr, 0);
    failTo = std::strtoll(argv[3], nullptr, 0);
    modified = changed = now();

    fuse_operations ops{};
    ops.getattr = getAttr;
    ops.readdir = readDir;
    ops.open = openFile;
    ops.read = readFile;
    ops.truncate = truncateFile;
    ops.utimens = setTimes;
    std::string self = argv[0];
    std::string mountPoint = argv[4];
    std::string foreground = "-f", single = "-s";
    char *fuseArgs[] = {self.data(), foreground.data(), single.data(), mountPoint.data(), nullptr};
    return fuse_main(4, fuseArgs, &ops, nullptr);
}

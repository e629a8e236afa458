#include "app/file_watcher.h"

#include <QByteArrayView>
#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <system_error>
#include <unistd.h>

namespace {

/// The open file: its bytes and its length, through whatever name.
constexpr uint32_t FileMask = IN_MODIFY;
/// Its folder: the entries made, removed and renamed, and the folder itself going.
constexpr uint32_t FolderMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

/// Whether inotify hears of every change of the file at path: not on FUSE,
/// whose daemon may serve anything, nor where another machine writes the files
/// (network and cluster file systems, a virtual machine's shared folders).
bool inotifyHearsAll(const QByteArray &path) {
    static constexpr uint32_t Unheard[] = {
        0x65735546, // FUSE (sshfs, virtiofs, rclone, ...)
        0x6969,     // NFS
        0x517B,     // SMB
        0xFE534D42, // SMB2
        0xFF534D42, // CIFS
        0x01021997, // 9p
        0x00C36400, // Ceph
        0x5346414F, // AFS
        0x6B414653, // kAFS
        0x73757245, // Coda
        0x564C,     // NCP
        0x7461636F, // OCFS2
        0x01161970, // GFS2
        0x0BD00BD0, // Lustre
        0x13661366, // OrangeFS
        0x47504653, // GPFS
        0x786F4256, // VirtualBox shared folders
    };
    struct statfs fs {};
    if (::statfs(path.constData(), &fs) != 0)
        return false;
    const auto type = static_cast<uint32_t>(fs.f_type);
    return std::find(std::begin(Unheard), std::end(Unheard), type) == std::end(Unheard);
}

QByteArray folderOf(const QByteArray &path) {
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    return slash == 0 ? QByteArrayLiteral("/") : path.left(slash);
}

QByteArray nameOf(const QByteArray &path) {
    return path.mid(path.lastIndexOf('/') + 1);
}

} // namespace

FileWatcher::FileWatcher(QObject *parent)
    : QObject(parent)
    , pollTimer_(this)
    , holdOff_(this) {
    pollTimer_.setInterval(PollMs);
    connect(&pollTimer_, &QTimer::timeout, this, &FileWatcher::checkNow);
    holdOff_.setSingleShot(true);
    holdOff_.setInterval(HoldOffMs);
    connect(&holdOff_, &QTimer::timeout, this, &FileWatcher::holdOffEnded);
}

FileWatcher::~FileWatcher() {
    stop();
    notifier_.reset();
    if (inotify_ >= 0)
        ::close(inotify_);
}

void FileWatcher::watch(const QByteArray &path, ViewedFile &file) {
    stop();
    path_ = path;
    file_ = &file;
    std::optional<FileIdentity> opened;
    try {
        opened = file.identity();
    } catch (const std::system_error &) {
        // Told by the length alone, as a device is.
    }
    byLength_ = !opened;
    seen_ = opened ? opened : openState();
    named_ = opened ? std::optional<Node>(Node{opened->device, opened->inode}) : pathNode();
    pollAlways_ = byLength_ || !inotifyHearsAll(path_) || !startEvents();
    updatePolling();
    if (pathNode() != named_)
        QTimer::singleShot(0, this, &FileWatcher::checkNow);
}

void FileWatcher::stop() {
    ++generation_;
    pollTimer_.stop();
    holdOff_.stop();
    if (inotify_ >= 0) {
        removeWatches();
        notifier_->setEnabled(true);
    }
    file_ = nullptr;
    path_.clear();
    seen_.reset();
    named_.reset();
    byLength_ = pollAlways_ = pathIsLink_ = false;
}

FileWatcher::Method FileWatcher::method() const {
    if (!file_)
        return Method::None;
    return pollTimer_.isActive() ? Method::Poll : Method::Events;
}

void FileWatcher::checkNow() {
    if (!file_)
        return;
    drainEvents();
    decide(true);
}

bool FileWatcher::startEvents() {
    if (inotify_ < 0) {
        // One instance for the watcher's life: a watch that ends in one of its
        // own slots must not delete the notifier that called it.
        inotify_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (inotify_ < 0)
            return false;
        notifier_ = std::make_unique<QSocketNotifier>(inotify_, QSocketNotifier::Read, this);
        connect(notifier_.get(), &QSocketNotifier::activated, this, &FileWatcher::eventsReadable);
    }
    // The watch is on what the path names now: kept only where that is the open file.
    fileWd_ = ::inotify_add_watch(inotify_, path_.constData(), FileMask);
    if (fileWd_ >= 0 && pathNode() != named_) {
        ::inotify_rm_watch(inotify_, fileWd_);
        fileWd_ = -1;
    }
    armFolders();
    return true;
}

void FileWatcher::removeWatches() {
    if (fileWd_ >= 0)
        ::inotify_rm_watch(inotify_, fileWd_);
    fileWd_ = -1;
    disarm(pathFolder_);
    disarm(targetFolder_);
    // What was queued for them is no news for the next watch.
    drainEvents();
    modified_ = overflowed_ = false;
}

bool FileWatcher::drainEvents() {
    if (inotify_ < 0)
        return false;
    bool relevant = false;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(inotify_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= n;) {
            inotify_event event{};
            std::memcpy(&event, buffer + at, sizeof event);
            const char *name = buffer + at + sizeof event;
            at += ssize_t(sizeof event) + event.len;
            if (event.mask & IN_Q_OVERFLOW) {
                overflowed_ = relevant = true;
                continue;
            }
            if (fileWd_ >= 0 && event.wd == fileWd_) {
                modified_ = modified_ || (event.mask & IN_MODIFY) != 0;
                if (event.mask & IN_IGNORED)
                    fileWd_ = -1; // its file system went (a lazy unmount)
                relevant = true;
                continue;
            }
            const QByteArrayView entry(name, qsizetype(::strnlen(name, event.len)));
            for (Folder *folder : {&pathFolder_, &targetFolder_}) {
                if (folder->wd < 0 || event.wd != folder->wd)
                    continue;
                if (event.mask & IN_IGNORED)
                    folder->wd = -1;
                if ((event.mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) ||
                    entry == folder->name)
                    relevant = true;
            }
        }
    }
    return relevant;
}

void FileWatcher::eventsReadable() {
    const bool relevant = drainEvents();
    if (!file_)
        return;
    // Whatever comes in the next HoldOffMs waits for the hold-off's end.
    notifier_->setEnabled(false);
    holdOff_.start();
    if (relevant)
        decide(overflowed_);
}

void FileWatcher::holdOffEnded() {
    const bool relevant = drainEvents();
    if (!file_)
        return;
    if (!relevant) {
        notifier_->setEnabled(true);
        return;
    }
    holdOff_.start();
    decide(overflowed_);
}

void FileWatcher::decide(bool timesTell) {
    const bool modified = modified_;
    modified_ = overflowed_ = false;

    const std::optional<Node> named = pathNode();
    Naming naming = Naming::Same;
    if (named != named_)
        naming = named ? Naming::Replaced : Naming::Deleted;
    named_ = named;

    Content content = Content::Same;
    const std::optional<FileIdentity> now = openState();
    if (now && seen_) {
        const bool mtime = now->mtimeSec != seen_->mtimeSec || now->mtimeNsec != seen_->mtimeNsec;
        // A rename or an unlink changes the status-change time too, but not the bytes.
        const bool ctime = now->ctimeSec != seen_->ctimeSec || now->ctimeNsec != seen_->ctimeNsec;
        if (now->length > seen_->length)
            content = Content::Grew;
        else if (now->length < seen_->length)
            content = Content::Shrank;
        else if (modified || (timesTell && (mtime || (ctime && naming == Naming::Same))))
            content = Content::InPlace;
    }
    if (now)
        seen_ = now;

    if (inotify_ >= 0 && !pollAlways_)
        armFolders();
    updatePolling();

    // A slot may watch another file, or stop: what this decision found is then
    // no longer about the file watched.
    const uint64_t generation = generation_;
    if (content == Content::Grew)
        emit grew(now->length);
    else if (content == Content::Shrank)
        emit shrank(now->length);
    else if (content == Content::InPlace)
        emit changedInPlace();
    if (generation != generation_)
        return;
    if (naming == Naming::Replaced)
        emit replaced();
    else if (naming == Naming::Deleted)
        emit deleted();
}

void FileWatcher::armFolders() {
    armFolder(pathFolder_, path_);
    struct stat st {};
    pathIsLink_ = ::lstat(path_.constData(), &st) == 0 && S_ISLNK(st.st_mode);
    if (!pathIsLink_) {
        disarm(targetFolder_);
        return;
    }
    char *target = ::realpath(path_.constData(), nullptr);
    if (!target)
        return; // a link to nothing: the folder where its file was stays watched
    armFolder(targetFolder_, QByteArray(target));
    std::free(target);
}

void FileWatcher::armFolder(Folder &folder, const QByteArray &path) {
    const QByteArray dir = folderOf(path);
    folder.name = nameOf(path);
    struct stat st {};
    if (::stat(dir.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        disarm(folder);
        return;
    }
    const Node node{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
    if (folder.wd >= 0 && folder.node == node)
        return;
    disarm(folder);
    const int wd = ::inotify_add_watch(inotify_, dir.constData(), FolderMask);
    if (wd < 0)
        return;
    folder.wd = wd;
    folder.node = node;
}

void FileWatcher::disarm(Folder &folder) {
    // The two folders may be one, with one watch between them.
    const Folder &other = &folder == &pathFolder_ ? targetFolder_ : pathFolder_;
    if (folder.wd >= 0 && other.wd != folder.wd)
        ::inotify_rm_watch(inotify_, folder.wd);
    folder.wd = -1;
    folder.node = {};
}

void FileWatcher::updatePolling() {
    const bool heard = !pollAlways_ && fileWd_ >= 0 && pathFolder_.wd >= 0 &&
                       (!pathIsLink_ || targetFolder_.wd >= 0);
    if (!file_ || heard)
        pollTimer_.stop();
    else if (!pollTimer_.isActive())
        pollTimer_.start();
}

std::optional<FileIdentity> FileWatcher::openState() const {
    try {
        if (!byLength_)
            return file_->identity();
        FileIdentity state;
        state.length = file_->length();
        return state;
    } catch (const std::system_error &) {
        return std::nullopt;
    }
}

std::optional<FileWatcher::Node> FileWatcher::pathNode() const {
    const std::optional<FileIdentity> identity = pathIdentity(path_);
    if (!identity)
        return std::nullopt;
    return Node{identity->device, identity->inode};
}

#pragma once

#include "app/viewed_file.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <optional>

class QSocketNotifier;

/// Watches the open file on disk and tells, as signals, how it changed: the
/// open file itself (grew, shrank, changedInPlace: what the descriptor shows,
/// wherever the file is named now) and what its path names (replaced,
/// deleted). It never opens a file for writing and never reads a byte of one.
///
/// A regular file on a local file system is watched with inotify, on the file
/// and on its folder (and, for a path that is a symbolic link, on the folder of
/// the file it leads to): nothing runs while nothing changes. The first event
/// is told at once; then the watcher holds off for HoldOffMs, so that a burst
/// of writes makes one more decision at its end, not one per write. Where
/// inotify tells nothing (FUSE, network file systems, a block device, a
/// ViewedFile without an identity) or cannot be had (no inotify instance or
/// watch left), and while the path's folder is gone, the length, the times and
/// what the path names are compared once every PollMs instead.
///
/// Not seen: a rename of a folder above the path's own (the path then names
/// something else without an event), a retargeted link inside a chain of links,
/// and writes through a shared mapping (the kernel sends no event for them).
///
/// A slot may call watch() or stop() from any of the signals; the signals of
/// the decision after it are then dropped. The watcher must not be deleted
/// from one of its own slots (deleteLater is fine).
class FileWatcher final : public QObject {
    Q_OBJECT

public:
    enum class Method {
        None,   ///< not watching
        Events, ///< inotify: no timer runs while nothing changes
        Poll,   ///< a check every PollMs
    };
    static constexpr int PollMs = 1000;
    static constexpr int HoldOffMs = 20;

    explicit FileWatcher(QObject *parent = nullptr);
    ~FileWatcher() override;
    FileWatcher(const FileWatcher &) = delete;
    FileWatcher &operator=(const FileWatcher &) = delete;

    /// Starts watching file, opened from path (the bytes as given to open:
    /// names need not be UTF-8), in place of what was watched before. Changes
    /// are told from the file as it is now; where path names another file
    /// already, replaced is told soon after. file is asked its identity (a
    /// regular file: fstat) or, where it has none (a block device), its length;
    /// it must outlive the watch: call stop() before closing it.
    void watch(const QByteArray &path, ViewedFile &file);
    /// Stops watching; nothing is told after it.
    void stop();
    [[nodiscard]] Method method() const;
    [[nodiscard]] QByteArray path() const { return path_; }

    /// Compares the open file and what the path names with what was seen last,
    /// and tells any difference at once: what the poll's timer does every
    /// PollMs. A change of the modification or status-change time at the same
    /// length counts as a change in place.
    void checkNow();

signals:
    /// The open file is longer than it was: length is its length now.
    void grew(int64_t length);
    /// The open file is shorter than it was.
    void shrank(int64_t length);
    /// The open file was written without a change of its length.
    void changedInPlace();
    /// The path names another file than it did (a file renamed over it, a new
    /// file made where it named nothing, a link pointed elsewhere).
    void replaced();
    /// The path names nothing any more.
    void deleted();

private:
    /// What a path names: a file's device and inode.
    struct Node {
        uint64_t device = 0, inode = 0;
        bool operator==(const Node &) const = default;
    };
    /// An inotify watch on a folder, for the entry name in it.
    struct Folder {
        int wd = -1;
        QByteArray name;
        Node node;
    };
    enum class Content { Same, Grew, Shrank, InPlace };
    enum class Naming { Same, Replaced, Deleted };

    bool startEvents();
    void removeWatches();
    bool drainEvents();
    void eventsReadable();
    void holdOffEnded();
    void decide(bool timesTell);
    void armFolders();
    void armFolder(Folder &folder, const QByteArray &path);
    void disarm(Folder &folder);
    void updatePolling();
    [[nodiscard]] std::optional<FileIdentity> openState() const;
    [[nodiscard]] std::optional<Node> pathNode() const;

    ViewedFile *file_ = nullptr;
    QByteArray path_;
    bool byLength_ = false;   ///< no identity (a block device): its length alone
    bool pollAlways_ = false; ///< where the file lies, inotify tells nothing
    bool pathIsLink_ = false; ///< the path was a symbolic link when last checked
    int inotify_ = -1;        ///< made at the first watch by events, kept until the end
    int fileWd_ = -1;
    Folder pathFolder_;   ///< the path's own folder
    Folder targetFolder_; ///< the folder of the file a link leads to
    std::unique_ptr<QSocketNotifier> notifier_;
    QTimer pollTimer_;
    QTimer holdOff_;
    std::optional<FileIdentity> seen_; ///< the open file when last seen
    std::optional<Node> named_;        ///< what the path named when last seen
    bool modified_ = false;            ///< IN_MODIFY since the last decision
    bool overflowed_ = false;          ///< events were lost since the last decision
    uint64_t generation_ = 0;          ///< counts watch() and stop() calls
};

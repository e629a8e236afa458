#pragma once

#include "app/viewed_file.h"

#include <QByteArray>
#include <QObject>

#include <cstdint>
#include <memory>
#include <optional>

class FileWatcher;

/// The open file: one object for each file opened, from the open to the close
/// or the next open. It holds the path as the file system's bytes (a name need
/// not be valid UTF-8), the read-only descriptor behind the ViewedFile seam,
/// and the reads of every reader of the file: the display, the search, the
/// print job, the copies and the inspector. It holds no position, no page and
/// no flag of any view: each view keeps its own.
///
/// Once watchOnDisk() is called it follows the file on disk (FileWatcher):
/// a new length is told by lengthChanged as soon as the file system tells it,
/// bytes written in place by changedInPlace, and a path that names another
/// file, or none, by replacedOnDisk and deletedOnDisk. The document goes on
/// reading the file it opened, wherever it is named now.
class ViewedDocument final : public QObject {
    Q_OBJECT
public:
    /// file was opened from path, and length is its length as asked at the open.
    ViewedDocument(QByteArray path, std::unique_ptr<ViewedFile> file, int64_t length);
    ~ViewedDocument() override;

    /// OpenFileName: the path the file was opened by.
    const QByteArray &path() const { return OpenFileName; }
    /// FileNumber: the descriptor, for the readers that read blocks of their own
    /// (the search's mapped blocks, the print job's read-ahead).
    ViewedFile &file() { return *FileNumber; }

    /// The length now, asked afresh. Throws std::system_error.
    int64_t length() { return FileNumber->length(); }
    /// length(), and lengthChanged when it is another than knownLength(): what
    /// a view that shows the length asks as it shows a page.
    int64_t refreshLength();
    /// The length last told: the one asked at the open, then refreshLength's.
    int64_t knownLength() const { return knownLength_; }
    /// Reads up to n bytes at the 0-based pos into buf; fewer at the end of the
    /// file (or where it shrank meanwhile). Throws std::system_error.
    [[nodiscard]] int64_t readAt(int64_t pos, char *buf, int64_t n) {
        return FileNumber->readAt(pos, buf, n);
    }
    /// The open file's identity now; none for a block device. Throws std::system_error.
    std::optional<FileIdentity> identity() { return FileNumber->identity(); }
    /// The identity of what the path names now; none when it names nothing.
    std::optional<FileIdentity> pathIdentity() const { return ::pathIdentity(OpenFileName); }

    /// refreshLength for a part that only wants the views to follow the file
    /// before it acts: none when the length cannot be asked, which the read
    /// that follows then tells.
    std::optional<int64_t> followLength();

    /// Starts following the file on disk; it goes on until the document ends.
    void watchOnDisk();
    /// Whether the file is followed, and by inotify's events (no timer runs)
    /// rather than a check of the length every second.
    bool watchedOnDisk() const;
    bool watchedByEvents() const;
    /// Compares the file on disk with what was seen last and tells the change
    /// at once: what the once-a-second check does where there are no events.
    void checkOnDisk();

signals:
    /// The length is another than the one told before.
    void lengthChanged(qint64 length);
    /// Bytes of the file were written over, its length unchanged.
    void changedInPlace();
    /// The path names another file than the one open (renamed over, made anew).
    void replacedOnDisk();
    /// The path names nothing any more.
    void deletedOnDisk();

private:
    QByteArray OpenFileName;
    std::unique_ptr<ViewedFile> FileNumber;
    int64_t knownLength_;
    std::unique_ptr<FileWatcher> watcher_;
};

#pragma once

#include "app/viewed_file.h"

#include <QByteArray>
#include <QObject>

#include <cstdint>
#include <memory>
#include <optional>

/// The open file: one object for each file opened, from the open to the close
/// or the next open. It holds the path as the file system's bytes (a name need
/// not be valid UTF-8), the read-only descriptor behind the ViewedFile seam,
/// and the reads of every reader of the file: the display, the search, the
/// print job, the copies and the inspector. It holds no position, no page and
/// no flag of any view: each view keeps its own.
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

signals:
    /// The length is another than the one told before.
    void lengthChanged(qint64 length);

private:
    QByteArray OpenFileName;
    std::unique_ptr<ViewedFile> FileNumber;
    int64_t knownLength_;
};

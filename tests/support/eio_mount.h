#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>

/// A FUSE file system holding one file, eio.bin, whose reads fail with EIO
/// wherever they touch a chosen range: a failing disk as the viewer sees it.
/// Byte i of the file is i % 256; truncate(2) sets its length and utimensat(2)
/// its modification time, as another program would change it. Mounting needs
/// /dev/fuse and the right to mount (root, or fusermount3); where either is
/// missing, mount() says why.
class EioMount {
public:
    EioMount() = default;
    ~EioMount();
    EioMount(const EioMount &) = delete;
    EioMount &operator=(const EioMount &) = delete;

    /// Mounts the file system; false with skipReason() set where it cannot.
    bool mount(int64_t size, int64_t failFrom, int64_t failTo);
    QString skipReason() const { return reason_; }
    QByteArray filePath() const;

private:
    void unmount();

    QTemporaryDir dir_;
    QProcess process_;
    QString reason_;
};

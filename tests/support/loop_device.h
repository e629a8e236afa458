#pragma once

#include <QByteArray>
#include <QString>

/// A loop device over a file: a block device as the viewer sees a disk.
/// Attaching needs root, /dev/loop-control and losetup; where one is missing,
/// attach() says why. The device is detached when the object ends.
class LoopDevice {
public:
    LoopDevice() = default;
    ~LoopDevice();
    LoopDevice(const LoopDevice &) = delete;
    LoopDevice &operator=(const LoopDevice &) = delete;

    /// Attaches the first free loop device to file; false with skipReason() set
    /// where it cannot.
    bool attach(const QByteArray &file);
    QString skipReason() const { return reason_; }
    /// The device node, e.g. /dev/loop3.
    QByteArray path() const { return path_; }

private:
    QByteArray path_;
    QString reason_;
};

/// The bytes of a test disk: 1 MiB + 512 bytes of i % 256, and a marker at
/// 0x80010 that no other page holds.
QByteArray diskBytes();

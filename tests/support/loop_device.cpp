/*
 * Attaches a loop device to a file through the losetup tool and detaches it again in the
 * destructor. The two halves meet in path_: a non-empty path_ is what makes the destructor run
 * losetup -d. A step of attach() that fails leaves its reason in reason_ and returns false, so a
 * test can skip itself with that text.
 */
#include "support/loop_device.h"

#include "support/recorders.h"

#include <QFile>
#include <QProcess>

#include <sys/stat.h>
#include <unistd.h>

LoopDevice::~LoopDevice() {
    if (!path_.isEmpty())
        QProcess::execute(QStringLiteral("losetup"),
                          {QStringLiteral("-d"), QFile::decodeName(path_)});
}

bool LoopDevice::attach(const QByteArray &file) {
    if (::geteuid() != 0) {
        reason_ = QStringLiteral("attaching a loop device needs root");
        return false;
    }
    if (::access("/dev/loop-control", R_OK | W_OK) != 0) {
        reason_ =
            QStringLiteral("no usable /dev/loop-control here (a container without loop devices?)");
        return false;
    }
    QProcess losetup;
    losetup.start(QStringLiteral("losetup"),
                  {QStringLiteral("--find"), QStringLiteral("--show"), QFile::decodeName(file)});
    if (!losetup.waitForStarted(5000)) {
        reason_ = QStringLiteral("losetup cannot be started (util-linux missing?)");
        return false;
    }
    if (!losetup.waitForFinished(30000) || losetup.exitStatus() != QProcess::NormalExit ||
        losetup.exitCode() != 0) {
        reason_ = QStringLiteral("losetup found no free loop device: ") +
                  QString::fromLocal8Bit(losetup.readAllStandardError()).trimmed();
        return false;
    }
    const QByteArray device = losetup.readAllStandardOutput().trimmed();
    struct stat st {};
    // The printed name counts as a device only once stat finds a block node there.
    if (device.isEmpty() || ::stat(device.constData(), &st) != 0 || !S_ISBLK(st.st_mode)) {
        reason_ = QStringLiteral("losetup named no block device: ") + QFile::decodeName(device);
        if (!device.isEmpty())
            path_ = device; // detached all the same
        return false;
    }
    path_ = device;
    return true;
}

QByteArray diskBytes() {
    QByteArray bytes = countingBytes(1024 * 1024 + 512);
    // The marker is exactly 10 characters long, so the replacement shifts no later byte and the
    // size stays 1049088.
    bytes.replace(0x80010, 10, "at 0x80010");
    return bytes;
}

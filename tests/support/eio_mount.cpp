/*
 * Starts a helper program that mounts a test file system on a temporary folder, and stops it
 * again. mount() checks what it needs, starts the helper, then polls until the file shows up with
 * the requested size. Each failure leaves its reason in reason_.
 */
#include "support/eio_mount.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

EioMount::~EioMount() {
    // Runs before the members are destroyed, so the unmount is tried before dir_ removes its
    // folder.
    unmount();
}

QByteArray EioMount::filePath() const {
    return QFile::encodeName(dir_.path() + QStringLiteral("/eio.bin"));
}

bool EioMount::mount(int64_t size, int64_t failFrom, int64_t failTo) {
    const QString program = QStringLiteral(NIBBLER_EIO_FS);
    if (program.isEmpty()) {
        reason_ = QStringLiteral("built without libfuse3 (install libfuse3-dev)");
        return false;
    }
    // Only a probe of access; the descriptor is closed again at once.
    const int fuse = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
    if (fuse < 0) {
        reason_ = QStringLiteral("/dev/fuse cannot be opened here");
        return false;
    }
    ::close(fuse);
    if (!dir_.isValid()) {
        reason_ = QStringLiteral("no temporary folder for the mount point");
        return false;
    }
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(program, {QString::number(size), QString::number(failFrom),
                             QString::number(failTo), dir_.path()});
    if (!process_.waitForStarted(5000)) {
        reason_ = QStringLiteral("the FUSE helper did not start: ") + process_.errorString();
        return false;
    }
    // The file appears once the kernel has the mount; the helper ends at once
    // when it may not mount.
    QElapsedTimer waited;
    waited.start();
    struct stat st {};
    while (waited.elapsed() < 10000) {
        if (::stat(filePath().constData(), &st) == 0 && st.st_size == size)
            return true;
        // Also the pause between two checks, up to 20 ms; true means the helper has ended.
        if (process_.waitForFinished(20)) {
            reason_ = QStringLiteral("this user may not mount a FUSE file system here");
            return false;
        }
    }
    reason_ = QStringLiteral("the FUSE file system did not appear within 10 s");
    unmount();
    return false;
}

void EioMount::unmount() {
    if (process_.state() == QProcess::NotRunning)
        return;
    process_.terminate(); // the helper unmounts on SIGTERM
    if (!process_.waitForFinished(5000)) {
        // Detach the folder before the kill, since a killed helper cannot unmount and would leave
        // a dead mount behind.
        QProcess::execute(QStringLiteral("fusermount3"), {QStringLiteral("-u"), dir_.path()});
        process_.kill();
        process_.waitForFinished(2000);
    }
}

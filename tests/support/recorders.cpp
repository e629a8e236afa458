#include "support/recorders.h"

#include <QFile>

#include <system_error>

std::vector<RecordingSurface::Op> RecordingSurface::textOps() const {
    std::vector<Op> result;
    for (const Op &op : ops)
        if (op.kind == Op::Text)
            result.push_back(op);
    return result;
}

int RecordingSurface::count(Op::Kind kind) const {
    int n = 0;
    for (const Op &op : ops)
        n += op.kind == kind;
    return n;
}

void FakeViewerUi::setScrollRange(int min, int max, int smallStep, int largeStep) {
    minimum = min;
    maximum = max;
    smallChange = smallStep;
    largeChange = largeStep;
    if (value > maximum)
        setScrollValue(maximum);
}

void FakeViewerUi::setScrollValue(int v) {
    v = std::clamp(v, minimum, maximum);
    if (v == value)
        return;
    value = v;
    if (onScrollChange)
        onScrollChange(v);
}

void FakeViewerUi::setSpeedValue(int v) {
    if (v == speed)
        return;
    speed = v;
    if (onSpeedChange)
        onSpeedChange(v);
}

bool FakeViewerUi::chooseOpenFile(QByteArray &path, QString &title) {
    ++dialogShown;
    if (dialogCancelled)
        return false;
    path = dialogPath;
    title = dialogTitle;
    return true;
}

int64_t FailingFile::length() {
    if (failLengthWith)
        throw std::system_error(failLengthWith, std::generic_category());
    return inner_->length();
}

int64_t FailingFile::readAt(int64_t pos, char *buf, int64_t n) {
    ++reads;
    if (failReadsWith)
        throw std::system_error(failReadsWith, std::generic_category());
    return inner_->readAt(pos, buf, n);
}

std::unique_ptr<ViewedFile> FaultyFileSystem::openReadOnly(const QByteArray &path) {
    if (failOpenWith)
        throw std::system_error(failOpenWith, std::generic_category());
    auto file = std::make_unique<FailingFile>(real_.openReadOnly(path));
    lastOpened = file.get();
    return file;
}

QByteArray writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write test file %s", qPrintable(path));
    file.write(bytes);
    file.close();
    return QFile::encodeName(path);
}

QByteArray countingBytes(int64_t length) {
    QByteArray bytes(length, Qt::Uninitialized);
    for (int64_t i = 0; i < length; ++i)
        bytes[static_cast<qsizetype>(i)] = static_cast<char>(i & 0xFF);
    return bytes;
}

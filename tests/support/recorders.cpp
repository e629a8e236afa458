/*
 * Stands in for the screen, the main window and the file system in tests. The surface logs each
 * drawing call in ops and also keeps rows_, the text the picture would show line by line, so a
 * test can check the calls or their result. The file classes throw std::system_error with a chosen
 * errno, or else pass the call on to the real file.
 */
#include "support/recorders.h"

#include <QFile>

#include <system_error>

void RecordingSurface::clear() {
    ops.push_back({Op::Clear, 0, 0, 0, 0, {}, 0});
    rows_.fill(QByteArray());
}

void RecordingSurface::scrollPixels(int dy, int areaHeight) {
    ops.push_back({Op::Scroll, 0, dy, 0, areaHeight, {}, 0});
    // The freed rows keep what they showed, as on the real picture; rows
    // below the area stay.
    const int n = std::min(static_cast<int>(rows_.size()), areaHeight / lineHeight_);
    const int by = dy / lineHeight_;
    // The copy is needed because a downward scroll would otherwise read rows already overwritten.
    // With 15-pixel lines and dy 30, row 2 takes old row 0, and rows 0 and 1 stay.
    const QList<QByteArray> before = rows_;
    for (int row = 0; row < n; ++row) {
        const int from = row - by;
        if (from >= 0 && from < n)
            rows_[row] = before[from];
    }
}

void RecordingSurface::fillRect(int x, int y, int w, int h, uint32_t colour) {
    ops.push_back({Op::Fill, x, y, w, h, {}, colour});
    // A row is blanked when the fill overlaps its height at all, whatever x and w are: with
    // 15-pixel lines, y 15 and h 15 clear row 1 but not rows 0 or 2.
    for (int row = 0; row < rows_.size(); ++row)
        if (row * lineHeight_ < y + h && (row + 1) * lineHeight_ > y)
            rows_[row].clear();
}

void RecordingSurface::drawText(int x, int y, QByteArrayView text, uint32_t colour) {
    ops.push_back({Op::Text, x, y, 0, 0, text.toByteArray(), colour});
    const int row = y / lineHeight_;
    if (row >= 0 && row < rows_.size())
        rows_[row] = text.startsWith(' ') ? text.sliced(1).toByteArray() : text.toByteArray();
    if (onDrawText)
        onDrawText();
}

void RecordingSurface::drawMarkedText(int x, int y, QByteArrayView text, uint32_t colour,
                                      std::span<const TextMark> marks) {
    drawText(x, y, text, colour);
    // drawText has pushed the op and run onDrawText by now, so that hook sees no marks yet and
    // must not push an op itself.
    ops.back().marks.assign(marks.begin(), marks.end());
}

QList<QByteArray> RecordingSurface::shownLines() const {
    QList<QByteArray> lines;
    for (const QByteArray &row : rows_)
        if (!row.isEmpty())
            lines.push_back(row);
    return lines;
}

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
    // The new limits are stored first because setScrollValue clamps to them: value 80 under a new
    // maximum of 50 becomes 50 and is reported.
    if (value > maximum)
        setScrollValue(maximum);
}

void FakeViewerUi::setScrollValue(int v) {
    v = std::clamp(v, minimum, maximum);
    if (v == value)
        return;
    // Stored before the hook runs, so a hook that sets the same value again returns at once.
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
    // Failed reads count too, while bytesRead grows only on success.
    ++reads;
    if (failReadsWith)
        throw std::system_error(failReadsWith, std::generic_category());
    const int64_t got = inner_->readAt(pos, buf, n);
    bytesRead += got;
    return got;
}

std::unique_ptr<ViewedFile> FaultyFileSystem::openReadOnly(const QByteArray &path) {
    if (failOpenWith)
        throw std::system_error(failOpenWith, std::generic_category());
    auto file = std::make_unique<FailingFile>(real_.openReadOnly(path));
    // The caller owns the file, so lastOpened is valid only while the caller keeps it.
    lastOpened = file.get();
    return file;
}

QByteArray writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write test file %s", qPrintable(path));
    file.write(bytes);
    // Closing flushes the buffered bytes, so whoever opens the path next sees them.
    file.close();
    return QFile::encodeName(path);
}

QByteArray countingBytes(int64_t length) {
    QByteArray bytes(length, Qt::Uninitialized);
    for (int64_t i = 0; i < length; ++i)
        bytes[static_cast<qsizetype>(i)] = static_cast<char>(i & 0xFF);
    return bytes;
}

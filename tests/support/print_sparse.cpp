/*
 * Serves sparse data from memory and creates real sparse files. The in-memory searches stop at the
 * first stretch that fits, so they rely on data_ being sorted by offset.
 */
#include "support/print_sparse.h"

#include <QFile>

#include <algorithm>
#include <cstring>

int64_t FakeSparseFile::readAt(int64_t pos, char *buf, int64_t n) {
    if (n <= 0 || pos >= length_)
        return 0;
    // Limiting n before adding keeps pos + n from overflowing near 2^63.
    const int64_t end = pos + std::min(n, length_ - pos);
    std::memset(buf, 0, static_cast<size_t>(end - pos));
    for (const SparseData &d : data_) {
        // Copies just the overlap: a read of 100 to 200 with data at 150 to 250 takes 50 bytes to
        // buf + 50.
        const int64_t from = std::max(pos, d.offset);
        const int64_t to = std::min<int64_t>(end, d.offset + d.bytes.size());
        if (from < to)
            std::memcpy(buf + (from - pos), d.bytes.constData() + (from - d.offset),
                        static_cast<size_t>(to - from));
    }
    return end - pos;
}

std::optional<int64_t> FakeSparseFile::nextDataAt(int64_t pos) {
    for (const SparseData &d : data_) {
        if (pos < d.offset + d.bytes.size())
            return std::max(pos, d.offset);
    }
    return std::max(pos, length_); // only a hole follows
}

// Stretches that touch count as one: with data at 0 to 10 and 10 to 20, position 5 gives 20.
std::optional<int64_t> FakeSparseFile::nextHoleAt(int64_t pos) {
    for (const SparseData &d : data_) {
        if (pos < d.offset)
            return pos;
        if (pos < d.offset + d.bytes.size())
            pos = d.offset + d.bytes.size(); // the data runs on to here
    }
    return std::min(pos, length_);
}

bool writeSparseFile(const QByteArray &path, int64_t length, const QList<SparseData> &data) {
    QFile file(QFile::decodeName(path));
    // Truncating first discards old content, so resize() leaves zeros throughout.
    if (!file.open(QIODevice::ReadWrite | QIODevice::Truncate) || !file.resize(length))
        return false;
    for (const SparseData &d : data) {
        if (!file.seek(d.offset) || file.write(d.bytes) != d.bytes.size())
            return false;
    }
    return true;
}

std::unique_ptr<QTemporaryDir> hugeFileDir() {
    auto dir = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/nibbler-test-XXXXXX"));
    if (!dir->isValid())
        return nullptr;
    return dir;
}

#pragma once

#include "app/viewed_file.h"

#include <QByteArray>
#include <QList>
#include <QTemporaryDir>

#include <cstdint>
#include <memory>

/// Bytes written at an offset of a sparse file.
struct SparseData {
    int64_t offset = 0;
    QByteArray bytes;
};

/// A sparse file in memory: zeros everywhere but in its data, and a hole
/// wherever no data lies (holes need not be aligned).
class FakeSparseFile final : public ViewedFile {
public:
    FakeSparseFile(int64_t length, QList<SparseData> data)
        : length_(length)
        , data_(std::move(data)) {}
    int64_t length() override { return length_; }
    int64_t readAt(int64_t pos, char *buf, int64_t n) override;
    std::optional<int64_t> nextDataAt(int64_t pos) override;
    std::optional<int64_t> nextHoleAt(int64_t pos) override;

private:
    int64_t length_;
    QList<SparseData> data_; ///< by offset, not overlapping
};

/// Another file, its reads counted; with reportHoles false it tells no holes,
/// so a job on it reads every line.
class CountingFile final : public ViewedFile {
public:
    CountingFile(std::unique_ptr<ViewedFile> inner, bool reportHoles)
        : inner_(std::move(inner))
        , reportHoles_(reportHoles) {}
    int64_t length() override { return inner_->length(); }
    int64_t readAt(int64_t pos, char *buf, int64_t n) override {
        const int64_t got = inner_->readAt(pos, buf, n);
        bytesRead += got;
        return got;
    }
    std::optional<FileIdentity> identity() override { return inner_->identity(); }
    std::optional<int64_t> nextDataAt(int64_t pos) override {
        return reportHoles_ ? inner_->nextDataAt(pos) : std::nullopt;
    }
    std::optional<int64_t> nextHoleAt(int64_t pos) override {
        return reportHoles_ ? inner_->nextHoleAt(pos) : std::nullopt;
    }

    int64_t bytesRead = 0;

private:
    std::unique_ptr<ViewedFile> inner_;
    bool reportHoles_;
};

/// Makes path a sparse file of the given length holding data. False on failure.
bool writeSparseFile(const QByteArray &path, int64_t length, const QList<SparseData> &data);

/// A temporary folder on tmpfs (/dev/shm), where a sparse file may be as long
/// as 2^63 - 1 bytes (a disk's file system stops far below); none where the
/// machine has no such folder.
std::unique_ptr<QTemporaryDir> hugeFileDir();

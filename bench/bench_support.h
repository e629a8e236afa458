#pragma once

#include "app/message_service.h"
#include "app/viewed_document.h"
#include "app/viewed_file.h"
#include "search/file_search.h"
#include "view/display_surface.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <algorithm>
#include <cstdint>

/// The data file at path, made once: when it does not hold size bytes yet, it
/// is emptied and fill(QFile &) gives it them. Returns path, or nothing when the
/// file cannot be made or does not come to size bytes.
template <typename Fill> QByteArray benchFileAt(const QByteArray &path, int64_t size, Fill fill) {
    QFile file(QFile::decodeName(path));
    if (file.size() == size)
        return path;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    fill(file);
    file.close();
    return file.size() == size ? path : QByteArray();
}

/// The data file name in the temporary folder, made once as benchFileAt makes it.
template <typename Fill> QByteArray benchFile(const QString &name, int64_t size, Fill fill) {
    return benchFileAt(QFile::encodeName(QDir::tempPath() + QLatin1Char('/') + name), size, fill);
}

/// size bytes of letters, blanks and line ends (no "q"), with text every
/// `every` bytes when given; made once in the temporary folder.
inline QByteArray lettersFile(const QString &name, int64_t size, const QByteArray &text = {},
                              int64_t every = 0) {
    return benchFile(name, size, [=](QFile &file) {
        static constexpr char letters[] = "abcdefghijklmnoprstuvwxyzABCDEFGHIJKLMNOPRSTUVWXYZ  ";
        constexpr int letterCount = sizeof(letters) - 1;
        uint64_t seed = 0x9E3779B97F4A7C15ULL;
        QByteArray chunk(1 << 20, Qt::Uninitialized);
        for (int64_t written = 0; written < size; written += chunk.size()) {
            for (qsizetype i = 0; i < chunk.size(); ++i) {
                seed ^= seed << 13;
                seed ^= seed >> 7;
                seed ^= seed << 17;
                chunk[i] = i % 80 == 79 ? '\n' : letters[(seed >> 32) % letterCount];
            }
            for (int64_t at = every > 0 ? (written + every - 1) / every * every : size;
                 at < written + chunk.size(); at += every) {
                const qsizetype i = at - written;
                const qsizetype n = std::min<qsizetype>(text.size(), chunk.size() - i);
                chunk.replace(i, n, text.left(n));
            }
            file.write(chunk);
        }
    });
}

/// The length of the sparse file the display's benchmarks page through.
constexpr int64_t TenGiB = int64_t(10) * 1024 * 1024 * 1024;

/// A sparse file of the given length in the temporary folder, made once.
inline QByteArray sparseBenchFile(int64_t length) {
    return benchFile(QStringLiteral("nibbler-bench-sparse-%1.bin").arg(length), length,
                     [length](QFile &file) { file.resize(length); });
}

/// Opens path from the real file system as a document. Throws what the open throws.
inline std::unique_ptr<ViewedDocument> openDocument(const QByteArray &path) {
    std::unique_ptr<ViewedFile> file = PosixFileSystem().openReadOnly(path);
    const int64_t length = file->length();
    return std::make_unique<ViewedDocument>(path, std::move(file), length);
}

/// Messages nobody sees: a benchmark never stops for a box.
class SilentMessages final : public MessageService {
public:
    void beep() override {}
    int MBox3DShow(const QString &, int, const QString &) override { return IdOk; }
};

/// A display that draws nothing, for runs that only format lines.
class NullSurface final : public DisplaySurface {
public:
    int width() const override { return 545; }
    int height() const override { return 243; }
    int textHeight() const override { return 15; }
    void clear() override {}
    void scrollPixels(int, int) override {}
    void fillRect(int, int, int, int, uint32_t) override {}
    void drawText(int, int, QByteArrayView, uint32_t) override {}
};

/// A walk over the file that no one watches and no one cancels.
class UnwatchedProgress final : public SearchProgress {
public:
    bool checkpoint(int64_t, int64_t) override { return true; }
};

#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <cstdint>
#include <unistd.h>

/// A sparse file of the given length in the temporary folder, made once.
inline QByteArray sparseBenchFile(int64_t length) {
    const QByteArray path = QFile::encodeName(
        QDir::tempPath() + QStringLiteral("/nibbler-bench-sparse-%1.bin").arg(length));
    QFile file(QFile::decodeName(path));
    if (file.size() != length) {
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.close();
        if (::truncate(path.constData(), length) != 0)
            return {};
    }
    return path;
}

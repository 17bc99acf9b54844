#pragma once

// Readers that take a file get the fuzzer's bytes through one scratch file.

#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace fuzz {

inline QString writeInput(const uint8_t *data, size_t size, const QString &name)
{
    static QTemporaryDir dir;
    const QString file = dir.path() + QLatin1Char('/') + name;
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        out.write(reinterpret_cast<const char *>(data), static_cast<qint64>(size)) != static_cast<qint64>(size))
        std::abort();
    return file;
}

} // namespace fuzz

// The bank-source reader of `qbank build`: any file, however broken, is read
// to the end and either accepted or refused with a message naming the file;
// it never crashes the tool.

#include "tools/qbank/BankSource.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/source.json");
    {
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        out.write(reinterpret_cast<const char *>(data), static_cast<qint64>(size));
    }
    const qbank::LoadResult result = qbank::loadSourceFiles({file});
    for (const qbank::SourceError &e : result.errors)
        if (e.text.isEmpty())
            std::abort(); // every refusal says why
    return 0;
}

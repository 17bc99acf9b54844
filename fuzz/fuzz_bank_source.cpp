// The bank-source reader of `qbank build`: any file, however broken, is read
// to the end and either accepted or refused with a message naming the file;
// it never crashes the tool.

#include "fuzz/FuzzInput.h"
#include "tools/qbank/BankSource.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString file = fuzz::writeInput(data, size, QStringLiteral("source.json"));
    const qbank::LoadResult result = qbank::loadSourceFiles({file});
    for (const qbank::SourceError &e : result.errors)
        if (e.text.isEmpty())
            std::abort(); // every refusal says why
    return 0;
}

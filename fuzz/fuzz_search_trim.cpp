// The search text trimming: any text the user types or pastes comes back
// without blanks or control characters at either end, and trimming twice
// changes nothing.

#include "collections/Search.h"

#include <QString>

#include <cstdint>
#include <cstdlib>

namespace {
bool trimmable(QChar c)
{
    return c.isSpace() || c.category() == QChar::Other_Control || c == QChar(0x3000);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QString once = collections::trimSearchText(text);
    if (collections::trimSearchText(once) != once)
        std::abort();
    if (!once.isEmpty() && (trimmable(once.front()) || trimmable(once.back())))
        std::abort();
    if (!text.contains(once))
        std::abort(); // trimming only takes from the ends
    return 0;
}

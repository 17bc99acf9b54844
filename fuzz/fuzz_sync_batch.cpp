// Batch files from the shared folder: whatever a file holds, it is refused
// with a reason or read; one that is read writes back to a file that reads
// the same, and it never crashes or takes memory its size does not justify.

#include "sync/Batch.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

namespace {

const QString kFolder = QStringLiteral("0123456789abcdef0123456789abcdef");
const QString kOwn = QStringLiteral("fedcba9876543210fedcba9876543210");

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const syncing::Decoded d = syncing::decodeBatch(bytes, kFolder, kOwn);
    if (!d.batch) {
        if (d.refusal.isEmpty())
            std::abort(); // refused without a reason
        return 0;
    }
    const syncing::Decoded again = syncing::decodeBatch(syncing::encodeBatch(*d.batch), kFolder, kOwn);
    if (!again.batch || !(*again.batch == *d.batch))
        std::abort();
    return 0;
}

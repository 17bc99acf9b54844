// The date reader of the update check: a downloaded Predate.ini is whatever
// the server (or a portal in front of it) sent. Any bytes are read without
// a crash, and the verdict compares the date read with the installed one.

#include "app/UpdateCheck.h"
#include "fuzz/FuzzInput.h"

#include <QDate>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString file = fuzz::writeInput(data, size, QStringLiteral("tmp.ini"));
    const QString date = app::versionDate(file, QDate(2026, 12, 13));
    // A date is never newer than itself.
    if (app::isNewerVersion(date, date))
        std::abort();
    // The reader of the download gives a real date or nothing at all.
    const QString remote = app::remoteVersionDate(file);
    if (!remote.isEmpty() && !QDate::fromString(remote, QStringLiteral("yyyy-MM-dd")).isValid())
        std::abort();
    return 0;
}

#pragma once

#include <QString>

namespace app {

// One copy of the program per user session. The lock is an flock() on a file
// in the runtime folder: the kernel drops it when the holder ends in any way,
// so a crashed copy never blocks the next start. The descriptor is kept open
// for the life of the process on purpose.
//
// True when this process may run. When the lock file cannot be created at all
// the program runs (a broken runtime folder must not lock the user out).
bool CheckSingleInstance(const QString &name = QStringLiteral("QM_MUTEX"));

// The lock file used for `name`; the environment variable ZHITU_INSTANCE_DIR
// moves it (tests use their own folder so a running copy is not disturbed).
QString instanceLockPath(const QString &name);

} // namespace app

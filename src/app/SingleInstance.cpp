#include "app/SingleInstance.h"

#include "app/AppLog.h"
#include "base/Log.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace app {

QString instanceLockPath(const QString &name)
{
    QString dir = qEnvironmentVariable("ZHITU_INSTANCE_DIR");
    if (dir.isEmpty())
        dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    return QDir(dir).filePath(name + QStringLiteral("-") + QString::number(getuid()) + QStringLiteral(".lock"));
}

bool CheckSingleInstance(const QString &name)
{
    const QByteArray path = QFile::encodeName(instanceLockPath(name));
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        qCWarning(lcApp) << "single-instance lock file cannot be created:" << path << strerror(errno);
        return true;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        return true; // held until the process ends; the descriptor is never closed
    const bool taken = errno == EWOULDBLOCK;
    ::close(fd);
    if (!taken)
        qCWarning(lcApp) << "single-instance lock failed:" << strerror(errno);
    return !taken;
}

} // namespace app

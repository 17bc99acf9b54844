#include "app/SingleInstance.h"

#include "app/AppLog.h"
#include "base/Clock.h"
#include "base/Log.h"
#include "ui/Dialogs.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QSysInfo>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace app {

namespace {

// A lock this process holds. Its descriptor stays open for the life of the
// process: closing it would let the lock go.
struct HeldLock {
    dev_t device;
    ino_t inode;
    int fd;
    LockHolder self;
};

std::vector<HeldLock> &heldLocks()
{
    static std::vector<HeldLock> held;
    return held;
}

const HeldLock *findHeld(const struct stat &st)
{
    for (const HeldLock &h : heldLocks())
        if (h.device == st.st_dev && h.inode == st.st_ino)
            return &h;
    return nullptr;
}

QString userName()
{
    if (const passwd *pw = ::getpwuid(::getuid()); pw && pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    const QString fromEnvironment = qEnvironmentVariable("USER");
    return fromEnvironment.isEmpty() ? QString::number(::getuid()) : fromEnvironment;
}

LockHolder thisProcess(const QString &session)
{
    LockHolder h;
    h.pid = ::getpid();
    h.user = userName();
    h.host = QSysInfo::machineHostName();
    h.since = base::Clock::now();
    h.session = session;
    return h;
}

// The file's text: one "key=value" line each, so that a person reading the
// file sees who holds the folder too.
QByteArray recordBytes(const LockHolder &h)
{
    const auto line = [](const char *key, const QString &value) {
        QByteArray v = value.toUtf8();
        v.replace('\n', ' ');
        return QByteArray(key) + '=' + v + '\n';
    };
    return line("pid", QString::number(h.pid)) + line("user", h.user) + line("host", h.host) +
           line("since", h.since.toOffsetFromUtc(h.since.offsetFromUtc()).toString(Qt::ISODate)) +
           line("session", h.session);
}

LockHolder parseRecord(const QByteArray &bytes)
{
    LockHolder h;
    for (const QByteArray &line : bytes.split('\n')) {
        const qsizetype eq = line.indexOf('=');
        if (eq <= 0)
            continue;
        const QByteArray key = line.left(eq);
        const QString value = QString::fromUtf8(line.mid(eq + 1));
        if (key == "pid")
            h.pid = value.toLongLong();
        else if (key == "user")
            h.user = value;
        else if (key == "host")
            h.host = value;
        else if (key == "since")
            h.since = QDateTime::fromString(value, Qt::ISODate);
        else if (key == "session")
            h.session = value;
    }
    return h;
}

// Read through the descriptor already open: a second descriptor, once
// closed, would drop a lock this process holds on the file.
LockHolder readRecord(int fd)
{
    char buffer[4096];
    const ssize_t n = ::pread(fd, buffer, sizeof buffer, 0);
    return n > 0 ? parseRecord(QByteArray(buffer, static_cast<qsizetype>(n))) : LockHolder();
}

void writeRecord(int fd, const LockHolder &h)
{
    const QByteArray bytes = recordBytes(h);
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, bytes.constData(), static_cast<size_t>(bytes.size()), 0) != bytes.size())
        qCWarning(lcApp) << "the data folder's lock file does not name this program:" << strerror(errno);
}

// 0: nobody holds the file; -1: somebody whose process the kernel does not
// tell (a lock of another machine); else that process.
qint64 lockOwner(int fd)
{
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    if (::fcntl(fd, F_GETLK, &fl) != 0 || fl.l_type == F_UNLCK)
        return 0;
    return fl.l_pid > 0 ? fl.l_pid : -1;
}

bool signalPending(const QByteArray &status, int signal)
{
    const quint64 bit = quint64(1) << (signal - 1);
    for (const QByteArray &line : status.split('\n'))
        if (line.startsWith("SigPnd:") || line.startsWith("ShdPnd:"))
            if (line.mid(7).trimmed().toULongLong(nullptr, 16) & bit)
                return true;
    return false;
}

constexpr int kSecondLookMs = 20;

// Looked at twice: for a moment after taking the kill, a process shows
// neither the signal nor its way out.
bool endingAtSecondLook(qint64 pid)
{
    if (processIsEnding(pid))
        return true;
    QThread::msleep(kSecondLookMs);
    return processIsEnding(pid);
}

} // namespace

QString dataFolderLockPath(const QString &dataPath)
{
    return QDir(dataPath).filePath(QStringLiteral("data/Qm_Data.lock"));
}

QString sessionFolder()
{
    QString dir = qEnvironmentVariable("ZHITU_INSTANCE_DIR");
    if (dir.isEmpty())
        dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    return dir;
}

QString sessionAddress(const QString &dataPath)
{
    QString folder = QDir(dataPath).canonicalPath();
    if (folder.isEmpty())
        folder = QDir::cleanPath(QDir(dataPath).absolutePath());
    // Short enough for a socket address whatever the folder's name.
    const QByteArray digest =
        QCryptographicHash::hash(QFile::encodeName(folder), QCryptographicHash::Sha1).toHex().left(16);
    return QDir(sessionFolder()).filePath(QStringLiteral("zhituxue-%1-%2").arg(::getuid()).arg(QLatin1String(digest)));
}

bool processIsEnding(qint64 pid)
{
    if (pid <= 0)
        return false;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        if (::kill(static_cast<pid_t>(pid), 0) == 0)
            return false;
        return errno == ESRCH;
    }
    const QByteArray line = stat.readAll();
    // "pid (name) state ppid pgrp session tty tpgid flags …"; the name may hold anything.
    const qsizetype nameEnd = line.lastIndexOf(')');
    if (nameEnd < 0)
        return false;
    const QList<QByteArray> fields = line.mid(nameEnd + 2).split(' ');
    if (fields.size() < 7 || fields[0].isEmpty())
        return false;
    const char state = fields[0].at(0);
    if (state == 'Z' || state == 'X' || state == 'x')
        return true;
    constexpr quint64 kExiting = 0x4; // the kernel's PF_EXITING: closing its files
    if (fields[6].toULongLong() & kExiting)
        return true;
    // Killed a moment ago: the signal waits for the process to run.
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    return status.open(QIODevice::ReadOnly) && signalPending(status.readAll(), SIGKILL);
}

LockAttempt lockDataFolder(const QString &lockFile, const QString &session, int endingWaitMs)
{
    LockAttempt attempt;
    const QString folder = QFileInfo(lockFile).absolutePath();
    if (!QDir().mkpath(folder)) {
        attempt.error = QStringLiteral("cannot make %1").arg(folder);
        return attempt;
    }
    const QByteArray path = QFile::encodeName(lockFile);
    struct stat st {};
    if (::stat(path.constData(), &st) == 0) {
        if (const HeldLock *own = findHeld(st)) {
            attempt.outcome = LockOutcome::Held;
            attempt.holder = own->self;
            return attempt;
        }
    }
    bool created = true;
    int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST) {
        created = false;
        fd = ::open(path.constData(), O_RDWR | O_CLOEXEC);
    }
    if (fd < 0) {
        const int openError = errno;
        // A file this user may only read still tells whether someone holds it.
        const int readOnly = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        if (readOnly >= 0) {
            const qint64 owner = lockOwner(readOnly);
            if (owner != 0) {
                attempt.outcome = LockOutcome::Held;
                attempt.holder = readRecord(readOnly);
                ::close(readOnly);
                return attempt;
            }
            ::close(readOnly);
        }
        attempt.error = QStringLiteral("%1: %2").arg(lockFile, QString::fromLocal8Bit(strerror(openError)));
        return attempt;
    }
    if (created) {
        // Whoever may write in the folder may lock it: where a group shares
        // the folder (a portable copy on a shared drive), it shares the lock.
        struct stat dir {};
        if (::stat(QFile::encodeName(folder).constData(), &dir) == 0)
            ::fchmod(fd, dir.st_mode & 0666);
    }

    const QString host = QSysInfo::machineHostName();
    const QDeadlineTimer deadline(endingWaitMs);
    for (;;) {
        struct flock fl {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        if (::fcntl(fd, F_SETLK, &fl) == 0) {
            attempt.outcome = LockOutcome::Taken;
            attempt.holder = readRecord(fd);
            const LockHolder self = thisProcess(session);
            writeRecord(fd, self);
            ::fstat(fd, &st);
            heldLocks().push_back({st.st_dev, st.st_ino, fd, self});
            return attempt;
        }
        if (errno != EACCES && errno != EAGAIN) {
            attempt.error = QStringLiteral("%1: %2").arg(lockFile, QString::fromLocal8Bit(strerror(errno)));
            ::close(fd);
            return attempt;
        }
        const qint64 owner = lockOwner(fd);
        if (owner == 0)
            continue; // let go between the two calls
        LockHolder holder = readRecord(fd);
        // The kernel's word on the process beats the file's, which a holder
        // that has just taken the lock may not have written yet; a process
        // of another machine is only known by the file.
        const bool onThisMachine = holder.host.isEmpty() || holder.host == host;
        if (owner > 0 && onThisMachine) {
            holder.pid = owner;
            if (!deadline.hasExpired() && endingAtSecondLook(owner)) {
                QThread::msleep(kSecondLookMs);
                continue;
            }
        }
        ::close(fd);
        attempt.outcome = LockOutcome::Held;
        attempt.holder = holder;
        return attempt;
    }
}

void clearLockRecords()
{
    for (const HeldLock &h : heldLocks())
        if (::ftruncate(h.fd, 0) != 0)
            qCWarning(lcApp) << "the data folder's lock file still names this program:" << strerror(errno);
}

QString dataFolderInUseText(const QString &dataFolder, const LockHolder &holder)
{
    const auto known = [](const QString &value) { return value.isEmpty() ? QStringLiteral("未知") : value; };
    const QString since = holder.since.isValid()
                              ? holder.since.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                              : QStringLiteral("未知");
    return QStringLiteral("这份数据正由另一个运行中的知途学使用，本次启动已取消。\r"
                          "数据文件夹：%1\r"
                          "使用者：%2（计算机 %3，进程号 %4）\r"
                          "开始时间：%5\r"
                          "请先关闭那个程序，再重新启动。")
        .arg(QDir::toNativeSeparators(dataFolder), known(holder.user), known(holder.host),
             holder.pid > 0 ? QString::number(holder.pid) : QStringLiteral("未知"), since);
}

bool askRunningProgramToShow(const QString &address, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(address);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write("show\n");
    if (!socket.waitForBytesWritten(timeoutMs) && socket.bytesToWrite() > 0)
        return false;
    // The answer comes once the windows are in front; a program busy for
    // longer still has the request and acts on it when it can.
    if (socket.waitForReadyRead(timeoutMs))
        socket.readAll();
    return true;
}

bool serveShowRequests(const QString &address, std::function<void()> show)
{
    // A socket file left by a program that was killed answers nobody; only
    // the program holding the data folder serves its address.
    QLocalServer::removeServer(address);
    auto *server = new QLocalServer(QCoreApplication::instance());
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(address)) {
        qCWarning(lcApp) << "a second start cannot reach this program:" << address << server->errorString();
        delete server;
        return false;
    }
    QObject::connect(server, &QLocalServer::newConnection, server, [server, show = std::move(show)] {
        while (QLocalSocket *peer = server->nextPendingConnection()) {
            QObject::connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            // A peer that never asks is not kept waiting for.
            QTimer::singleShot(10000, peer, [peer] { peer->abort(); });
            QObject::connect(peer, &QLocalSocket::readyRead, peer, [peer, show] {
                if (!peer->canReadLine())
                    return;
                if (peer->readLine().trimmed() == "show") {
                    qCInfo(lcApp) << "a second start in this session: the program comes to the front";
                    if (show)
                        show();
                    peer->write("shown\n");
                    peer->flush();
                }
                peer->disconnectFromServer();
            });
        }
    });
    return true;
}

bool CheckSingleInstance(const QString &dataPath, std::function<void()> bringToFront)
{
    const QString lockFile = dataFolderLockPath(dataPath);
    const QString session = sessionAddress(dataPath);
    // A program of this session that has just taken the folder may not serve
    // its socket yet, nor have written its name into the file.
    const QDeadlineTimer startingWait(kEndingHolderWaitMs);
    for (;;) {
        const LockAttempt attempt = lockDataFolder(lockFile, session);
        if (attempt.outcome == LockOutcome::Taken) {
            if (!attempt.holder.isEmpty()) {
                const QString line = QStringLiteral("上次运行的程序（进程号 %1，%2 起）未正常结束，已接管数据文件夹：%3")
                                         .arg(attempt.holder.pid)
                                         .arg(attempt.holder.since.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                                              QDir::toNativeSeparators(QFileInfo(lockFile).absolutePath()));
                qCInfo(lcApp).noquote() << line;
                try {
                    WriteLog(line);
                } catch (const std::exception &e) {
                    qCWarning(lcApp) << "log not written:" << e.what();
                }
            }
            serveShowRequests(session, std::move(bringToFront));
            return true;
        }
        if (attempt.outcome == LockOutcome::Unusable) {
            // A folder that cannot be locked must not lock the user out.
            qCWarning(lcApp).noquote() << "the data folder cannot be locked; running without the lock:" << attempt.error;
            if (askRunningProgramToShow(session))
                return false;
            serveShowRequests(session, std::move(bringToFront));
            return true;
        }
        if (askRunningProgramToShow(session)) {
            qCInfo(lcApp) << "this data folder's program runs in this session; it was brought to the front";
            return false;
        }
        const bool mayBeStarting = attempt.holder.session == session || attempt.holder.user.isEmpty();
        if (mayBeStarting && !startingWait.hasExpired()) {
            QThread::msleep(100);
            continue;
        }
        const QString text =
            dataFolderInUseText(QFileInfo(lockFile).absolutePath(), attempt.holder);
        qCWarning(lcApp).noquote() << text;
        InfoDlg(text);
        return false;
    }
}

} // namespace app

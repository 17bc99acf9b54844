#include "store/Backup.h"

#include "store/Database.h"
#include "store/DmSqlite.h"
#include "store/StoreLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace store {

namespace {

QString systemError(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

bool fail(QString *error, const QString &message)
{
    qCWarning(lcStore).noquote() << message;
    if (error)
        *error = message;
    return false;
}

// A file that is removed again unless it was given its final name.
class TempFile {
public:
    TempFile() = default;
    ~TempFile()
    {
        if (!m_path.isEmpty())
            QFile::remove(m_path);
    }
    TempFile(const TempFile &) = delete;
    TempFile &operator=(const TempFile &) = delete;

    // Creates an empty file named after `beside` in the same folder, so that
    // the final rename stays on one file system and is atomic.
    bool create(const QString &beside, QString *error)
    {
        QTemporaryFile file(beside + QStringLiteral(".XXXXXX.part"));
        file.setAutoRemove(false);
        if (!file.open())
            return fail(error, QStringLiteral("cannot create a file beside %1: %2").arg(beside, file.errorString()));
        m_path = file.fileName();
        return true;
    }
    QString path() const { return m_path; }
    void release() { m_path.clear(); }

private:
    QString m_path;
};

// Copies `from` into `to` (created or truncated) and flushes it to disk, so
// that a rename that follows never exposes a half-written file.
bool copyFile(const QString &from, const QString &to, QString *error)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        return fail(error, QStringLiteral("cannot read %1: %2").arg(from, in.errorString()));
    QFile out(to);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return fail(error, QStringLiteral("cannot write %1: %2").arg(to, out.errorString()));
    QByteArray chunk;
    while (!in.atEnd()) {
        chunk = in.read(1 << 20);
        if (chunk.isEmpty() && in.error() != QFileDevice::NoError)
            return fail(error, QStringLiteral("cannot read %1: %2").arg(from, in.errorString()));
        if (out.write(chunk) != chunk.size())
            return fail(error, QStringLiteral("cannot write %1: %2").arg(to, out.errorString()));
    }
    if (!out.flush() || ::fsync(out.handle()) != 0)
        return fail(error, QStringLiteral("cannot write %1 to disk: %2").arg(to, out.errorString()));
    return true;
}

// Replaces `to` by `from` in one step (both in one folder).
bool renameOver(const QString &from, const QString &to, QString *error)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
        const int err = errno;
        return fail(error, QStringLiteral("cannot rename %1 to %2: %3").arg(from, to, systemError(err)));
    }
    return true;
}

BackupResult backupFailed(QString *error, const QString &message)
{
    fail(error, message);
    return BackupResult::Failed;
}

// Makes the renames done in `file`'s folder survive a power cut: a rename is
// an entry of the folder, which fsync of the file itself does not write.
void syncFolderOf(const QString &file)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(file).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0)
        qCWarning(lcStore).noquote() << "folder" << QFileInfo(file).absolutePath()
                                     << "not flushed to disk:" << systemError(errno);
    if (fd >= 0)
        ::close(fd);
}

// A second name for `file` (a copy where the file system has no hard links),
// so the file outlives a rename over its first name.
bool keepCopy(const QString &file, const QString &copy, QString *error)
{
    if (::link(QFile::encodeName(file).constData(), QFile::encodeName(copy).constData()) == 0)
        return true;
    qCInfo(lcStore).noquote() << "no hard link for" << copy << "(" << systemError(errno) << "), copying";
    return copyFile(file, copy, error);
}

// Whether two files hold the same bytes.
bool sameBytes(const QString &a, const QString &b, QString *error)
{
    QFile fa(a);
    QFile fb(b);
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly))
        return fail(error, QStringLiteral("cannot read %1 and %2 to compare them").arg(a, b));
    if (fa.size() != fb.size())
        return fail(error, QStringLiteral("%1 has %2 bytes, %3 has %4").arg(b).arg(fb.size()).arg(a).arg(fa.size()));
    while (!fa.atEnd()) {
        const QByteArray x = fa.read(1 << 20);
        const QByteArray y = fb.read(1 << 20);
        if (x.isEmpty() || x != y)
            return fail(error, QStringLiteral("%1 differs from %2").arg(b, a));
    }
    return true;
}

std::function<void(const QString &)> &restoreStepObserver()
{
    static std::function<void(const QString &)> observer;
    return observer;
}

void restoreStep(const char *step)
{
    if (restoreStepObserver())
        restoreStepObserver()(QString::fromLatin1(step));
}

// Holds a read transaction: while it lives no write can reach the file.
class ReadLock {
public:
    explicit ReadLock(Database &db) : m_db(db)
    {
        // A write-ahead log would hold pages the main file lacks.
        m_db.prepare(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")).next();
        m_db.exec(QStringLiteral("BEGIN"));
        try {
            m_db.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"));
        } catch (...) {
            end();
            throw;
        }
    }
    ~ReadLock() { end(); }
    ReadLock(const ReadLock &) = delete;
    ReadLock &operator=(const ReadLock &) = delete;

private:
    void end() noexcept
    {
        try {
            m_db.exec(QStringLiteral("ROLLBACK"));
        } catch (const DbError &e) {
            qCWarning(lcStore) << "read lock not released:" << e.message();
        }
    }
    Database &m_db;
};

} // namespace

QString backupNamePrefix()
{
    return QStringLiteral("墨岚题苑医药软件数据备份");
}

QString suggestedBackupName(const QDate &day)
{
    return backupNamePrefix() + day.toString(QStringLiteral("yyyyMMdd"));
}

bool isBackupPath(const QString &path)
{
    return path.contains(backupNamePrefix());
}

QString quickCheckProblems(Database &db, int most)
{
    Statement check = db.prepare(QStringLiteral("PRAGMA quick_check"));
    QStringList problems;
    int more = 0;
    while (check.next()) {
        // One row may hold many problems a line each, under a "*** in database
        // main ***" heading that names no problem.
        for (const QString &line : check.text(0).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QString problem = line.trimmed();
            if (problem == QLatin1String("ok") || problem.startsWith(QLatin1String("***")))
                continue;
            if (problems.size() < most)
                problems << problem;
            else
                ++more;
        }
    }
    QString out = problems.join(QStringLiteral("; "));
    if (more > 0)
        out += QStringLiteral(" (and %1 more)").arg(more);
    return out;
}

bool isProgramDatabase(const QString &file, const QString &key, QString *error)
{
    try {
        Database db;
        db.open(file, key);
        const QString problems = quickCheckProblems(db);
        if (!problems.isEmpty())
            return fail(error, QStringLiteral("%1 is damaged: %2").arg(file, problems));
        if (!db.tableExists(QStringLiteral("ICOM_QUESTION_TREE_TABLE")))
            return fail(error, QStringLiteral("%1 is not a question bank").arg(file));
        return true;
    } catch (const DbError &e) {
        return fail(error, e.message());
    }
}

BackupResult backupDatabase(TDm_Sqlite &dm, const QString &target, QString *error)
{
    if (target.trimmed().isEmpty())
        return backupFailed(error, QStringLiteral("no backup file named"));
    const QFileInfo targetInfo(target);
    if (targetInfo.isDir())
        return backupFailed(error, QStringLiteral("%1 is a folder").arg(target));
    // Renamed over the open database, the copy would leave the connection
    // writing to a file that no longer has a name.
    if (targetInfo.exists() && targetInfo.canonicalFilePath() == QFileInfo(dm.path()).canonicalFilePath())
        return backupFailed(error, QStringLiteral("%1 is the database itself").arg(target));
    TempFile temp;
    if (!temp.create(target, error))
        return BackupResult::Failed;
    // Copied and compared while no write can change the file.
    const auto copyAndCompare = [&] {
        return copyFile(dm.path(), temp.path(), error) && sameBytes(dm.path(), temp.path(), error);
    };
    try {
        if (dm.isOpen()) {
            ReadLock lock(dm.db());
            if (!copyAndCompare())
                return BackupResult::Failed;
        } else if (!copyAndCompare()) {
            return BackupResult::Failed;
        }
    } catch (const DbError &e) {
        return backupFailed(error, e.message());
    }
    // A copy that does not open with the key is of no use to a restore.
    try {
        Database copy;
        copy.open(temp.path(), dm.key());
    } catch (const DbError &e) {
        return backupFailed(error, e.message());
    }
    // A damaged database is not refused: a faithful copy of it is what a
    // user needs most then, and what the check found is reported.
    if (!renameOver(temp.path(), target, error))
        return BackupResult::Failed;
    temp.release();
    syncFolderOf(target);
    // Checked under its own name, which is what the report then names.
    QString damage;
    const bool sound = isProgramDatabase(target, dm.key(), &damage);
    if (!sound) {
        qCWarning(lcStore).noquote() << "database backed up to" << target << "as it is, damaged:" << damage;
        if (error)
            *error = damage;
        return BackupResult::SavedDamaged;
    }
    qCInfo(lcStore) << "database backed up to" << target;
    return BackupResult::Saved;
}

QString keptCopyPath(const QString &database)
{
    // The name earlier versions used too, so start-up finds their copies.
    return database + QStringLiteral(".before-restore");
}

bool restoreDatabase(TDm_Sqlite &dm, const QString &source, QString *error)
{
    if (!QFileInfo(source).isFile())
        return fail(error, QStringLiteral("no backup file %1").arg(source));
    const QString database = dm.path();
    TempFile incoming;
    if (!incoming.create(database, error) || !copyFile(source, incoming.path(), error))
        return false;
    if (!isProgramDatabase(incoming.path(), dm.key(), error)) {
        // The check ran on the copy; the user knows the file by the name they chose.
        if (error)
            error->replace(QDir::toNativeSeparators(incoming.path()), QDir::toNativeSeparators(source));
        return false;
    }

    const bool wasOpen = dm.isOpen();
    dm.close();
    const QString kept = keptCopyPath(database);
    const bool hadOld = QFileInfo::exists(database);
    const auto reopen = [&] {
        if (!wasOpen)
            return;
        try {
            dm.open();
        } catch (const DbError &e) {
            qCWarning(lcStore) << "previous database not reopened:" << e.message();
        }
    };
    if (hadOld) {
        // A copy still here is from a restore cut short after its swap: the
        // file it kept had already been replaced, as the user asked.
        QFile::remove(kept);
        if (!keepCopy(database, kept, error)) {
            QFile::remove(kept);
            reopen();
            return false;
        }
        syncFolderOf(database);
        restoreStep("old file kept");
    }
    // The one step that changes what the database name holds.
    // Without a database there was no copy to keep: a kept copy lying here
    // then is one start-up could not put back, and is left alone.
    if (!renameOver(incoming.path(), database, error)) {
        if (hadOld)
            QFile::remove(kept);
        reopen();
        return false;
    }
    incoming.release();
    syncFolderOf(database);
    restoreStep("new file in place");
    try {
        dm.open();
    } catch (const DbError &e) {
        // By now the file is under the database's name; the user chose it by its own.
        fail(error, QStringLiteral("the backup %1 does not open as a bank: %2").arg(QDir::toNativeSeparators(source), e.message()));
        dm.close();
        if (hadOld) {
            if (renameOver(kept, database, nullptr))
                syncFolderOf(database);
        } else {
            QFile::remove(database);
        }
        reopen();
        return false;
    }
    restoreStep("new file opened");
    if (hadOld) {
        QFile::remove(kept);
        restoreStep("kept copy removed");
    }
    qCInfo(lcStore) << "database restored from" << source;
    return true;
}

KeptCopyRecovery recoverKeptCopy(const QString &database, QString *error)
{
    // Copies a restore was still taking in when it was cut short: never the
    // database, and several megabytes each.
    const QFileInfo info(database);
    QDir folder = info.absoluteDir();
    for (const QString &name : folder.entryList({info.fileName() + QStringLiteral(".??????.part")}, QDir::Files)) {
        if (folder.remove(name))
            qCInfo(lcStore).noquote() << "removed the unfinished copy" << folder.filePath(name);
    }

    const QString kept = keptCopyPath(database);
    if (QFileInfo::exists(database) || !QFileInfo(kept).isFile())
        return KeptCopyRecovery::NotNeeded;
    if (!renameOver(kept, database, error))
        return KeptCopyRecovery::Failed;
    syncFolderOf(database);
    qCWarning(lcStore).noquote() << "database was missing; put back the copy a restore kept:" << kept;
    return KeptCopyRecovery::PutBack;
}

void setRestoreStepObserver(std::function<void(const QString &step)> observer)
{
    restoreStepObserver() = std::move(observer);
}

} // namespace store

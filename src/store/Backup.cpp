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

#include <unistd.h>

namespace store {

namespace {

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
        return fail(error, QStringLiteral("cannot rename %1 to %2: %3").arg(from, to, QString::fromLocal8Bit(std::strerror(err))));
    }
    return true;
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

bool isProgramDatabase(const QString &file, const QString &key, QString *error)
{
    try {
        Database db;
        db.open(file, key);
        Statement check = db.prepare(QStringLiteral("PRAGMA quick_check"));
        if (!check.next() || check.text(0) != QLatin1String("ok"))
            return fail(error, QStringLiteral("%1 is damaged: %2").arg(file, check.text(0)));
        if (!db.tableExists(QStringLiteral("ICOM_QUESTION_TREE_TABLE")))
            return fail(error, QStringLiteral("%1 is not a question bank").arg(file));
        return true;
    } catch (const DbError &e) {
        return fail(error, e.message());
    }
}

bool backupDatabase(TDm_Sqlite &dm, const QString &target, QString *error)
{
    if (target.trimmed().isEmpty())
        return fail(error, QStringLiteral("no backup file named"));
    const QFileInfo targetInfo(target);
    if (targetInfo.isDir())
        return fail(error, QStringLiteral("%1 is a folder").arg(target));
    // Renamed over the open database, the copy would leave the connection
    // writing to a file that no longer has a name.
    if (targetInfo.exists() && targetInfo.canonicalFilePath() == QFileInfo(dm.path()).canonicalFilePath())
        return fail(error, QStringLiteral("%1 is the database itself").arg(target));
    TempFile temp;
    if (!temp.create(target, error))
        return false;
    try {
        if (dm.isOpen()) {
            ReadLock lock(dm.db());
            if (!copyFile(dm.path(), temp.path(), error))
                return false;
        } else if (!copyFile(dm.path(), temp.path(), error)) {
            return false;
        }
    } catch (const DbError &e) {
        return fail(error, e.message());
    }
    if (!isProgramDatabase(temp.path(), dm.key(), error))
        return false;
    if (!renameOver(temp.path(), target, error))
        return false;
    temp.release();
    qCInfo(lcStore) << "database backed up to" << target;
    return true;
}

bool restoreDatabase(TDm_Sqlite &dm, const QString &source, QString *error)
{
    if (!QFileInfo(source).isFile())
        return fail(error, QStringLiteral("no backup file %1").arg(source));
    const QString database = dm.path();
    TempFile incoming;
    if (!incoming.create(database, error) || !copyFile(source, incoming.path(), error))
        return false;
    if (!isProgramDatabase(incoming.path(), dm.key(), error))
        return false;

    const bool wasOpen = dm.isOpen();
    dm.close();
    // The old file is kept aside until the new one has opened.
    const QString aside = database + QStringLiteral(".before-restore");
    const bool hadOld = QFileInfo::exists(database);
    QFile::remove(aside);
    const auto putBack = [&] {
        if (hadOld && QFileInfo::exists(aside))
            renameOver(aside, database, nullptr);
        if (wasOpen) {
            try {
                dm.open();
            } catch (const DbError &e) {
                qCWarning(lcStore) << "previous database not reopened:" << e.message();
            }
        }
    };
    if (hadOld && !renameOver(database, aside, error)) {
        putBack();
        return false;
    }
    if (!renameOver(incoming.path(), database, error)) {
        putBack();
        return false;
    }
    incoming.release();
    try {
        dm.open();
    } catch (const DbError &e) {
        fail(error, e.message());
        QFile::remove(database);
        putBack();
        return false;
    }
    QFile::remove(aside);
    qCInfo(lcStore) << "database restored from" << source;
    return true;
}

} // namespace store

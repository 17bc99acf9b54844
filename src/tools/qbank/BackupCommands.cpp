// `qbank backup` and `qbank restore`: the backup and restore windows'
// library functions from a terminal, with their messages on stderr.

#include "store/Backup.h"
#include "store/Database.h"
#include "store/DmSqlite.h"
#include "tools/qbank/Commands.h"

#include <QDir>

namespace qbank {

namespace {

std::optional<Arguments> twoFiles(const char *command, const QStringList &args, QTextStream &err)
{
    auto a = parseArguments(args, {QStringLiteral("key")}, err);
    if (!a) {
        usageError(err, command, QStringLiteral("bad arguments"));
        return std::nullopt;
    }
    if (a->positional.size() != 2) {
        usageError(err, command, QStringLiteral("needs a database file and a backup file"));
        return std::nullopt;
    }
    return a;
}

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace

int runBackup(const QStringList &args, QTextStream &out, QTextStream &err)
{
    const auto a = twoFiles("backup", args, err);
    if (!a)
        return kExitUsage;
    const QString database = a->positional.at(0);
    const QString target = a->positional.at(1);
    store::TDm_Sqlite dm(store::DatabaseFile{database}, a->key());
    try {
        dm.open();
    } catch (const store::DbError &e) {
        err << "qbank backup: " << e.message() << '\n';
        return kExitFailed;
    }
    QString error;
    switch (store::backupDatabase(dm, target, &error)) {
    case store::BackupResult::Saved:
        out << "backed up " << native(database) << " to " << native(target) << '\n';
        return kExitOk;
    case store::BackupResult::SavedDamaged:
        err << "qbank backup: " << native(target) << " is a faithful copy, but the database fails its check: " << error
            << '\n';
        return kExitFailed;
    case store::BackupResult::Failed:
        break;
    }
    err << "qbank backup: " << error << '\n';
    return kExitFailed;
}

int runRestore(const QStringList &args, QTextStream &out, QTextStream &err)
{
    const auto a = twoFiles("restore", args, err);
    if (!a)
        return kExitUsage;
    const QString database = a->positional.at(0);
    const QString source = a->positional.at(1);
    QString error;
    // A restore cut short could have left the database under its kept name only.
    if (store::recoverKeptCopy(database, &error) == store::KeptCopyRecovery::Failed) {
        err << "qbank restore: " << error << '\n';
        return kExitFailed;
    }
    // The working file need not open: a damaged database is what a restore is for.
    store::TDm_Sqlite dm(store::DatabaseFile{database}, a->key());
    if (!store::restoreDatabase(dm, source, &error)) {
        err << "qbank restore: " << error << "; " << native(database) << " is unchanged\n";
        return kExitFailed;
    }
    out << "restored " << native(database) << " from " << native(source) << '\n';
    return kExitOk;
}

} // namespace qbank

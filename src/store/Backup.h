#pragma once

// Backup and restore of the database file as a whole.

#include <QDate>
#include <QString>

#include <functional>

namespace store {

class Database;

class TDm_Sqlite;

// Every backup file name starts with this; a restore accepts only paths
// that contain it.
QString backupNamePrefix();
// The prefix followed by the day as yyyyMMdd, with no extension.
QString suggestedBackupName(const QDate &day);
bool isBackupPath(const QString &path);

// What PRAGMA quick_check finds wrong with `db`: its first `most` problems,
// "; "-joined, and how many more there are; empty when the file is sound.
QString quickCheckProblems(Database &db, int most = 3);

// Whether `file` is a database of this program: it opens with `key`, passes
// SQLite's quick check and holds the question-bank tree.
bool isProgramDatabase(const QString &file, const QString &key, QString *error = nullptr);

// How a backup ended.
enum class BackupResult {
    Failed,
    Saved,
    // The copy is byte for byte the working file and opens with the key, but
    // the file fails SQLite's check (or holds no question bank). Kept: of a
    // damaged database a faithful copy is worth most.
    SavedDamaged,
};

// Copies the database file of `dm` to `target`, replacing a file of that
// name. With the connection open the copy is taken under a read lock, so no
// write can land half-way through it. The copy is written beside `target`
// under a temporary name and takes its name only once it is complete, equal
// to the database file and opens with the key; a failure leaves an existing
// `target` as it was. `error` receives what went wrong, or for SavedDamaged
// what the check found.
BackupResult backupDatabase(TDm_Sqlite &dm, const QString &target, QString *error = nullptr);

// The name under which a restore keeps the previous database file until the
// restored one has opened.
QString keptCopyPath(const QString &database);

// Puts the database in `source` in place of the file of `dm`. The file is
// first copied beside the database and checked with isProgramDatabase; only
// then is the connection closed, the old file kept under keptCopyPath and the
// new one renamed over the database in one step, so the database name always
// holds a whole file. The kept copy goes once the data module has reopened on
// the new file; if it does not open, the kept copy is renamed back. On any
// failure a connection that was open is reopened on the previous file.
bool restoreDatabase(TDm_Sqlite &dm, const QString &source, QString *error = nullptr);

// What start-up found of a restore that was cut short.
enum class KeptCopyRecovery {
    NotNeeded, // the database is there, or there is no kept copy
    PutBack,   // the database was missing; the kept copy is the database again
    Failed,
};

// Start-up, before the database is opened: removes the incoming copies a
// restore left beside `database` when it was cut short, and when `database`
// is missing and a kept copy lies beside it, renames the copy back.
KeptCopyRecovery recoverKeptCopy(const QString &database, QString *error = nullptr);

// Test seam: called with the name of each step of a restore that changes
// the data folder ("old file kept", "new file in place", "new file opened",
// "kept copy removed"), right after it, so a test can look at the folder as a
// crash at that moment would leave it. Null (the default) for none.
void setRestoreStepObserver(std::function<void(const QString &step)> observer);

} // namespace store
